#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VLAudio {

// A second-order section's coefficients, already divided by a0.
struct BiquadCoefficients {
    double b0, b1, b2, a1, a2;
};

// A second-order filter of eight kinds: frequency (parameter 0, 0 to Nyquist, default 350 Hz), detune (1,
// ±153600 cents), Q (2) and gain (3, dB, at most 1541), all a-rate. Coefficients are worked out once a
// quantum while the parameters hold still, else frame by frame; the state is f64 per channel. The filter
// keeps running on silent input so that its ring-out reaches the output. Threads as for Node.
class BiquadFilterNode final : public Node {
public:
    enum Type : uint32_t { Lowpass, Highpass, Bandpass, Lowshelf, Highshelf, Peaking, Notch, Allpass };
    struct State {
        double x1, x2, y1, y2;
    };

    explicit BiquadFilterNode(Context& context);

    Param& frequency() const { return *parameters()[0]; }
    Param& detune() const { return *parameters()[1]; }
    Param& q() const { return *parameters()[2]; }
    Param& gain() const { return *parameters()[3]; }
    Type type() const { return _type; }

    double tailTime() const override { return 0.2; }
    void process() override;
    // "type": one of the eight names; any other text leaves the type.
    void setProperty(const std::string& name, const PropertyValue& value) override;

    // Exact, case-sensitive: "lowpass", "highpass", "bandpass", "lowshelf", "highshelf", "peaking", "notch",
    // "allpass".
    static bool typeFromString(const std::string& name, Type& type);
    static BiquadCoefficients coefficients(Type type, double sampleRate, double frequency, double q,
                                           double gain, double detune);
    // |H| and its phase at each frequency in hertz; NaN outside [0, Nyquist]. Reads only its arguments.
    static void frequencyResponse(const BiquadCoefficients& coefficients, double sampleRate,
                                  const float* frequencies, float* magnitude, float* phase, size_t count);

private:
    // What the coefficients of a quantum with constant parameters were worked out from.
    struct Settings {
        Type type;
        float frequency, detune, q, gain;
        bool operator==(const Settings&) const = default;
    };

    Type _type = Lowpass;
    // Room for every channel a bus can hold, made with the node, so that a change of the channel count
    // zeroes states rather than allocating on the render thread.
    std::vector<State> _states;
    uint32_t _stateChannels = 0;
    // The coefficients of each frame while a parameter moves; while none does, the first holds those of
    // _constantSettings, kept from quantum to quantum.
    std::array<BiquadCoefficients, kRenderQuantumFrames> _frameCoefficients;
    Settings _constantSettings{Lowpass, -1, 0, 0, 0}; // a frequency no parameter gives
};

} // namespace VLAudio
