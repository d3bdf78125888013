// The decode thread of VLMediaItem: loading, decoding ahead, seeks and rates, the output.
#include "Platform/Media/VLMediaItem.h"

#include "Platform/Audio/VLAudioOutput.h"
#include "Platform/Media/VLMediaAudioDecoder.h"
#include "Platform/Media/VLMediaError.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaNullOutput.h"
#include "Platform/Media/VLMediaOutputFactory.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// The output starts once this much is decoded ahead (or the medium ends before).
constexpr double kStartAhead = 0.1;

} // namespace

// Body of the decode thread: it loads the medium, then runs the loop with sound or the one without
// until unloading. On the way out it closes the output without keeping a position, then drops the
// decoder and after it the input the decoder was created from.
void VLMediaItem::run() {
    pthread_setname_np(pthread_self(), "app.velto.media"); // "app.velto.media.decode", as the OS keeps it
    // _threadId is nonzero only while this body runs; it is cleared at the end.
    _threadId = gettid();
    // load() returns true only after waitForVideo() has marked the item ready. On failure or
    // unloading nothing plays.
    if (load()) {
        if (_withoutSound)
            playWithoutSound();
        else
            play();
    }
    closeOutput(false);
    _decoder.reset();
    _input.reset();
    _threadId = 0;
}

// Opens the input, the video track and the audio decoder, then probes by decoding one block.
// Pictures without decodable audio switch the item to the clock-driven path. waitForSource is the
// input's hook while it waits for bytes, so such a wait can end on unloading or on a pending seek.
bool VLMediaItem::load() {
    VLErrorRef error;
    _input = VLMediaInput::open(
        _source, VLMediaInput::kPlayableFormats, [this] { return waitForSource(); }, &error);
    if (_input)
        openVideo();
    // Still here unless the pictures took it over.
    if (_input)
        _decoder = VLMediaAudioDecoder::create(*_input, kOutputSampleRate, &error);
    // No decoder but a video track means pictures played against the clock. _withoutSound is set
    // under _timeLock because moveClock reads it there.
    if (!_decoder && _video) {
        std::lock_guard lock(_timeLock);
        _withoutSound = true;
    }
    if (_withoutSound)
        return waitForVideo();
    // Probe loop, one decode at a time. An interruption that isn't unloading retries with the same
    // decoder, while End and Failed drop the decoder, which ends the loop.
    while (_decoder) {
        _decodedToEnd = false;
        // The probe writes through queueing(), so its frames are already queued when playback
        // starts.
        switch (_decoder->decode(queueing(), &error)) {
        case VLMediaAudioDecoder::Result::Decoded: {
            std::lock_guard lock(_timeLock);
            // Seconds of media per queued frame, used with _queueStart to turn frame counts into
            // media time. performSeek later sets it to the decoder rate / kOutputSampleRate.
            _frameSeconds = 1 / kOutputSampleRate;
        }
            return waitForVideo();
        case VLMediaAudioDecoder::Result::End:
            // A probe that took noise for a medium decodes nothing.
            error = VLMediaError::make(VLMediaError::NoAudio, "The media has no audio that can be decoded");
            _decoder.reset();
            break;
        case VLMediaAudioDecoder::Result::Interrupted:
            if (_unloading)
                return false;
            break;
        case VLMediaAudioDecoder::Result::Failed:
            _decoder.reset();
            break;
        }
    }
    // Unloading is not a failure, so nothing is reported then. Otherwise the last error, NoAudio
    // or the decoder's, is passed on.
    if (!_unloading)
        fail(error);
    return false;
}

// Main loop with sound. The wakeup counter is read before the work, so a wake() that arrives
// during the work changes it and waitForWork returns at once instead of sleeping through it.
void VLMediaItem::play() {
    for (;;) {
        const uint32_t seen = _wakeups.load(std::memory_order_acquire);
        if (!follow())
            return;
        manageOutput();
        publish();
        // Decodes while there is room, until someone has something new for the thread.
        bool busy = false;
        // Decoding stops as soon as the counter moves, so commands are followed promptly. A pass
        // that decoded anything loops again; the thread sleeps only after a pass that found
        // nothing to do.
        while (_wakeups.load(std::memory_order_acquire) == seen && decodeAhead())
            busy = true;
        if (!busy)
            waitForWork(seen);
    }
}

