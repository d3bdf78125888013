#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <cstdint>
#include <limits>

namespace VLAudio {

// Places its input in space relative to the context's listener: the source's position (parameters 0 to 2)
// and orientation (3 to 5), all a-rate but read once a quantum, give an azimuth for the equal-power
// position, a distance gain by one of three models, and a gain for the sound cone. The gains are worked
// out once a quantum and ramped to across it from the previous ones; after silence they start anew. Its
// output is always stereo. Threads as for Node.
class PannerNode final : public Node {
public:
    enum DistanceModel : uint32_t { Linear, Inverse, Exponential };

    explicit PannerNode(Context& context);

    // 0 to 2 position x, y, z; 3 to 5 orientation x, y, z.
    Param& parameter(uint32_t index) const { return *parameters()[index]; }
    DistanceModel distanceModel() const { return _distanceModel; }

    void process() override;
    // "refDistance", "maxDistance", "rolloffFactor", "coneInnerAngle", "coneOuterAngle" and "coneOuterGain"
    // take the number; "distanceModel" one of "linear", "inverse" and "exponential". A panning model, like
    // any other name, is ignored: panning is always equal-power.
    void setProperty(const std::string& name, const PropertyValue& value) override;

private:
    struct Gains {
        float left, right, total;
    };
    // The quantum's gains, and whether the input is panned as stereo with the source on the left.
    Gains _targetGains(bool stereo, bool& leftSide);
    double _distanceGain(double distance) const;
    // For the angle in degrees between where the source points and where the listener is.
    double _coneGain(double angle) const;
    void _mix(const Gains& target, bool leftSide);

    DistanceModel _distanceModel = Inverse;
    double _refDistance = 1;
    double _maxDistance = 10000;
    double _rolloffFactor = 1;
    double _coneInnerAngle = 360;
    double _coneOuterAngle = 360;
    double _coneOuterGain = 0;
    // The gains the last quantum ended on; NaN after silence.
    Gains _previous{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::quiet_NaN()};
};

} // namespace VLAudio
