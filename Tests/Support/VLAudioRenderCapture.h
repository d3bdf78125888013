#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace VLAudio {
class Context;
}

// Plays an audio context as an output device does, on a thread of its own: start() switches rendering
// on, the thread calls render() in blocks of a fixed size (441 or 300 frames split quanta), and stop()
// ends it and switches rendering off. Every block's planar samples are kept. The thread starts held: once
// started, the test steps it by a number of blocks, or lets it run at the context's real-time pace until
// held again.
//
// The calling thread plays the JavaScript thread; everything here is called from it.
class VLAudioRenderCapture final {
public:
    VLAudioRenderCapture(std::shared_ptr<VLAudio::Context> context, uint32_t channels, uint64_t blockFrames);
    ~VLAudioRenderCapture();
    VLAudioRenderCapture(const VLAudioRenderCapture&) = delete;
    VLAudioRenderCapture& operator=(const VLAudioRenderCapture&) = delete;

    // Called on the capture thread right before (true) and after (false) each render call, so that a test
    // can watch what rendering does on its thread. Set it before start().
    void setRenderObserver(std::function<void(bool rendering)> observer) { _observer = std::move(observer); }

    void start();
    void stop();
    // Holds the thread, renders `blocks` blocks on it and returns once they are done.
    void step(uint64_t blocks = 1);
    // Renders a block every blockFrames / sample rate of real time until hold() or stop().
    void run();
    // Returns once no block is being rendered.
    void hold();

    uint64_t blockFrames() const { return _blockFrames; }
    uint64_t blocksRendered() const;
    // The samples so far, one vector per device channel.
    std::vector<std::vector<float>> samples() const;
    void clearSamples();

private:
    void _loop();
    void _renderBlock(std::unique_lock<std::mutex>& lock);

    const std::shared_ptr<VLAudio::Context> _context;
    const uint32_t _channels;
    const uint64_t _blockFrames;
    std::function<void(bool)> _observer;
    std::vector<std::vector<float>> _block; // the capture thread's
    std::vector<float*> _blockPointers;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _started = false;
    bool _stopping = false;
    bool _running = false;
    bool _rendering = false;
    uint64_t _blocksToStep = 0;
    uint64_t _blocksRendered = 0;
    std::vector<std::vector<float>> _samples;
    std::thread _thread;
};