// Blocks while _wakeups still equals seen, and returns at once if it has already moved.
void VLMediaItem::waitForWork(uint32_t seen) {
    _wakeups.wait(seen, std::memory_order_acquire);
}

// Reads the asked rate under _commandLock. repositionWaits is true when a seek is pending or a
// positive rate differs from the decoder's, which is work follow() would do and a blocking read
// should return for.
double VLMediaItem::askedRate(bool& repositionWaits) const {
    std::lock_guard lock(_commandLock);
    repositionWaits = _commands.seekTime.has_value() ||
                      (_commands.rate > 0 && _decoder && _commands.rate != _decoder->rate());
    return _commands.rate;
}

// Applies the latest commands on the decode thread. It copies the rate, takes the pending seek
// once, and turns a tempo change into a seek to the current position. It returns false only when
// unloading.
bool VLMediaItem::follow() {
    if (_unloading)
        return false;
    std::optional<double> seekTime;
    uint64_t seekNumber = 0;
    {
        std::lock_guard lock(_commandLock);
        _playingRate = _commands.rate;
        // The exchange consumes the seek, so several seeks asked between two passes collapse into
        // the last one, told by the latest seekNumber.
        seekTime = std::exchange(_commands.seekTime, std::nullopt);
        seekNumber = _commands.seekNumber;
    }
    // A failed item decodes nothing more, but a pending seek is still answered, as not finished.
    if (_failed) {
        if (seekTime) {
            _seekToTell = seekNumber;
            tellSeekFinished(false);
        }
        return true;
    }
    // A new tempo starts where playback stands.
    if (_playingRate > 0 && _playingRate != _decoder->rate()) {
        VLErrorRef error;
        // An explicit seek or an already pending reposition takes the place of the current time.
        if (!seekTime && !_reposition)
            _reposition = currentTime();
        if (!_decoder->setRate(_playingRate, &error)) {
            fail(error);
            return true;
        }
    }
    if (seekTime)
        performSeek(*seekTime, seekNumber);
    else if (_reposition)
        performSeek(*_reposition, std::nullopt);
    // Cleared so that the position is sought only once.
    _reposition.reset();
    return true;
}

// Drops everything queued and restarts timing at the clamped time. The output stops and
// manageOutput starts it again once enough is decoded ahead. The end and starvation flags reset,
// and the video track follows. number is null for repositions, which report nothing.
void VLMediaItem::performSeek(double seconds, std::optional<uint64_t> number) {
    if (_output && _outputStarted) {
        _output->stop();
        _outputStarted = false;
    }
    _outputRendered = false;
    // The queue and _pending are emptied before the decoder moves, so no frames from the old
    // position reach the output.
    _queue.reset();
    _pending.clear();
    _decodedToEnd = false;
    _starved = false;
    _playedToEnd = false;
    _toldEnd = false;
    // The same clamped time anchors the clock, the queue start and the picture.
    const double time = _decoder->clampedTime(seconds);
    {
        std::lock_guard lock(_timeLock);
        _outputRuns = false;
        _anchorTime = time;
        _queueStart = time;
        // At rate 2, each frame covers twice the media time it covers at rate 1.
        _frameSeconds = _decoder->rate() / kOutputSampleRate;
    }
    if (_video)
        _video->seek(time);
    // A newer seek finishes the older: only the last number is told.
    if (number)
        _seekToTell = number;
    VLErrorRef error;
    // A failed seek is told as not finished before fail() marks the item failed. A successful one
    // is told later, by decodeAhead, once a block has decoded.
    if (!_decoder->seek(time, &error)) {
        tellSeekFinished(false);
        fail(error);
    }
}

