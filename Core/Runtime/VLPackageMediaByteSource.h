#pragma once

#include "Core/Runtime/VLPackageFile.h"
#include "Platform/Media/VLMediaByteSource.h"

#include <atomic>
#include <memory>

// A file of the widget's package as the media engine reads it: through the package file's ranged reads,
// so that package media pass the digest check like every package read.
class VLPackageMediaByteSource final : public VLMediaByteSource {
public:
    static constexpr size_t kReadSize = 64 * 1024;

    explicit VLPackageMediaByteSource(std::shared_ptr<VLPackageFile> file) : _file(std::move(file)) {}

    Status length(std::optional<uint64_t>& length) override;
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override;
    VLErrorRef error() const override;
    void cancel() override { _cancelled = true; }
    bool isLocal() const override { return true; }
    uint64_t availableBytesAt(uint64_t offset) const override;

private:
    const std::shared_ptr<VLPackageFile> _file;
    std::atomic<bool> _cancelled{false}; // any thread
    VLErrorRef _error;                   // the reader's thread
};
