#pragma once

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"
#include "Modules/Canvas/VLCanvasScreenContext.h"

#include <cstdint>
#include <memory>

class VLGLTexture;

// The 2D context of a canvas shown on screen: its view renderbuffer's pictures go into the layer of a
// VLCanvasView, which the context makes on the main thread at its first resize and whose frame follows
// the canvas component's layout (the style rectangle). The rendering loop presents it every frame in
// which something was drawn; a GPU loss stops the presents and is handed to the presentable delegate.
//
// The JavaScript thread owns drawing, presents, resizes and the style; the view is made on the main
// thread while that thread waits, and changes on the main thread through the screen-update queue.
class VLCanvas2DScreenRenderingContext final : public VLCanvas2DRenderingContext,
                                               public VLCanvasScreenContext {
public:
    VLCanvas2DScreenRenderingContext(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width,
                                     int16_t height);

    // Presentable.
    bool present() override;
    // Something drawn or pending in the batch, and the context not lost.
    bool needsPresenting() override;

    // Gives the view renderbuffer storage tied to the view's layer (made now when there is no view).
    void resizeToWidth(int16_t width, int16_t height) override;
    void didLoseContext(int reset) override;
    // The style of the view, not the 2D context's fill and stroke styles.
    using VLCanvasScreenContext::setStyle;

    // A picture of the canvas as it is now, for drawing it elsewhere; the same texture until something
    // is drawn again.
    std::shared_ptr<VLGLTexture> texture() override;
};
