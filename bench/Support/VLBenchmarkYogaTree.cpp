/*
 * Makes a Yoga configuration that drops all log messages, rounds to a point scale factor of 2 and
 * uses web defaults, and a measure function that takes the offered size only along exactly
 * measured axes: an exact width of 100 with an undefined height gives {100, 0}.
 */
#include "bench/Support/VLBenchmarkYogaTree.h"

YGConfigRef VLBenchmarkMakeYogaConfig() {
    YGConfigRef config = YGConfigNew();
    YGConfigSetLogger(config,
                      [](YGConfigConstRef, YGNodeConstRef, YGLogLevel, const char*, va_list) { return 0; });
    YGConfigSetPointScaleFactor(config, 2.0f);
    YGConfigSetUseWebDefaults(config, true);
    return config;
}

YGSize VLBenchmarkMeasureNothing(YGNodeConstRef, float width, YGMeasureMode widthMode, float height,
                                 YGMeasureMode heightMode) {
    return {widthMode == YGMeasureModeExactly ? width : 0, heightMode == YGMeasureModeExactly ? height : 0};
}
