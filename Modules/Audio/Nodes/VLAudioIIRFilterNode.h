#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <cstddef>
#include <vector>

namespace VLAudio {

// A recursive filter from the script's coefficients, divided by feedback[0] unless that is 0 or NaN, with
// f64 histories per channel. Coefficients are used as given, however many: the web classes check the
// standard's limits. Threads as for Node.
class IIRFilterNode final : public Node {
public:
    IIRFilterNode(Context& context, std::vector<double> feedforward, std::vector<double> feedback);

    const std::vector<double>& feedforward() const { return _feedforward; }
    const std::vector<double>& feedback() const { return _feedback; }

    double tailTime() const override { return 0.5; }
    void process() override;

    // |H| and its phase at each frequency in hertz; NaN outside [0, Nyquist]. Reads only its arguments.
    static void frequencyResponse(const std::vector<double>& feedforward, const std::vector<double>& feedback,
                                  double sampleRate, const float* frequencies, float* magnitude, float* phase,
                                  size_t count);

private:
    // Filters one channel; whether any output sample was above the silence threshold.
    bool _filter(uint32_t channel);

    std::vector<double> _feedforward;
    std::vector<double> _feedback;
    // Per channel, newest first: inputs (as many as feedforward coefficients) and outputs (as many as
    // feedback ones). Made for every channel a bus can hold with the node, so that a change of the channel
    // count zeroes histories rather than allocating on the render thread.
    std::vector<double> _inputHistory;
    std::vector<double> _outputHistory;
    uint32_t _historyChannels = 0;
};

} // namespace VLAudio
