#pragma once

#include "Core/Runtime/Rendering/VLRenderingPresentable.h"
#include "Platform/Foundation/VLRect.h"

#include <memory>

class VLCanvasRenderingContext;
class VLCanvasView;
class VLEGLLayer;
class VLGLTexture;
class VLRenderingPresentableDelegate;
class VLSurface;
class VLWSView;

// What every on-screen canvas context (2D and WebGL) shares: the VLCanvasView whose layer shows its
// frames, the style rectangle that places that view in the canvas component, the presentable delegate
// (the canvas element's binding), and a picture of the canvas for drawing it elsewhere. The canvas
// element speaks to either kind through this interface.
//
// The context's JavaScript thread owns the style and asks for the view; the view is made on the main
// queue while that thread waits (only while there is none), changes on the main thread through the
// screen-update queue, and is released there.
class VLCanvasScreenContext : public VLRenderingPresentable {
public:
    // The style starts as the whole canvas.
    explicit VLCanvasScreenContext(VLCanvasRenderingContext& context);
    // The view leaves its superview on the main queue.
    ~VLCanvasScreenContext() override;
    VLCanvasScreenContext(const VLCanvasScreenContext&) = delete;
    VLCanvasScreenContext& operator=(const VLCanvasScreenContext&) = delete;

    // Completes the context's GPU work.
    void finish() override;
    std::shared_ptr<VLRenderingPresentableDelegate> presentableDelegate() const override;
    void setPresentableDelegate(std::weak_ptr<VLRenderingPresentableDelegate> delegate) override;
    std::shared_ptr<VLWSView> view() const override;

    // In the canvas component's view coordinates.
    const VLRect& style() const { return _style; }
    // A new size waits for the next presented frame when one is pending, so the old picture is never
    // shown stretched to it.
    void setStyle(const VLRect& style);
    // The view's frame: the style, a zero side replaced by the canvas's.
    VLRect frame() const;
    // Makes the view when there is none and has its frame follow; answers its layer.
    std::shared_ptr<VLEGLLayer> _updateView();

    // A picture of the canvas as it is now, for drawing it elsewhere.
    virtual std::shared_ptr<VLGLTexture> texture() = 0;

protected:
    // The surface that shows the frame presented last, or nullptr before the first present.
    std::shared_ptr<VLSurface> presentedSurface() const;
    // A GPU loss, after the context's own report: the delegate tells the script.
    void tellDelegateOfLoss();

private:
    // Queues the view's new frame for the main thread.
    void performViewFrameChange(const VLRect& frame);

    VLCanvasRenderingContext& _context;
    VLRect _style;
    // Written on the main thread while the JavaScript thread waits for it, then read on either.
    std::shared_ptr<VLCanvasView> _canvasView;
    std::weak_ptr<VLRenderingPresentableDelegate> _presentableDelegate;
};
