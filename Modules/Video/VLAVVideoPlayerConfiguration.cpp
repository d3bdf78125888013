/*
 * Keeps a configuration's volume within 0 to 1, so 1.5 becomes 1 and NaN becomes 0.
 */
#include "Modules/Video/VLAVVideoPlayerConfiguration.h"

#include <algorithm>
#include <cmath>

void VLAVVideoPlayerConfiguration::setVolume(float value) {
    volume = clampedVolume(value);
}

float VLAVVideoPlayerConfiguration::clampedVolume(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
