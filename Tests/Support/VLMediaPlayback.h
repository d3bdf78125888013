#pragma once

#include "Platform/Media/VLMediaItem.h"
#include "Platform/Media/VLMediaPlayer.h"
#include "Tests/Support/VLAudioMemoryOutput.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VLManualDelayScheduler;

// A media player for tests, on the main queue: its outputs are memory outputs that the test pulls, and
// the process's clock and delays are a manual scheduler's (both put back afterwards), so that time moves
// only when the test says so. Pulls wait until the item has decoded what they take, so that what comes out
// is the medium and not the silence of a decoder that fell behind.
class VLMediaPlayback {
public:
    // With `memoryOutputs` false the engine's own outputs stay in place (PulseAudio, or the null output).
    explicit VLMediaPlayback(bool memoryOutputs = true);
    ~VLMediaPlayback();
    VLMediaPlayback(const VLMediaPlayback&) = delete;
    VLMediaPlayback& operator=(const VLMediaPlayback&) = delete;

    const std::shared_ptr<VLMediaPlayer>& player() const { return _player; }
    const std::shared_ptr<VLManualDelayScheduler>& scheduler() const { return _scheduler; }
    // The current item.
    VLMediaItem& item() const { return *_player->currentItem(); }

    // Makes the item current and waits until it is ready or failed; its status.
    VLMediaItem::Status load(std::shared_ptr<VLMediaByteSource> source);
    VLMediaItem::Status loadFile(const std::string& path);
    // Runs the main queue until the condition holds (at most 20 s); whether it does.
    bool runUntil(const std::function<bool()>& condition);

    // Pulls `frames` frames from the playing output, interleaved stereo; past the medium's end, silence.
    std::vector<float> pull(size_t frames);
    // The same for an item that another player plays.
    std::vector<float> pull(const VLMediaItem& item, size_t frames);
    // Pulls until the item played to its end (at most `limit` frames); what came out before the end.
    std::vector<float> pullToEnd(size_t limit);
    // The memory outputs made so far.
    std::vector<std::shared_ptr<VLAudioMemoryOutput>> outputs() const;

    // What the player told, in order: "status:<n>", "end", "fail".
    std::vector<std::string> events() const { return _events; }
    bool hasPlayedToEnd() const { return _ended; }
    // The errors of the failures to play to the end, in order.
    const std::vector<VLErrorRef>& failures() const { return _failures; }

private:
    std::shared_ptr<VLAudioMemoryOutput> startedOutput();

    std::shared_ptr<VLManualDelayScheduler> _scheduler;
    std::shared_ptr<VLMediaPlayer> _player;
    mutable std::mutex _lock; // guards _outputs, which the decode thread adds to
    std::vector<std::shared_ptr<VLAudioMemoryOutput>> _outputs;
    std::vector<std::string> _events;
    bool _ended = false;
    std::vector<VLErrorRef> _failures;
    bool _memoryOutputs;
};