// Reports the pending seek number at most once: the exchange clears it. The handler is posted
// rather than called on this thread.
void VLMediaItem::tellSeekFinished(bool finished) {
    if (!_seekToTell)
        return;
    post([number = *std::exchange(_seekToTell, std::nullopt), finished](VLMediaItem& item) {
        item.tell([&](const Handlers& handlers) {
            if (handlers.seekDidFinish)
                handlers.seekDidFinish(number, finished);
        });
    });
}

// Sink for decoded frames: it writes what fits into the queue and keeps the rest in _pending.
// While _pending holds anything, new frames go behind it, so order is kept. Example: count 1000
// with 600 written leaves 400 frames, or 400 × kChannels floats, pending.
VLMediaAudioDecoder::Sink VLMediaItem::queueing() {
    return [this](const float* frames, size_t count, double) {
        const size_t written = _pending.empty() ? _queue.write(frames, count) : 0;
        _pending.insert(_pending.end(), frames + written * VLMediaAudioQueue::kChannels,
                        frames + count * VLMediaAudioQueue::kChannels);
    };
}

// Moves what fits from _pending into the queue. The end is marked only once the decoder has
// reached it and nothing is left waiting, so the renderer sees the end after the last frame.
void VLMediaItem::writePending() {
    if (!_pending.empty()) {
        const size_t written = _queue.write(_pending.data(), _pending.size() / VLMediaAudioQueue::kChannels);
        _pending.erase(_pending.begin(), _pending.begin() + long(written * VLMediaAudioQueue::kChannels));
    }
    if (_decodedToEnd && _pending.empty() && !_queue.isEndMarked())
        _queue.markEnd();
}

// Decodes one more block if there is room, and returns true when it did work worth another pass.
// It holds back while frames wait in _pending, after the end, with a full queue, or while a new
// output has not rendered its first block.
bool VLMediaItem::decodeAhead() {
    writePending();
    if (_failed || !_pending.empty() || _decodedToEnd || _queue.freeFrames() == 0 ||
        outputWaitsForFirstBlock())
        return false;
    VLErrorRef error;
    const auto result = _decoder->decode(queueing(), &error);
    switch (result) {
    case VLMediaAudioDecoder::Result::Decoded:
        // The first block decoded after a seek finishes that seek.
        tellSeekFinished();
        return true;
    case VLMediaAudioDecoder::Result::End: {
        _decodedToEnd = true;
        const double duration = _decoder->duration();
        std::lock_guard lock(_timeLock);
        // Without a known duration, the end is the queue start plus the media time of every frame
        // queued since: consumed, still queued and pending. Example: start 10 s, 96000 frames at
        // 1/48000 s each gives 12 s.
        _endTime =
            std::isfinite(duration)
                ? duration
                : _queueStart + _frameSeconds * double(_queue.consumedFrames() + _queue.queuedFrames() +
                                                       _pending.size() / VLMediaAudioQueue::kChannels);
    }
        // All pending frames may fit now, so the end can be marked at once.
        writePending();
        tellSeekFinished();
        return true;
    case VLMediaAudioDecoder::Result::Interrupted:
        // An interruption is retried on the next pass unless unloading.
        return !_unloading;
    case VLMediaAudioDecoder::Result::Failed:
        tellSeekFinished(false);
        fail(error);
        return false;
    }
    return false;
}

