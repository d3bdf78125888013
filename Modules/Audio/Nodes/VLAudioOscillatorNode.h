#pragma once

#include "Modules/Audio/Graph/VLAudioScheduledSourceNode.h"

#include <memory>

namespace VLAudio {

class WaveTable;

// Plays a periodic wave from its band-limited tables (the standard "sine" until a "wave" property replaces
// it), at its frequency (parameter 0, a-rate, ±Nyquist, default 440 Hz) shifted by its detune (parameter 1,
// a-rate, ±153600 cents). The phase runs on across quanta and wave changes; negative frequencies play the
// wave backwards. Threads as for Node.
class OscillatorNode final : public ScheduledSourceNode {
public:
    explicit OscillatorNode(Context& context);

    Param& frequency() const { return *parameters()[0]; }
    Param& detune() const { return *parameters()[1]; }
    const std::shared_ptr<WaveTable>& wave() const { return _wave; }

    void process() override;
    // "wave": a WaveTable in the value's object; the old one is retired to the JavaScript thread.
    void setProperty(const std::string& name, const PropertyValue& value) override;

private:
    std::shared_ptr<WaveTable> _wave;
    double _phase = 0; // a fraction of a cycle in [0, 1)
};

} // namespace VLAudio
