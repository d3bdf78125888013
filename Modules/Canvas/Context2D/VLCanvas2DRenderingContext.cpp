#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Modules/Canvas/Context2D/VLCanvasPath2D.h"
#include "Modules/Canvas/Context2D/VLGLProgram2D.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DShaders.h"
#include "Modules/Canvas/Context2D/VLPath.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLGLFrameBufferObject.h"
#include "Modules/Canvas/GL/VLGLStreamBuffer.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/Canvas/VLCanvasServices.h"

#include <cstddef>

VLCanvas2DRenderingContext::VLCanvas2DRenderingContext(
    const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width, int16_t height)
    : VLCanvasRenderingContext(bindingContext, width, height), _bufferWidth(width), _bufferHeight(height),
      _state(&_stateStack[0]), _buffer(size_t(_vertexBufferSize)) {
    setGLContext(VLEGLContext::create(2, VLCanvasServices::glSharegroup(bindingContext)));
    resetCurrentState();
    _path = std::make_unique<VLPath>();
}

VLCanvas2DRenderingContext::~VLCanvas2DRenderingContext() {
    const GLuint framebuffers[] = {_viewFrameBuffer, _msaaFrameBuffer};
    const GLuint renderbuffers[] = {_viewRenderBuffer, _msaaRenderBuffer, _stencilBuffer};
    VLGLEnterContextWithBlockScope(glContext(), [&] {
        for (GLuint framebuffer : framebuffers) {
            if (framebuffer)
                glDeleteFramebuffers(1, &framebuffer);
        }
        for (GLuint renderbuffer : renderbuffers) {
            if (renderbuffer)
                VLGLDeleteRenderbuffers(1, &renderbuffer);
        }
        // Framebuffer objects belong to this context: they go while it is entered.
        _shadowFbo.reset();
        _layerFbo.reset();
        _destinationFbo.reset();
        _vertexStream.reset();
    });
}

void VLCanvas2DRenderingContext::create() {
    VLGLEnterContextWithBlockScope(glContext(), [this] {
        if (msaaEnabled()) {
            glGenFramebuffers(1, &_msaaFrameBuffer);
            glGenRenderbuffers(1, &_msaaRenderBuffer);
        }
        glGenFramebuffers(1, &_viewFrameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _viewFrameBuffer);
        glGenRenderbuffers(1, &_viewRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _viewRenderBuffer);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DITHER);
        glEnable(GL_BLEND);
        glDepthFunc(GL_ALWAYS);
        _vertexStream = std::make_unique<VLGLStreamBuffer>();
        resizeToWidth(width(), height());
    });
}

void VLCanvas2DRenderingContext::storeSizeWidth(int16_t width, int16_t height) {
    VLCanvasRenderingContext::setWidth(width);
    VLCanvasRenderingContext::setHeight(height);
    _bufferWidth = width;
    _bufferHeight = height;
}

void VLCanvas2DRenderingContext::resizeToWidth(int16_t width, int16_t height) {
    storeSizeWidth(width, height);
    resetFramebuffer();
}

void VLCanvas2DRenderingContext::setWidth(int16_t width) {
    if (width != this->width())
        resizeToWidth(width, height());
}

void VLCanvas2DRenderingContext::setHeight(int16_t height) {
    if (height != this->height())
        resizeToWidth(width(), height);
}

void VLCanvas2DRenderingContext::resetFramebuffer() {
    if (_stencilBuffer) {
        VLGLDeleteRenderbuffers(1, &_stencilBuffer);
        _stencilBuffer = 0;
        _stencilAttached = false;
    }
    _shadowFbo.reset();
    _layerFbo.reset();
    _destinationFbo.reset();
    if (msaaEnabled() && _msaaFrameBuffer && _msaaRenderBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFrameBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaRenderBuffer);
        VLGLRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, msaaSamples(), GL_RGBA8, _bufferWidth,
                                                _bufferHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaRenderBuffer);
    }
    prepare();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    setNeedsPresenting(true);
    ++_contentVersion;
    // The clip lived in the buffer just dropped; the state still has it.
    if (_state->clipPaths)
        rebuildClip();
}

