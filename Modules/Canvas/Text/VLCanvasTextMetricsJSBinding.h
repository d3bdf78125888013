/*
 * Declares the script class TextMetrics, which holds one copy of a VLTextMetrics and exposes its
 * ten figures as read-only numbers.
 */
#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Modules/Canvas/Text/VLTextMetrics.h"

#include <string>

// "TextMetrics": what a 2D context's measureText found, as ten read-only numbers. JavaScript thread only.
class VLCanvasTextMetricsJSBinding final : public VLJSBinding<VLCanvasTextMetricsJSBinding> {
public:
    static std::string bindingClassName() { return "TextMetrics"; }

    using Super::initWithContext;
    // Native construction: a copy of the metrics.
    void initWithContext(JSContextRef ctx, const VLTextMetrics& metrics);

    // The same copy the script getters read, for native callers.
    const VLTextMetrics& metrics() const { return _metrics; }

    JSValueRef width(JSContextRef ctx);
    JSValueRef actualBoundingBoxAscent(JSContextRef ctx);
    JSValueRef actualBoundingBoxDescent(JSContextRef ctx);
    JSValueRef actualBoundingBoxLeft(JSContextRef ctx);
    JSValueRef actualBoundingBoxRight(JSContextRef ctx);
    JSValueRef fontBoundingBoxAscent(JSContextRef ctx);
    JSValueRef fontBoundingBoxDescent(JSContextRef ctx);
    JSValueRef hangingBaseline(JSContextRef ctx);
    JSValueRef alphabeticBaseline(JSContextRef ctx);
    JSValueRef ideographicBaseline(JSContextRef ctx);
    static void describe(VLJSClassBuilder<VLCanvasTextMetricsJSBinding>& b);

private:
    // Set by the native initWithContext. An object set up through the inherited initWithContext
    // keeps it as constructed.
    VLTextMetrics _metrics;
};
