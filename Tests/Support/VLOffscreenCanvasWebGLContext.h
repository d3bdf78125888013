#pragma once

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include <array>
#include <cstdint>
#include <memory>

// A WebGL context whose view renderbuffer has storage of its own instead of a presented one, for tests
// that read pixels back. Made and used on the runtime's JavaScript thread.
class VLOffscreenCanvasWebGLContext final : public VLCanvasWebGLRenderingContext {
public:
    struct Options {
        uint64_t version = 1;
        bool alpha = true;
        bool antialias = false;
    };

    // Configured as getContext would with the options, created, and current.
    static std::shared_ptr<VLOffscreenCanvasWebGLContext>
    make(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width, int16_t height,
         Options options);

    using VLCanvasWebGLRenderingContext::VLCanvasWebGLRenderingContext;

    // Gives the view renderbuffer GL_RGBA8 storage of the size (attachViewStorage), and binds the script's
    // bindings again.
    void resizeToWidth(int16_t width, int16_t height) override;
    int resizeCount() const { return _resizeCount; }

    // The RGBA bytes of a pixel of the drawing buffer (resolved when multisampled), read from the view
    // framebuffer with raw GL; rows count from the bottom, as GL's do.
    std::array<uint8_t, 4> pixel(int32_t x, int32_t y);

private:
    int _resizeCount = 0;
};