// Keeps the output in step with the state. An output is opened when the item is ready, not failed
// and playing at a positive rate, and closed otherwise, keeping the position. It starts once
// enough is queued. The method also refreshes latency and reports the end once.
void VLMediaItem::manageOutput() {
    const bool wantsToPlay = _ready && !_failed && _playingRate > 0;
    if (wantsToPlay && !_output)
        openOutput();
    else if (!wantsToPlay && _output)
        closeOutput(true);
    // A medium shorter than the start threshold can still start, since the end mark counts as
    // enough.
    const bool enoughAhead = _queue.queuedFrames() >= startFrames() || _queue.isEndMarked();
    if (_output && !_outputStarted && enoughAhead) {
        _outputRendered = false;
        // start() returns a failure when it can't start; an empty optional means it started.
        if (_output->start()) {
            // It opened but won't start: the samples go at real-time pace regardless.
            _output->stop();
            _output = std::make_shared<VLMediaNullOutput>();
            _output->open(kOutputSampleRate, VLMediaAudioQueue::kChannels,
                          [this](float* const* channels, uint32_t count, uint32_t frames) {
                              render(channels, count, frames);
                          });
            _output->start();
        }
        _outputStarted = true;
        std::lock_guard lock(_timeLock);
        // Marks the queue as consumed by a running output; closeOutput uses this to tell whether
        // frames were lost in the output's latency.
        _outputRuns = true;
    }
    if (_output && _outputStarted) {
        const double latency = _output->latency();
        std::lock_guard lock(_timeLock);
        // Latency that isn't finite or positive counts as zero.
        _outputLatency = std::isfinite(latency) && latency > 0 ? latency : 0;
    }
    // render() sets _starved. It is cleared here once the queue holds enough again, which ends the
    // stalled state.
    if (_starved && enoughAhead)
        _starved = false;
    // _toldEnd keeps the end report to one per playthrough; performSeek resets both flags.
    if (_playedToEnd && !_toldEnd) {
        _toldEnd = true;
        post([](VLMediaItem& item) {
            item.tell([](const Handlers& handlers) {
                if (handlers.didPlayToEnd)
                    handlers.didPlayToEnd();
            });
        });
    }
}

// kStartAhead seconds of output frames, but never more than the queue holds, so a small queue can
// still start.
size_t VLMediaItem::startFrames() const {
    return std::min(_queue.capacity(), size_t(kStartAhead * kOutputSampleRate));
}

// True only while a new output has its start threshold queued and render() has not yet taken a
// block.
bool VLMediaItem::outputWaitsForFirstBlock() const {
    // The rest of the queue is decoded once the output plays, rather than before it may start.
    return _output && !_outputRendered.load(std::memory_order_acquire) &&
           _queue.queuedFrames() >= startFrames();
}

// Makes the platform output through the factory, with a callback into render(). open returns a
// failure on error, and the null output then replaces it. Nothing is started here.
void VLMediaItem::openOutput() {
    const VLAudioOutput::RenderCallback render = [this](float* const* channels, uint32_t count,
                                                        uint32_t frames) {
        this->render(channels, count, frames);
    };
    _output = VLMediaOutputFactory::makeOutput();
    // A new output has rendered nothing yet, so decodeAhead waits for its first block.
    _outputRendered = false;
    // No server, or none that answers: the null output keeps time.
    if (!_output || _output->open(kOutputSampleRate, VLMediaAudioQueue::kChannels, render)) {
        _output = std::make_shared<VLMediaNullOutput>();
        _output->open(kOutputSampleRate, VLMediaAudioQueue::kChannels, render);
    }
}

// Stops and drops the output and anchors the clock at what was heard. With keepPosition, frames
// handed to a running output but not yet heard are decoded again.
void VLMediaItem::closeOutput(bool keepPosition) {
    if (!_output)
        return;
    // Read before _outputRuns and _outputLatency are cleared below.
    const double heard = currentTime();
    _output->stop();
    _output.reset();
    _outputStarted = false;
    bool lost = false;
    {
        std::lock_guard lock(_timeLock);
        // Frames can only be lost if an output ran, had latency and had consumed something.
        lost = _outputRuns && _outputLatency > 0 && _queue.consumedFrames() > 0;
        _outputRuns = false;
        _outputLatency = 0;
        _anchorTime = heard;
    }
    // What the output took but didn't play is decoded again.
    if (keepPosition && lost && _ready && !_failed)
        _reposition = heard;
}

