#pragma once

#include "Modules/Canvas/VLCanvasScreenContext.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VLGLTexture;

// The WebGL context of a canvas shown on screen. Its view renderbuffer's storage is tied to the layer of
// the canvas's view; each frame the rendering loop presents what the script drew (resolved first when
// multisampled), then the drawing buffer starts the next frame cleared with the script's own clear
// values and write masks, whatever its scissor box. A script that leaves depthMask(false) therefore keeps
// its depth from frame to frame. A GPU loss stops the presents and is handed to the presentable delegate.
//
// The JavaScript thread owns drawing, presents, resizes and pictures; the view is made on the main
// queue while that thread waits (only while there is none) and is released there.
class VLCanvasWebGLScreenRenderingContext final : public VLCanvasWebGLRenderingContext,
                                                  public VLCanvasScreenContext {
public:
    VLCanvasWebGLScreenRenderingContext(const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                        int16_t width, int16_t height, uint64_t version = 1);

    // Presentable.
    bool present() override;
    // Something drawn since the last present, and the context not lost.
    bool needsPresenting() override;

    // Gives the view renderbuffer storage tied to the view's layer (made now when there is none), takes
    // the size GL gave it, sizes the other buffers, sets the viewport and clears; the script's bindings
    // are restored through the context's own bind methods.
    void resizeToWidth(int16_t width, int16_t height) override;
    void didLoseContext(int reset) override;

    // Runs the block with this context current and its view framebuffer and renderbuffer bound; the
    // script's bindings and the rendering context current before come back afterwards.
    void performBlockInRenderingContext(const std::function<void()>& block);

    // The frame being drawn when one is pending, else the one presented last (read from the surface that
    // shows it), upright, in a new texture of the rendering context that was current (else of this one).
    std::shared_ptr<VLGLTexture> texture() override;

private:
    // The script's framebuffer and renderbuffer bindings, the default ones as the all-ones marker.
    struct SavedBindings {
        GLuint framebuffer;
        GLuint readFramebuffer;
        GLuint renderbuffer;
    };
    SavedBindings saveBindings() const;
    void restoreBindings(const SavedBindings& saved);
    void bindViewBuffers() const;
    // Clears the default framebuffer for the next frame, the script's state around it kept.
    void clearDrawingBuffer();
    // The frame presented last, as upright RGBA rows; false when no surface of the size shows one.
    bool copyPresentedFrame(int32_t width, int32_t height, std::vector<uint8_t>& pixels) const;
    // The drawing buffer (resolved when multisampled), as upright RGBA rows.
    void readDrawingBuffer(int32_t width, int32_t height, std::vector<uint8_t>& pixels);
};
