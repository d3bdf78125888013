/*
 * Runs one item's video on a thread of its own. run opens the input and decoder, then loops on
 * step under _lock, sleeping on _work when there is nothing to do. Each step does one thing, in
 * order: a pending seek, the conversion of the earliest wanted frame still unconverted, or the
 * decoding of one more frame while the queue holds fewer than framesToHold. Decoding and
 * converting run with the lock released, so each result is checked afterwards against seeks and
 * frames let go meanwhile. Readers on other threads call pictureAt, which pops the frames before
 * the time and wakes the thread, and pictureAfter, which leaves a watcher to be called at the next
 * change.
 */
#include "Platform/Media/VLMediaVideoTrack.h"

#include "Platform/Graphics/VLSurface.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaVideoDecoder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Timestamps in milliseconds are the coarsest the engine's containers use.
constexpr double kTimestampSlack = 0.001;

} // namespace

VLMediaVideoTrack::VLMediaVideoTrack(std::shared_ptr<VLMediaByteSource> source, Changed changed)
    : _source(std::move(source)), _changed(std::move(changed)) {}

std::unique_ptr<VLMediaVideoTrack> VLMediaVideoTrack::create(std::shared_ptr<VLMediaByteSource> source,
                                                             Changed changed,
                                                             std::unique_ptr<VLMediaInput> input) {
    std::unique_ptr<VLMediaVideoTrack> track(new VLMediaVideoTrack(std::move(source), std::move(changed)));
    if (input) {
        // The input waits for more bytes through the track, so a destruction under way makes the
        // read give up.
        input->setWaiter([track = track.get()] { return track->waitForSource(); });
        track->_input = std::move(input);
    }
    track->_source->setReadableHandler([track = track.get()] {
        std::lock_guard lock(track->_lock);
        // A flag rather than only a wake, so a readable signal that comes before the wait begins
        // is not lost.
        track->_sourceReadable = true;
        track->_work.notify_all();
    });
    // Started last, once both callbacks are in place; the raw pointer stays valid because the
    // destructor joins the thread first.
    track->_thread = std::thread([track = track.get()] { track->run(); });
    return track;
}

VLMediaVideoTrack::~VLMediaVideoTrack() {
    {
        std::lock_guard lock(_lock);
        _stopping = true;
        _work.notify_all();
    }
    if (_thread.joinable())
        _thread.join();
    // Cleared once the thread is gone; the handler holds a raw pointer to this track.
    _source->setReadableHandler(nullptr);
}

void VLMediaVideoTrack::run() {
    pthread_setname_np(pthread_self(), "app.velto.video");
    _threadId = gettid();
    if (open()) {
        std::unique_lock lock(_lock);
        while (!_stopping)
            if (!step(lock))
                _work.wait(lock);
        // The queue lets go of its decoded frames and surfaces on this thread, before the pool and
        // the decoder go.
        _frames.clear();
    }
    // The surfaces go back with their last holder; the decoder's frame threads end here.
    _pool.clear();
    _poolSize = 0;
    _decoder.reset();
    _input.reset();
    _threadId = 0;
}

bool VLMediaVideoTrack::open() {
    VLErrorRef error;
    // An input handed to create is used as it is.
    if (!_input)
        _input = VLMediaInput::open(
            _source, VLMediaInput::kPlayableFormats, [this] { return waitForSource(); }, &error);
    if (_input)
        _decoder = VLMediaVideoDecoder::create(*_input, &error);
    if (!_decoder) {
        // Either failed call set `error`: the input's open or the decoder's creation.
        fail(error);
        return false;
    }
    {
        std::lock_guard lock(_lock);
        _opened = true;
        _presentationSize = _decoder->presentationSize();
        _duration = _decoder->duration();
        _frameDuration = _decoder->frameDuration();
    }
    if (_changed)
        _changed();
    return true;
}

bool VLMediaVideoTrack::waitForSource() {
    std::unique_lock lock(_lock);
    // The flag is cleared so the next wait blocks until the handler fires again.
    _work.wait(lock, [this] { return _stopping || _sourceReadable; });
    _sourceReadable = false;
    return !_stopping;
}

void VLMediaVideoTrack::fail(const VLErrorRef& error) {
    {
        std::unique_lock lock(_lock);
        // Only the first failure is kept, and none is reported once stopping.
        if (_stopping || _failure)
            return;
        _failure = error;
        _frames.clear();
        notifyWatchers(lock);
    }
    if (_changed)
        _changed();
}

void VLMediaVideoTrack::notifyWatchers(std::unique_lock<std::mutex>& lock) {
    if (_watchers.empty())
        return;
    // Moved out before unlocking, as a watcher may call pictureAfter, which takes the lock: each
    // kept watcher runs once, and any it adds waits for the next change.
    const std::vector<Watcher> watchers = std::exchange(_watchers, {});
    lock.unlock();
    for (const Watcher& watcher : watchers)
        watcher();
    // Relocked: callers must not assume the state is as it was before the watchers ran.
    lock.lock();
}