// Builds the state posted to the main side. Before the item is ready, it carries only the status
// and the failure. Buffering comes from the byte source: the bytes available at the input position
// against what is left of the length.
VLMediaItem::State VLMediaItem::currentState() const {
    State state;
    // Ready wins over failed: a failure after readiness keeps ReadyToPlay and goes to
    // didFailToPlayToEnd instead.
    state.status = _ready ? Status::ReadyToPlay : _failed ? Status::Failed : Status::Unknown;
    state.error = _ready ? nullptr : _failure;
    if (!_ready)
        return state;
    state.duration = _decoder ? _decoder->duration() : _video ? _video->duration() : NAN;
    state.presentationSize = _video ? _video->presentationSize() : VLSize();
    const uint64_t position = _input ? _input->position() : 0;
    std::optional<uint64_t> length;
    const bool lengthKnown = _source->length(length) == VLMediaByteSource::Status::Ready && length;
    // Bytes from the read position to the end; 0 when the length is unknown or the position is
    // past it.
    const uint64_t rest = lengthKnown && *length > position ? *length - position : 0;
    const uint64_t available = _source->availableBytesAt(position);
    const bool restAtHand = _source->isLocal() || (lengthKnown && available >= rest);
    // The item is likely to keep up when all that is left is at hand, or at least kKeepUpBytes are
    // buffered ahead.
    state.likelyToKeepUp = restAtHand || available >= kKeepUpBytes;
    state.bufferFull = restAtHand;
    // The loaded range scales the duration by the share of bytes read or buffered. Example: 60 s
    // with 3 MB of 10 MB gives 0 to 18 s.
    if (std::isfinite(state.duration)) {
        if (_source->isLocal())
            state.loadedRange = TimeRange{0, state.duration};
        else if (lengthKnown && *length > 0)
            state.loadedRange =
                TimeRange{0, state.duration * std::min(1.0, double(position + available) / double(*length))};
    }
    const bool enoughAhead = _queue.queuedFrames() >= startFrames() || _queue.isEndMarked();
    // Once the output runs, only running dry stalls it.
    state.stalled =
        !_withoutSound &&
        (_starved || (!_source->isLocal() && _playingRate > 0 && !_outputStarted && !enoughAhead));
    return state;
}

// Posts only a state that differs from the last one posted, so repeated passes don't flood the
// main side.
void VLMediaItem::publish() {
    State state = currentState();
    if (state == _published)
        return;
    _published = state;
    post([state = std::move(state)](VLMediaItem& item) { item.show(state); });
}

// Records the first failure only; later calls do nothing. Before the item is ready the failure
// shows in the published state, and after that it goes to didFailToPlayToEnd.
void VLMediaItem::fail(const VLErrorRef& error) {
    if (_failed)
        return;
    _failed = true;
    // A missing error becomes a generic Undecodable one.
    const VLErrorRef made =
        error ? error : VLMediaError::make(VLMediaError::Undecodable, "The media can't be played");
    _failure = made;
    // No position is kept, since nothing more will play.
    if (_output)
        closeOutput(false);
    if (!_ready) {
        publish();
        return;
    }
    post([made](VLMediaItem& item) {
        item.tell([&](const Handlers& handlers) {
            if (handlers.didFailToPlayToEnd)
                handlers.didFailToPlayToEnd(made);
        });
    });
}

// Hook the input calls while it waits for bytes. It returns true after consuming _sourceReadable.
// It returns false to give up when unloading or, once ready, when a seek or tempo change waits.
// While ready it keeps the output and the published state current, so stalls show during the wait.
bool VLMediaItem::waitForSource() {
    for (;;) {
        if (_unloading)
            return false;
        if (_ready) {
            bool repositionWaits = false;
            _playingRate = askedRate(repositionWaits);
            if (repositionWaits)
                return false;
            manageOutput();
            publish();
        }
        // The counter is read before the flag is tested, so a wake() after the test is not missed.
        const uint32_t seen = _wakeups.load(std::memory_order_acquire);
        if (_sourceReadable.exchange(false))
            return true;
        waitForWork(seen);
    }
}
