/*
 * Serves measured text metrics to script. A native caller copies a VLTextMetrics in through
 * initWithContext. Each getter made by the macro reads one float field and returns it as a
 * JavaScript number, and describe registers those ten getters, with no setters, under the names
 * scripts use on TextMetrics.
 */
#include "Modules/Canvas/Text/VLCanvasTextMetricsJSBinding.h"

void VLCanvasTextMetricsJSBinding::initWithContext(JSContextRef, const VLTextMetrics& metrics) {
    _metrics = metrics;
}

// Expands to a getter called `name` that reads `_metrics.field`. The script names and the struct
// fields differ: for example, actualBoundingBoxLeft reads `left` and hangingBaseline reads
// `hanging`.
#define VL_TEXT_METRIC(name, field)                                                                          \
    JSValueRef VLCanvasTextMetricsJSBinding::name(JSContextRef ctx) {                                        \
        return JSValueMakeNumber(ctx, double(_metrics.field));                                               \
    }

VL_TEXT_METRIC(width, width)
VL_TEXT_METRIC(actualBoundingBoxAscent, ascent)
VL_TEXT_METRIC(actualBoundingBoxDescent, descent)
VL_TEXT_METRIC(actualBoundingBoxLeft, left)
VL_TEXT_METRIC(actualBoundingBoxRight, right)
VL_TEXT_METRIC(fontBoundingBoxAscent, fontAscent)
VL_TEXT_METRIC(fontBoundingBoxDescent, fontDescent)
VL_TEXT_METRIC(hangingBaseline, hanging)
VL_TEXT_METRIC(alphabeticBaseline, alphabetic)
VL_TEXT_METRIC(ideographicBaseline, ideographic)

#undef VL_TEXT_METRIC

void VLCanvasTextMetricsJSBinding::describe(VLJSClassBuilder<VLCanvasTextMetricsJSBinding>& b) {
    // Only getters are registered, so a script can read a measurement but cannot assign to it.
    b.getter<"width", &VLCanvasTextMetricsJSBinding::width>();
    b.getter<"actualBoundingBoxAscent", &VLCanvasTextMetricsJSBinding::actualBoundingBoxAscent>();
    b.getter<"actualBoundingBoxDescent", &VLCanvasTextMetricsJSBinding::actualBoundingBoxDescent>();
    b.getter<"actualBoundingBoxLeft", &VLCanvasTextMetricsJSBinding::actualBoundingBoxLeft>();
    b.getter<"actualBoundingBoxRight", &VLCanvasTextMetricsJSBinding::actualBoundingBoxRight>();
    b.getter<"fontBoundingBoxAscent", &VLCanvasTextMetricsJSBinding::fontBoundingBoxAscent>();
    b.getter<"fontBoundingBoxDescent", &VLCanvasTextMetricsJSBinding::fontBoundingBoxDescent>();
    b.getter<"hangingBaseline", &VLCanvasTextMetricsJSBinding::hangingBaseline>();
    b.getter<"alphabeticBaseline", &VLCanvasTextMetricsJSBinding::alphabeticBaseline>();
    b.getter<"ideographicBaseline", &VLCanvasTextMetricsJSBinding::ideographicBaseline>();
}