bool VLMediaVideoTrack::step(std::unique_lock<std::mutex>& lock) {
    // After a failure there is no work, so the thread sleeps until stopping.
    if (_failure)
        return false;
    if (_seekTime) {
        const double time = *std::exchange(_seekTime, std::nullopt);
        // A seek empties the queue; _ready stays false until the frame at `time` is decoded.
        _frames.clear();
        _decodedToEnd = false;
        _target = time;
        _ready = false;
        _pictureRead = false;
        _readPast = false;
        lock.unlock();
        VLErrorRef error;
        // Run unlocked; a seek asked meanwhile sets _seekTime again and the next step handles it.
        const bool sought = _decoder->seek(time, &error);
        if (!sought)
            fail(error);
        lock.lock();
        return true;
    }
    // framesToConvert is 0 without wanters, so nothing is converted. With a wanter after a picture
    // was read and six frames held, frames 0 to 2 are converted.
    for (size_t index = 0; index < framesToConvert(); ++index)
        if (!_frames[index].surface && !_frames[index].dropped) {
            convertOne(lock, _frames[index]);
            return true;
        }
    // framesToHold is 1 once ready and before a picture is read or a time past it is asked for,
    // and kDecodedAhead + 1 once one is read.
    if (!_decodedToEnd && _frames.size() < framesToHold()) {
        decodeOne(lock);
        return true;
    }
    return false;
}

void VLMediaVideoTrack::decodeOne(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    VLErrorRef error;
    const VLMediaVideoDecoder::Result result = _decoder->decode(&error);
    std::shared_ptr<AVFrame> decoded;
    if (result == VLMediaVideoDecoder::Result::Decoded)
        decoded.reset(av_frame_clone(_decoder->frame()), [](AVFrame* frame) { av_frame_free(&frame); });
    if (result == VLMediaVideoDecoder::Result::Failed)
        fail(error);
    lock.lock();
    // A seek asked meanwhile starts over.
    if (_seekTime || _stopping)
        return;
    const bool wasReady = _ready;
    if (result == VLMediaVideoDecoder::Result::End) {
        _decodedToEnd = true;
    } else if (decoded) {
        const double start = _decoder->frameTime();
        if (!_frames.empty())
            _frames.back().end = std::max(start, _frames.back().start);
        _frames.push_back(
            {decoded, start, std::numeric_limits<double>::infinity(), ++_serial, nullptr, false});
        // Right after a seek, what comes before its time goes.
        while (!_ready && _frames.size() >= 2 && _frames[1].start <= _target)
            _frames.pop_front();
    } else {
        // No frame and not the end (a failure already reported, or nothing came out): the state is
        // unchanged.
        return;
    }
    // Ready once the front frame's end is known and past the target. A lone frame at 2.0 with a
    // frame duration of 0.04 ends at 2.039, so it alone makes the track ready for a target of 2.0;
    // NaN compares false.
    _ready = _ready || (!_frames.empty() && endOf(0) > _target);
    // The frame before this one now has an end.
    notifyWatchers(lock);
    // _changed runs only when the track becomes ready, without the lock.
    if (_ready && !wasReady && _changed) {
        lock.unlock();
        _changed();
        lock.lock();
    }
}

void VLMediaVideoTrack::convertOne(std::unique_lock<std::mutex>& lock, Frame& frame) {
    const std::shared_ptr<AVFrame> decoded = frame.decoded;
    const uint64_t serial = frame.serial;
    lock.unlock();
    // No lock is needed for the pool, which only this thread touches.
    PooledSurface* pooled = freeSurface();
    std::shared_ptr<VLSurface> surface = pooled ? pooled->surface : nullptr;
    // Counted per surface: the condition holds on its second write, and the last argument of
    // convert is true only on its first.
    if (pooled && pooled->writes++ == 1)
        // Written in place from now on: its pages come in one call rather than a fault each (best effort).
        madvise(surface->baseAddress(), surface->allocationSize(), MADV_POPULATE_WRITE);
    // Without a surface the frame is marked dropped below.
    const bool converted = surface && _decoder->convert(decoded.get(), *surface, pooled->writes == 1);
    lock.lock();
    // The frame may have gone while it converted.
    for (Frame& queued : _frames)
        if (queued.serial == serial) {
            queued.surface = converted ? surface : nullptr;
            queued.dropped = !converted;
            // The decoded frame is let go whether or not it converted; watchers hear only of a
            // conversion.
            queued.decoded.reset();
            if (converted)
                notifyWatchers(lock);
            break;
        }
}

VLMediaVideoTrack::PooledSurface* VLMediaVideoTrack::freeSurface() {
    for (PooledSurface& pooled : _pool)
        if (pooled.surface.use_count() == 1 && !pooled.surface->isInUse())
            return &pooled;
    // With kSurfaces all held, null: the frame is dropped rather than waited for.
    if (_pool.size() >= kSurfaces)
        return nullptr;
    std::shared_ptr<VLSurface> surface =
        VLSurface::create(uint32_t(_decoder->width()), uint32_t(_decoder->height()));
    if (!surface)
        return nullptr;
    _pool.push_back({std::move(surface), 0});
    _poolSize = _pool.size();
    // Points into the vector: valid only until the next surface is added, and convertOne uses it
    // before then.
    return &_pool.back();
}

