#pragma once

#include <memory>
#include <optional>
#include <string>

class VLPackageFile;

// The settings a video player starts with.
struct VLAVVideoPlayerConfiguration {
    // A URL string or a file path; none for no item.
    std::optional<std::string> src;
    // The package file behind `src`, read through its digest check instead of by its path.
    std::shared_ptr<VLPackageFile> packageFile;
    double initialTime = 0;
    double playbackRate = 1.0;
    std::string videoGravity = "contain";
    bool autoplay = false;
    bool loop = false;
    bool muted = false;
    float volume = 1.0f;

    // Clamped to 0...1 (NaN as 0).
    void setVolume(float value);
    static float clampedVolume(float value);
};
