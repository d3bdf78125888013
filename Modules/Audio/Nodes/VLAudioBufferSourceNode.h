#pragma once

#include "Modules/Audio/Graph/VLAudioScheduledSourceNode.h"

#include <limits>
#include <memory>

namespace VLAudio {

struct BufferData;

// Plays a buffer from an offset for a duration, optionally looping between two points, at its playback
// rate (parameter 0, k-rate) shifted by its detune (parameter 1, k-rate, cents), interpolating linearly.
// It finishes when it runs past the buffer (or before its start, backwards) without a loop, when its
// duration has played, or at its stop time. Threads as for Node.
class BufferSourceNode final : public ScheduledSourceNode {
public:
    explicit BufferSourceNode(Context& context);

    Param& playbackRate() const { return *parameters()[0]; }
    Param& detune() const { return *parameters()[1]; }
    const std::shared_ptr<BufferData>& buffer() const { return _buffer; }

    // Only once: an offset that is not above 0 counts as 0, a duration that is not at least 0 as forever.
    void start(double when, double offset, double duration) override;
    void process() override;
    // "buffer" (the old one is retired to the JavaScript thread; the position is kept), "loop" (any number
    // but 0), "loopStart" and "loopEnd" (seconds).
    void setProperty(const std::string& name, const PropertyValue& value) override;

private:
    struct LoopBounds {
        double start, end; // buffer frames
    };
    LoopBounds _loopBounds(double length, double bufferRate) const;
    // Plays frames [begin, end) of the output; false when the source ran out before `end`.
    bool _play(uint64_t begin, uint64_t end, double step);

    std::shared_ptr<BufferData> _buffer;
    bool _loop = false;
    double _loopStart = 0;
    double _loopEnd = 0;
    double _offset = 0;
    double _duration = std::numeric_limits<double>::infinity();
    bool _startedPlaying = false;
    double _position = 0;                                        // buffer frames
    double _remaining = std::numeric_limits<double>::infinity(); // buffer frames
};

} // namespace VLAudio