bool VLMediaVideoTrack::isOpened() const {
    std::lock_guard lock(_lock);
    return _opened;
}

bool VLMediaVideoTrack::isReady() const {
    std::lock_guard lock(_lock);
    // A pending seek makes the track not ready.
    return _ready && !_seekTime;
}

VLErrorRef VLMediaVideoTrack::failure() const {
    std::lock_guard lock(_lock);
    return _failure;
}

VLSize VLMediaVideoTrack::presentationSize() const {
    std::lock_guard lock(_lock);
    return _presentationSize;
}

double VLMediaVideoTrack::duration() const {
    std::lock_guard lock(_lock);
    return _opened ? _duration : std::numeric_limits<double>::quiet_NaN();
}

double VLMediaVideoTrack::endOf(size_t index) const {
    // Frames at 1.0 and 1.04, not decoded to the end: frame 0 ends at 1.04, and frame 1's end is
    // NaN because two frames are held.
    if (index + 1 < _frames.size())
        return _frames[index + 1].start;
    if (_decodedToEnd)
        return std::numeric_limits<double>::infinity();
    // A little short of a whole frame: timestamps are rounded, and the next frame may start that much early.
    return _frames.size() == 1 ? _frames[0].start + _frameDuration - kTimestampSlack
                               : std::numeric_limits<double>::quiet_NaN();
}

std::optional<double> VLMediaVideoTrack::pictureAfter(uint64_t serial, uint64_t seekCount, Watcher watcher) {
    std::lock_guard lock(_lock);
    // NaN once failed, telling the reader no picture will come.
    if (_failure)
        return std::numeric_limits<double>::quiet_NaN();
    if (_ready && !_seekTime)
        for (size_t index = 0; index < _frames.size() && !std::isnan(endOf(index)); ++index) {
            const Frame& frame = _frames[index];
            if (frame.surface && (frame.serial > serial || _seekCount != seekCount))
                return frame.start;
        }
    // An empty watcher is not kept.
    if (watcher)
        _watchers.push_back(std::move(watcher));
    return std::nullopt;
}

uint64_t VLMediaVideoTrack::seekCount() const {
    std::lock_guard lock(_lock);
    return _seekCount;
}

bool VLMediaVideoTrack::isIdle() const {
    std::lock_guard lock(_lock);
    const auto unconverted = [](const Frame& frame) { return !frame.surface && !frame.dropped; };
    // The end of the frames that would be converted now.
    const auto converting = _frames.begin() + std::ptrdiff_t(framesToConvert());
    const bool converted = std::none_of(_frames.begin(), converting, unconverted);
    return _ready && !_seekTime && (_decodedToEnd || _frames.size() >= framesToHold()) && converted;
}

size_t VLMediaVideoTrack::poolSize() const {
    return _poolSize.load();
}

void VLMediaVideoTrack::seek(double seconds) {
    std::lock_guard lock(_lock);
    // NaN seeks to 0 and negative times to 0. Each seek counts, even when one is still pending;
    // the last time given wins.
    _seekTime = std::isnan(seconds) ? 0 : std::max(seconds, 0.0);
    ++_seekCount;
    _work.notify_all();
}

void VLMediaVideoTrack::addPictureWanter() {
    std::lock_guard lock(_lock);
    // The thread is woken only when the count goes from 0 to 1.
    if (++_wanters == 1)
        _work.notify_all();
}

void VLMediaVideoTrack::removePictureWanter() {
    std::lock_guard lock(_lock);
    // No wake: conversions stop at the next step.
    --_wanters;
}

VLMediaVideoTrack::Picture VLMediaVideoTrack::pictureAt(double seconds) {
    std::lock_guard lock(_lock);
    if (_seekTime || !_ready || _failure)
        return {};
    bool letGo = false;
    // Frames at 1.0, 1.04 and 1.08 and a time of 1.05: the one at 1.0 goes and 1.04 becomes the
    // front.
    while (_frames.size() >= 2 && _frames[1].start <= seconds) {
        _frames.pop_front();
        letGo = true;
    }
    // The thread is woken to decode into the room made.
    if (letGo)
        _work.notify_all();
    // No held frame is known to span the time. Before a picture is read this is noted once, so
    // framesToHold goes from 1 to 2 and the next frame is decoded.
    if (_frames.empty() || std::isnan(endOf(0)) || seconds >= endOf(0)) {
        if (!_pictureRead && !_readPast) {
            _readPast = true;
            _work.notify_all();
        }
        return {};
    }
    // The frame at the time is held but not converted yet, or was dropped.
    if (!_frames.front().surface)
        return {};
    // The first read raises framesToHold and framesToConvert, so the thread decodes and converts
    // further ahead.
    if (!_pictureRead) {
        _pictureRead = true;
        _work.notify_all();
    }
    return {_frames.front().surface, _frames.front().serial, _seekCount};
}
