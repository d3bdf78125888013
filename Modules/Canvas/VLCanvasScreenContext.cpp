/*
 * Implements the on-screen side that canvas contexts share: the style rectangle, the VLCanvasView
 * made on demand and its frame, and the presentable delegate. _updateView makes the view
 * synchronously on the main queue the first time it is needed. Later frame changes go through
 * VLScreenUpdatePerform with a weak reference to the view and apply only when the frame differs.
 * The destructor hands the view to the main queue to leave its superview there.
 */
#include "Modules/Canvas/VLCanvasScreenContext.h"

#include "Core/Runtime/Rendering/VLRenderingPresentableDelegate.h"
#include "Core/Runtime/Rendering/VLScreenUpdate.h"
#include "Modules/Canvas/GL/VLEGLLayer.h"
#include "Modules/Canvas/VLCanvasRenderingContext.h"
#include "Modules/Canvas/VLCanvasView.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Graphics/VLGLFunctions.h"

VLCanvasScreenContext::VLCanvasScreenContext(VLCanvasRenderingContext& context)
    : _context(context), _style(0, 0, context.width(), context.height()) {}

VLCanvasScreenContext::~VLCanvasScreenContext() {
    // The view is moved into the block, so this object gives up its reference as the removal is
    // queued.
    if (_canvasView)
        VLMainQueue::async([view = std::move(_canvasView)] { view->removeFromSuperview(); });
}

void VLCanvasScreenContext::finish() {
    // The context is made current first, so glFinish waits on that context's own work.
    _context.makeContextCurrent();
    glFinish();
}

std::shared_ptr<VLRenderingPresentableDelegate> VLCanvasScreenContext::presentableDelegate() const {
    return _presentableDelegate.lock();
}

void VLCanvasScreenContext::setPresentableDelegate(std::weak_ptr<VLRenderingPresentableDelegate> delegate) {
    _presentableDelegate = std::move(delegate);
}

std::shared_ptr<VLWSView> VLCanvasScreenContext::view() const {
    return _canvasView;
}

std::shared_ptr<VLSurface> VLCanvasScreenContext::presentedSurface() const {
    return _canvasView ? _canvasView->eglLayer()->presentedSurface() : nullptr;
}

void VLCanvasScreenContext::tellDelegateOfLoss() {
    if (std::shared_ptr<VLRenderingPresentableDelegate> delegate = presentableDelegate())
        delegate->renderingPresentableDidLoseContext(*this);
}

VLRect VLCanvasScreenContext::frame() const {
    VLRect frame = _style;
    // A zero side means the canvas's side; for example a style of 0, 0, 0, 0 on a 300 × 150 canvas
    // gives a 300 × 150 frame at 0, 0.
    if (frame.size.width == 0)
        frame.size.width = _context.width();
    if (frame.size.height == 0)
        frame.size.height = _context.height();
    return frame;
}

void VLCanvasScreenContext::performViewFrameChange(const VLRect& frame) {
    if (!_canvasView)
        return;
    // The weak capture lets a view released in the meantime be skipped.
    VLScreenUpdatePerform([weakView = std::weak_ptr(_canvasView), frame] {
        std::shared_ptr<VLCanvasView> view = weakView.lock();
        if (view && view->frame() != frame)
            view->setFrame(frame);
    });
}

std::shared_ptr<VLEGLLayer> VLCanvasScreenContext::_updateView() {
    const VLRect frame = this->frame();
    // Only the main thread makes views. It never waits for this thread, so waiting for it cannot
    // deadlock; once the view exists nothing needs it.
    if (!_canvasView) {
        VLMainQueue::sync([this, frame] {
            auto view = std::make_shared<VLCanvasView>(frame);
            // Opacity is read once, when the view is made; a later setOpaque does not reach it
            // here.
            view->layer()->setOpaque(_context.isOpaque());
            _canvasView = view;
            // The delegate learns of the view inside the main-queue block, before this thread
            // resumes.
            if (std::shared_ptr<VLRenderingPresentableDelegate> delegate = presentableDelegate())
                delegate->handleRenderingPresentableViewCreated(*this);
        });
    }
    performViewFrameChange(frame);
    return _canvasView->eglLayer();
}

void VLCanvasScreenContext::setStyle(const VLRect& style) {
    const VLRect oldFrame = frame();
    _style = style;
    const VLRect newFrame = frame();
    // Only a size change with a frame waiting to be presented holds screen updates; a move alone,
    // or nothing pending, never waits.
    if (_canvasView && newFrame.size != oldFrame.size && needsPresenting())
        VLScreenUpdateHoldUntilPresent();
    performViewFrameChange(newFrame);
}