void VLCanvas2DRenderingContext::createStencilBufferOnce() {
    if (_drawingShadow || _drawingLayer) {
        VLGLFrameBufferObject* target = _drawingShadow ? _shadowFbo.get() : _layerFbo.get();
        if (target)
            target->createStencilBufferOnce();
        // Whatever bits the last stroke left writable: the whole stencil starts clear.
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
        return;
    }
    const bool made = !_stencilBuffer;
    if (made) {
        glGenRenderbuffers(1, &_stencilBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _stencilBuffer);
        if (msaaEnabled())
            VLGLRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, msaaSamples(), GL_DEPTH24_STENCIL8,
                                                    _bufferWidth, _bufferHeight);
        else
            VLGLRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, _bufferWidth, _bufferHeight);
        // New storage is cleared whole, whatever bit the last stroke wrote.
        glStencilMask(0xFF);
    }
    attachStencilBuffer(_stencilBuffer);
    _verticesWithoutStencil = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, msaaEnabled() ? _msaaRenderBuffer : _viewRenderBuffer);
    // A buffer in use needs no clear: fills leave the stencil under their bounds at zero, a stroke sets
    // only its own bit, which no stroke uses again before the whole stencil is cleared, and depth writes
    // are off here.
    if (made || !_fastPathsEnabled)
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    useDepthTestForClip();
}

void VLCanvas2DRenderingContext::attachStencilBuffer(GLuint renderbuffer) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    _stencilAttached = renderbuffer != 0;
}

// llvmpipe fills rectangles row by row, several times faster, but only into a BGRA framebuffer without
// depth or stencil. After a run of batches that used neither, the buffer comes off the view until a fill,
// a stroke or a clip needs it again; it keeps what it holds meanwhile. Not at every switch: each one costs
// llvmpipe a flush.
// Without the buffer llvmpipe also stops clipping triangles at the view's edges and rasterises them
// whole, which can move a pixel along a slanted edge that crosses the canvas's border. A batch with such
// edges has the buffer on, so that it draws what the same shape filled through the stencil draws.
void VLCanvas2DRenderingContext::chooseStencilAttachmentForBatch() {
    if (_drawingShadow || _drawingLayer || viewPixelOrder() != VLEGLContext::PixelOrder::BGRA)
        return;
    if (_batchHasSlantedEdgesPastCanvas) {
        _verticesWithoutStencil = 0;
        if (!_stencilAttached)
            createStencilBufferOnce();
        return;
    }
    if (!_stencilAttached || _state->clipPaths)
        return;
    _verticesWithoutStencil += _vertexBufferIndex;
    if (_verticesWithoutStencil < kVerticesBeforeStencilDetach || glIsEnabled(GL_STENCIL_TEST))
        return;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (GLuint(framebuffer) == _viewFrameBuffer)
        attachStencilBuffer(0);
}

