#pragma once

#include "Modules/WebGL/Binding/VLCanvasWebGLRenderingContextJSBinding.h"
#include "Modules/WebGL/Binding/VLWebGL2RenderingContextConstants.h"
#include "Modules/WebGL/Binding/VLWebGL2RenderingContextMethods.h"

#include <cstdint>
#include <optional>

// "WebGL2RenderingContext": the script face of a version 2 context, made by the canvas's
// getContext("webgl2"). It adds methods and constants to the WebGL 1 class and nothing else: the same
// fields, getters and conversions; where both declare a name, its own method is the one scripts reach.
// Its native context is always of version 2.
//
// JavaScript thread only.
class VLCanvasWebGL2RenderingContextJSBinding final
    : public VLJSBinding<VLCanvasWebGL2RenderingContextJSBinding, VLCanvasWebGLRenderingContextJSBinding> {
public:
    static std::string bindingClassName() { return "WebGL2RenderingContext"; }

    VL_WEBGL2_RENDERING_CONTEXT_METHODS(VL_WEBGL_DECLARE_METHOD, VL_WEBGL_DECLARE_METHOD)

    static void describe(VLJSClassBuilder<VLCanvasWebGL2RenderingContextJSBinding>& b);

private:
    // What a compressed upload hands to GL: its byte count and the bytes, or an offset into the bound
    // PIXEL_UNPACK_BUFFER in place of the pointer.
    struct CompressedData {
        GLsizei imageSize;
        const void* data;
    };
    // The data argument and the two after it: nothing when the call uploads nothing.
    std::optional<CompressedData> compressedData(JSContextRef ctx, VLCanvasWebGLRenderingContext& native,
                                                 JSValueRef data, std::optional<JSValueRef> next,
                                                 std::optional<JSValueRef> last);
};
