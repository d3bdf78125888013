/*
 * Wraps a media player with a manual clock and delay scheduler that are installed as shared for
 * its lifetime. Optionally it also installs a factory that makes each output a VLAudioMemoryOutput
 * and records it in _outputs. Player callbacks append to _events and _failures and set _ended.
 * load() runs the main queue until the item leaves Unknown. pull() finds the most recently made
 * output once it has started, then feeds it in chunks, waiting before each until enough is
 * decoded. pullToEnd() repeats that until the decoder reaches the end, then pulls one more frame
 * so the player reports its end.
 */
#include "Tests/Support/VLMediaPlayback.h"

#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaOutputFactory.h"

#include <algorithm>

namespace {

// Frames per pull chunk; it is also the decode headroom awaited before each chunk.
constexpr size_t kPullChunk = 2400;

} // namespace

VLMediaPlayback::VLMediaPlayback(bool memoryOutputs)
    : _scheduler(std::make_shared<VLManualDelayScheduler>()), _player(VLMediaPlayer::create()),
      _memoryOutputs(memoryOutputs) {
    VLClock::setShared(_scheduler->clock());
    VLDelayScheduler::setShared(_scheduler);
    if (memoryOutputs)
        VLMediaOutputFactory::setFactoryForTesting([this] {
            auto output = std::make_shared<VLAudioMemoryOutput>();
            std::lock_guard lock(_lock);
            _outputs.push_back(output);
            return output;
        });
    _player->setHandlers({
        [this] { _events.push_back("status:" + std::to_string(int(_player->timeControlStatus()))); },
        nullptr,
        [this] {
            _ended = true;
            _events.push_back("end");
        },
        [this](const VLErrorRef& error) {
            _events.push_back("fail");
            _failures.push_back(error);
        },
    });
}

VLMediaPlayback::~VLMediaPlayback() {
    // Teardown runs in reverse of setup: the item and the player go first, while the scheduler and
    // clock they were given are still installed.
    _player->replaceCurrentItem(nullptr);
    _player.reset();
    if (_memoryOutputs)
        VLMediaOutputFactory::setFactoryForTesting(nullptr);
    VLDelayScheduler::setShared(nullptr);
    VLClock::setShared(nullptr);
}

VLMediaItem::Status VLMediaPlayback::load(std::shared_ptr<VLMediaByteSource> source) {
    // Clears the end flag so that a previous item's end cannot satisfy pullToEnd.
    _ended = false;
    _player->replaceCurrentItem(VLMediaItem::create(std::move(source)));
    runUntil([&] { return item().status() != VLMediaItem::Status::Unknown; });
    return item().status();
}

VLMediaItem::Status VLMediaPlayback::loadFile(const std::string& path) {
    return load(VLMediaFileByteSource::create(path));
}

bool VLMediaPlayback::runUntil(const std::function<bool()>& condition) {
    return VLMainQueue::runUntil(condition);
}

std::vector<std::shared_ptr<VLAudioMemoryOutput>> VLMediaPlayback::outputs() const {
    std::lock_guard lock(_lock);
    return _outputs;
}

std::shared_ptr<VLAudioMemoryOutput> VLMediaPlayback::startedOutput() {
    std::shared_ptr<VLAudioMemoryOutput> output;
    runUntil([&] {
        const auto made = outputs();
        // Takes the most recently made output. If the wait gives up, this may be null or an output
        // that has not started; pull then gets no channels and stops.
        output = made.empty() ? nullptr : made.back();
        return output && output->isStarted();
    });
    return output;
}

std::vector<float> VLMediaPlayback::pull(size_t frames) {
    return pull(item(), frames);
}

std::vector<float> VLMediaPlayback::pull(const VLMediaItem& item, size_t frames) {
    std::vector<float> pulled;
    const std::shared_ptr<VLAudioMemoryOutput> output = startedOutput();
    if (!output)
        return pulled;
    for (size_t done = 0; done < frames;) {
        const size_t chunk = std::min(kPullChunk, frames - done);
        // What the decoder has ahead, or all there is left.
        runUntil([&] { return item.queuedFrames() >= chunk || item.hasDecodedToEnd(); });
        const std::vector<std::vector<float>> channels = output->pull(chunk);
        // Fewer than two channels means the output returned nothing or presents mono; either way
        // pulling ends with what has been gathered.
        if (channels.size() < 2)
            break;
        // Only the first two channels are interleaved, left then right.
        for (size_t frame = 0; frame < chunk; ++frame) {
            pulled.push_back(channels[0][frame]);
            pulled.push_back(channels[1][frame]);
        }
        done += chunk;
    }
    return pulled;
}

std::vector<float> VLMediaPlayback::pullToEnd(size_t limit) {
    std::vector<float> pulled;
    // limit counts frames, while pulled holds two floats per frame.
    while (pulled.size() / 2 < limit) {
        runUntil([&] { return item().queuedFrames() >= kPullChunk || item().hasDecodedToEnd(); });
        // Once the end is decoded, nothing more comes: what is queued is the rest.
        const bool last = item().hasDecodedToEnd();
        // Once the end is decoded, pulls exactly the queued remainder, so the result stops at the
        // medium's end. For example, 1000 queued frames adds 2000 floats, and 0 queued adds
        // nothing and ends the loop.
        const std::vector<float> more = pull(last ? item().queuedFrames() : kPullChunk);
        pulled.insert(pulled.end(), more.begin(), more.end());
        if (last || more.empty())
            break;
    }
    // One frame past the end tells the end.
    pull(1);
    runUntil([&] { return _ended; });
    return pulled;
}