// The depth buffer holds the clip, and a clip's paths are in the state before they are drawn. A test
// that passes everywhere still costs llvmpipe work on every fragment, so it is off without a clip (and
// off, GL writes no depth, which nothing outside a clip reads).
void VLCanvas2DRenderingContext::useDepthTestForClip() {
    if (_stencilBuffer && _state->clipPaths)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

void VLCanvas2DRenderingContext::bindVertexBuffer() {
    // Each flush writes the batch where the stream has room and draws from that vertex on, so the
    // pointers stay at the buffer's start; without a stream they point at the batch itself.
    // As numbers: an offset into a buffer is no pointer to step from.
    const uintptr_t base = _vertexStream ? 0 : reinterpret_cast<uintptr_t>(_buffer.data());
    const auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    if (_vertexStream)
        _vertexStream->bind();
    constexpr GLsizei stride = sizeof(VLCanvas2DVertex);
    for (GLuint attribute : {0u, 1u, 2u})
        glEnableVertexAttribArray(attribute);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(VLCanvas2DVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(VLCanvas2DVertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(VLCanvas2DVertex, color)));
}

const void* VLCanvas2DRenderingContext::positionsForDraw(const std::vector<VLVector2>& points) {
    if (!_vertexStream)
        return points.data();
    const auto bytes = GLsizeiptr(points.size() * sizeof(VLVector2));
    return VLGLBufferOffset(_vertexStream->write(points.data(), bytes, sizeof(VLVector2)));
}

void VLCanvas2DRenderingContext::prepare() {
    if (_drawingLayer) {
        glBindFramebuffer(GL_FRAMEBUFFER, _layerFbo ? _layerFbo->fbo() : 0);
        glViewport(0, 0, _bufferWidth, _bufferHeight);
        applyStateBlendFunc();
        glDisable(GL_DEPTH_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, msaaEnabled() ? _msaaFrameBuffer : _viewFrameBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaEnabled() ? _msaaRenderBuffer : _viewRenderBuffer);
        glViewport(0, 0, _bufferWidth, _bufferHeight);
        applyStateBlendFunc();
        useDepthTestForClip();
        glDepthFunc(_state->clipPaths ? GL_EQUAL : GL_ALWAYS);
    }
    _currentTexture = nullptr;
    _currentProgram = nullptr;
    bindVertexBuffer();
    flushBuffers();
}

void VLCanvas2DRenderingContext::applyStateBlendFunc() {
    const int32_t operation = _drawingLayer ? kVLSourceOverOperation : globalCompositeOperation();
    const VLCompositeOperationFunc& blend = VLCompositeOperationFuncs[size_t(operation)];
    glBlendFunc(blend.source, blend.destination);
}

void VLCanvas2DRenderingContext::setProgram(const std::shared_ptr<VLGLProgram2D>& program) {
    if (program == _currentProgram)
        return;
    flushBuffers();
    const bool replaced = replacesDestination(_currentProgram);
    const bool replaces = replacesDestination(program);
    _currentProgram = program;
    // A (ONE, ZERO) blend rather than blending off: unblended, with no depth-and-stencil buffer
    // attached, llvmpipe corrupted the heap (a canvas resized a few thousand times crashed every other run).
    if (replaces)
        glBlendFunc(GL_ONE, GL_ZERO);
    else if (replaced)
        applyStateBlendFunc();
    if (!program)
        return;
    glUseProgram(program->program());
    // The margin widens the mapping for shadows drawn past the canvas's edges.
    const float margin = _shadowMargin;
    const float screenHeight = float(height()) + 2 * margin;
    glUniform2f(program->screen(), float(width()) + 2 * margin, _upsideDown ? -screenHeight : screenHeight);
    glUniform2f(program->offset(), margin, margin);
}

void VLCanvas2DRenderingContext::setTexture(const std::shared_ptr<VLGLTexture>& texture) {
    if (texture == _currentTexture)
        return;
    flushBuffers();
    _currentTexture = texture;
    if (texture)
        texture->bindWithFilter(_textureFilter);
}

void VLCanvas2DRenderingContext::setTexture(const std::shared_ptr<VLGLTexture>& texture, GLenum filter) {
    if (texture == _currentTexture && (!texture || texture->paramForName(GL_TEXTURE_MIN_FILTER) == filter))
        return;
    flushBuffers();
    _currentTexture = texture;
    if (texture)
        texture->bindWithFilter(filter);
}

const std::shared_ptr<VLGLProgram2D>&
VLCanvas2DRenderingContext::program(std::shared_ptr<VLGLProgram2D>& slot, const char* fragmentShader) {
    if (!slot)
        slot = VLGLProgram2D::create<VLGLProgram2D>(VLCanvas2DVertexShader, fragmentShader);
    return slot;
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programFlat() {
    return program(_programFlat, VLCanvas2DFlatFragmentShader);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programOpaqueFlat() {
    return program(_programOpaqueFlat, VLCanvas2DFlatFragmentShader);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::flatProgram(uint32_t color) {
    // Source-over of an alpha-255 colour is the colour itself. Shadows and layers set their own blending.
    const bool opaque = color >> 24 == 255;
    if (_fastPathsEnabled && opaque && !_drawingShadow && !_drawingLayer &&
        globalCompositeOperation() == kVLSourceOverOperation)
        return programOpaqueFlat();
    return programFlat();
}

bool VLCanvas2DRenderingContext::replacesDestination(const std::shared_ptr<VLGLProgram2D>& program) const {
    return program && (program == _programOpaqueImage || program == _programOpaqueFlat);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programTexture() {
    return program(_programTexture, VLCanvas2DTextureFragmentShader);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programPlainTexture() {
    return program(_programPlainTexture, VLCanvas2DPlainTextureFragmentShader);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programOpaqueImage() {
    return program(_programOpaqueImage, VLCanvas2DPlainTextureFragmentShader);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programAlphaTexture() {
    return program(_programAlphaTexture, VLCanvas2DAlphaTextureFragmentShader);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programPattern() {
    return program(_programPattern, VLCanvas2DPatternFragmentShader);
}

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::programAlphaPattern() {
    return program(_programAlphaPattern, VLCanvas2DAlphaPatternFragmentShader);
}
