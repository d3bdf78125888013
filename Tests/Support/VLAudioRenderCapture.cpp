/*
 * Drives a VLAudio::Context from a thread of its own in fixed-size blocks and appends each block's
 * planar output to _samples. The owner's calls and _loop coordinate through _mutex and _changed.
 * step() queues blocks and waits until _blocksToStep drops to zero. run() lets the loop render on
 * a timer. hold() clears running and waits until no block is in progress. stop() sets _stopping,
 * joins the thread and resets the flags. _renderBlock drops the lock around the context's render
 * call, and _rendering tells the owner that a block is under way.
 */
#include "Tests/Support/VLAudioRenderCapture.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

VLAudioRenderCapture::VLAudioRenderCapture(std::shared_ptr<VLAudio::Context> context, uint32_t channels,
                                           uint64_t blockFrames)
    : _context(std::move(context)), _channels(channels), _blockFrames(blockFrames),
      _block(channels, std::vector<float>(blockFrames)), _samples(channels) {
    // _blockPointers point into the vectors of _block, which are never resized after construction,
    // so the pointers stay valid for the thread's whole life.
    for (std::vector<float>& channel : _block)
        _blockPointers.push_back(channel.data());
}

VLAudioRenderCapture::~VLAudioRenderCapture() {
    stop();
}

void VLAudioRenderCapture::start() {
    if (_started)
        return;
    _started = true;
    // Rendering is switched on before the thread exists, and stop() switches it off only after
    // joining the thread.
    _context->setRendering(true);
    _thread = std::thread([this] { _loop(); });
}

void VLAudioRenderCapture::stop() {
    if (!_started)
        return;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _changed.notify_all();
    }
    _thread.join();
    _context->setRendering(false);
    _started = false;
    _stopping = false;
}

void VLAudioRenderCapture::step(uint64_t blocks) {
    // Holding first stops timed rendering and waits out any block in flight, so the blocks
    // rendered while this call waits are the stepped ones.
    hold();
    std::unique_lock lock(_mutex);
    _blocksToStep += blocks;
    _changed.notify_all();
    _changed.wait(lock, [&] { return _blocksToStep == 0; });
}

void VLAudioRenderCapture::run() {
    std::lock_guard lock(_mutex);
    _running = true;
    _changed.notify_all();
}

void VLAudioRenderCapture::hold() {
    std::unique_lock lock(_mutex);
    _running = false;
    _changed.notify_all();
    _changed.wait(lock, [&] { return !_rendering; });
}

uint64_t VLAudioRenderCapture::blocksRendered() const {
    std::lock_guard lock(_mutex);
    return _blocksRendered;
}

std::vector<std::vector<float>> VLAudioRenderCapture::samples() const {
    std::lock_guard lock(_mutex);
    return _samples;
}

void VLAudioRenderCapture::clearSamples() {
    std::lock_guard lock(_mutex);
    for (std::vector<float>& channel : _samples)
        channel.clear();
}

void VLAudioRenderCapture::_loop() {
    const auto blockDuration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(double(_blockFrames) / double(_context->sampleRate())));
    auto nextBlock = std::chrono::steady_clock::now();
    std::unique_lock lock(_mutex);
    while (true) {
        // Wakes for a stop, for running, or for pending steps; a stop is checked first and wins
        // over the other two.
        _changed.wait(lock, [&] { return _stopping || _running || _blocksToStep > 0; });
        if (_stopping)
            return;
        if (_blocksToStep > 0) {
            _renderBlock(lock);
            if (--_blocksToStep == 0)
                _changed.notify_all();
            // After a stepped block, the timed schedule restarts from now instead of catching up
            // on the time spent stepping.
            nextBlock = std::chrono::steady_clock::now();
            continue;
        }
        // Running: one block per block duration, as a device asks for them.
        if (_changed.wait_until(lock, nextBlock, [&] { return _stopping || !_running || _blocksToStep > 0; }))
            continue;
        _renderBlock(lock);
        // The deadline advances by one block duration but never falls more than one duration
        // behind now, so a stall is caught up by a block or two rather than one per missed period.
        // For example, 441 frames at 44100 Hz puts blocks 10 ms apart.
        nextBlock = std::max(nextBlock + blockDuration, std::chrono::steady_clock::now() - blockDuration);
    }
}

void VLAudioRenderCapture::_renderBlock(std::unique_lock<std::mutex>& lock) {
    _rendering = true;
    // The lock is released while the context renders, so step(), hold() and the sample readers are
    // not blocked by it; the observer also runs unlocked.
    lock.unlock();
    if (_observer)
        _observer(true);
    _context->render(_blockPointers.data(), _channels, _blockFrames);
    if (_observer)
        _observer(false);
    lock.lock();
    // The samples are appended under the lock together with the _blocksRendered increment, so
    // readers see the two change at once.
    for (uint32_t c = 0; c < _channels; ++c)
        _samples[c].insert(_samples[c].end(), _block[c].begin(), _block[c].end());
    ++_blocksRendered;
    _rendering = false;
    _changed.notify_all();
}
