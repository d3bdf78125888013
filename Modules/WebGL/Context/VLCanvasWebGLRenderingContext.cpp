/*
 * Sets up a canvas's WebGL context and manages its drawing buffers, the GL state it restores, its
 * errors and its teardown. The constructor gives the context its own EGL context and share group.
 * The caller then runs configureWithAlpha and create(), which names the view, optional multisample
 * and depth-stencil buffers. Kinds that allocate storage call attachViewStorage, which reads back
 * the size GL made and sizes the other buffers from it. On destruction, GL names are deleted
 * inside the context's scope, and held script values are unprotected on the JavaScript thread.
 */
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Modules/Canvas/GL/VLGLLoggerImpl.h"
#include "Modules/Canvas/GL/VLGLMultisampleResolve.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Each constructor takes the next value plus one, so serials start at 1 and never equal
// tCurrentSerial's initial 0.
std::atomic<uint64_t> gWebGLContextSerials{0};

// GL's lists that a single-value query may write whole.
constexpr GLenum kWebGLListCountNames[] = {GL_NUM_COMPRESSED_TEXTURE_FORMATS, GL_NUM_PROGRAM_BINARY_FORMATS,
                                           GL_NUM_SHADER_BINARY_FORMATS};

// The exception slot is nullptr, so a failed set is not reported.
void setWebGLAttribute(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value) {
    JSObjectSetProperty(ctx, object, VLJSString(name).get(), value, kJSPropertyAttributeNone, nullptr);
}

} // namespace

// Version 2 asks EGL for an OpenGL ES 3 context; any other version asks for 2. Because the first
// serial is 1, a thread's first call finds no match in makeCurrentKeepingCalls and makes this
// context current.
VLCanvasWebGLRenderingContext::VLCanvasWebGLRenderingContext(
    const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width, int16_t height,
    uint64_t version)
    : VLCanvasRenderingContext(bindingContext, width, height), _version(version),
      _serial(gWebGLContextSerials.fetch_add(1) + 1), _bufferWidth(width), _bufferHeight(height) {
    // What another canvas asked of GL goes out before a new context takes over.
    if (VLEGLContext::currentContext())
        glFlush();
    // A group of its own, on the scripts' display: GL's diagnostics still reach the widget's console.
    std::shared_ptr<VLEGLContext> glContext = VLEGLContext::create(
        version == 2 ? 3 : 2, std::make_shared<VLEGLSharegroup>(VLEGLDisplayLane::WebGL), false);
    // A logger is installed only when the context has a share group. The block holds the logger by
    // shared_ptr and returns that same object each time.
    if (std::shared_ptr<VLEGLSharegroup> sharegroup = glContext->sharegroup()) {
        auto logger = std::make_shared<VLGLLoggerImpl>(bindingContext);
        sharegroup->vl_setLoggerProviderBlock([logger] { return logger; });
    }
    setGLContext(std::move(glContext));
}

// Zero is the per-thread start value, which no context's serial takes.
thread_local uint64_t VLCanvasWebGLRenderingContext::tCurrentSerial
    __attribute__((tls_model("initial-exec"))) = 0;

// Recording the serial after switching lets makeCurrentKeepingCalls skip the switch while the
// serial matches and the EGL context is still current.
void VLCanvasWebGLRenderingContext::makeCurrentAgain() {
    makeContextCurrent();
    tCurrentSerial = _serial;
}

// Unlike makeCurrent, this does not switch contexts first. The empty check skips the call when
// nothing is kept back.
void VLCanvasWebGLRenderingContext::makeDeferredCalls() {
    if (!_deferredCalls.empty())
        _deferredCalls.make();
}

// The names are deleted in a scope entered for this context, whichever context is current on the
// freeing thread. The script values are taken out first and then let go on the JavaScript thread.
VLCanvasWebGLRenderingContext::~VLCanvasWebGLRenderingContext() {
    VLGLEnterContextOfObjectsWithBlockScope(glContext(), [this] { deleteGLObjects(); });
    dropScriptValues(takeScriptValues());
}

std::shared_ptr<VLCanvasWebGLRenderingContext> VLCanvasWebGLRenderingContext::sharedWebGLFromThis() {
    return std::static_pointer_cast<VLCanvasWebGLRenderingContext>(shared_from_this());
}

// Must run before create(), which reads msaaEnabled. Without antialias maxSamples stays 0, so
// multisampling is off. With GL_MAX_SAMPLES 8, multisampling is on with 4 samples; with 1, it is
// off.
void VLCanvasWebGLRenderingContext::configureWithAlpha(bool alpha, bool antialias) {
    setOpaque(!alpha);
    GLint maxSamples = 0;
    if (antialias)
        VLGLEnterContextWithBlockScope(glContext(), [&] { glGetIntegerv(GL_MAX_SAMPLES, &maxSamples); });
    setMsaaEnabled(maxSamples >= 2);
    if (maxSamples >= 2)
        setMsaaSamples(std::min(maxSamples, 4));
}

// The multisample names exist only when multisampling is on. They must be generated before
// defaultFramebuffer() and defaultRenderbuffer() are read, since those return them.
void VLCanvasWebGLRenderingContext::create() {
    VLGLEnterContextWithBlockScope(glContext(), [this] {
        if (msaaEnabled()) {
            glGenFramebuffers(1, &_msaaFrameBuffer);
            glGenRenderbuffers(1, &_msaaRenderBuffer);
        }
        glGenFramebuffers(1, &_viewFrameBuffer);
        glGenRenderbuffers(1, &_viewRenderBuffer);
        glGenRenderbuffers(1, &_depthStencilBuffer);
        // The page has bound nothing yet: the default framebuffer stands for that.
        _boundFrameBuffer = _boundReadFrameBuffer = defaultFramebuffer();
        _boundRenderBuffer = defaultRenderbuffer();
        // sizeScratch and the attribute query both need the context that this block enters.
        sizeScratch();
        GLint maxVertexAttribs = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxVertexAttribs);
        _drawLimits.configure(maxVertexAttribs);
        resizeToWidth(width(), height());
    });
}

// Each count goes to reserve in turn. A negative count is clamped to 0 before its conversion to
// size_t, where it would become huge.
void VLCanvasWebGLRenderingContext::sizeScratch() {
    for (GLenum name : kWebGLListCountNames) {
        GLint count = 0;
        glGetIntegerv(name, &count);
        _scratch.reserve(size_t(std::max(count, 0)));
    }
}

// Only the sizes are stored here; GL storage is left to the kinds that override this.
void VLCanvasWebGLRenderingContext::resizeToWidth(int16_t width, int16_t height) {
    VLCanvasRenderingContext::setWidth(width);
    VLCanvasRenderingContext::setHeight(height);
    setBufferSize(width, height);
}

void VLCanvasWebGLRenderingContext::setBufferSize(int16_t width, int16_t height) {
    _bufferWidth = width;
    _bufferHeight = height;
}

// The storage block must allocate into the view renderbuffer bound just before it.
void VLCanvasWebGLRenderingContext::attachViewStorage(const std::function<void()>& storage) {
    glBindFramebuffer(GL_FRAMEBUFFER, _viewFrameBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _viewRenderBuffer);
    storage();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _viewRenderBuffer);
    // The drawing buffer is what GL made, which may be less than asked.
    GLint bufferWidth = 0;
    GLint bufferHeight = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &bufferWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &bufferHeight);
    // The values are narrowed to int16_t.
    setBufferSize(int16_t(bufferWidth), int16_t(bufferHeight));
    // This must follow setBufferSize because it sizes from _bufferWidth and _bufferHeight. With
    // multisampling it binds the multisample framebuffer, so the depth-stencil buffer and the
    // clear go there; otherwise the view framebuffer stays bound from above.
    resizeAuxiliaryBuffers();
    glViewport(0, 0, bufferWidth, bufferHeight);
    clear();
}

// An unchanged width returns without touching GL. The context is made current first because an
// overriding resizeToWidth may call GL.
void VLCanvasWebGLRenderingContext::setWidth(int16_t width) {
    if (width == this->width())
        return;
    makeCurrent();
    resizeToWidth(width, height());
}

void VLCanvasWebGLRenderingContext::setHeight(int16_t height) {
    if (height == this->height())
        return;
    makeCurrent();
    resizeToWidth(width(), height);
}

// The multisample colour buffer and the depth-stencil buffer take the same sample count, which GL
// requires of attachments to one complete framebuffer. The single depth-stencil renderbuffer is
// attached as both the depth and the stencil attachment.
void VLCanvasWebGLRenderingContext::resizeAuxiliaryBuffers() {
    if (msaaEnabled() && _msaaFrameBuffer && _msaaRenderBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFrameBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaRenderBuffer);
        VLGLRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, msaaSamples(), GL_RGBA8, _bufferWidth,
                                                _bufferHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaRenderBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencilBuffer);
    if (msaaEnabled())
        VLGLRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, msaaSamples(), GL_DEPTH24_STENCIL8,
                                                _bufferWidth, _bufferHeight);
    else
        VLGLRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, _bufferWidth, _bufferHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencilBuffer);
    setNeedsPresenting(true);
}

// Calls kept back are made first, then the script's bindings are put back after internal GL work.
// Binding GL_FRAMEBUFFER sets both draw and read, so a separate read binding is made only on
// version 2 when it differs.
void VLCanvasWebGLRenderingContext::prepare() {
    makeDeferredCalls();
    glBindFramebuffer(GL_FRAMEBUFFER, _boundFrameBuffer);
    if (_version == 2 && _boundReadFrameBuffer != _boundFrameBuffer)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _boundReadFrameBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _boundRenderBuffer);
    for (auto [binding, target] : {std::pair{GL_TEXTURE_BINDING_2D, GL_TEXTURE_2D},
                                   std::pair{GL_TEXTURE_BINDING_CUBE_MAP, GL_TEXTURE_CUBE_MAP}}) {
        GLint texture = 0;
        glGetIntegerv(binding, &texture);
        // A reported name of 0 is not bound again.
        if (texture)
            glBindTexture(target, GLuint(texture));
    }
}

// Saves the script's clear colour, clears colour, depth and stencil of the bound framebuffer to
// transparent black, and restores the colour.
void VLCanvasWebGLRenderingContext::clear() {
    GLfloat color[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(color[0], color[1], color[2], color[3]);
}

// Without multisampling, readFramebuffer stays 0 and the block runs directly. When the read
// binding is the multisample framebuffer, the samples are resolved into the view framebuffer, the
// block reads from there, and the script's draw, read and renderbuffer bindings are restored.
void VLCanvasWebGLRenderingContext::_readFramebufferWithBlock(const std::function<void()>& block) {
    GLint readFramebuffer = 0;
    if (msaaEnabled() && _msaaFrameBuffer)
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    if (readFramebuffer == 0 || GLuint(readFramebuffer) != _msaaFrameBuffer) {
        block();
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFrameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _viewFrameBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _msaaRenderBuffer);
    glResolveMultisampleFramebufferAPPLE();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _viewFrameBuffer);
    block();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _boundFrameBuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _boundReadFrameBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _boundRenderBuffer);
}

// Returns a new object on each call. Only alpha and antialias reflect configuration; the other
// values are fixed.
JSValueRef VLCanvasWebGLRenderingContext::getContextAttributes(JSContextRef ctx) {
    JSObjectRef attributes = JSObjectMake(ctx, nullptr, nullptr);
    setWebGLAttribute(ctx, attributes, "alpha", JSValueMakeBoolean(ctx, !isOpaque()));
    setWebGLAttribute(ctx, attributes, "antialias", JSValueMakeBoolean(ctx, msaaEnabled()));
    setWebGLAttribute(ctx, attributes, "depth", JSValueMakeBoolean(ctx, true));
    setWebGLAttribute(ctx, attributes, "stencil", JSValueMakeBoolean(ctx, true));
    setWebGLAttribute(ctx, attributes, "premultipliedAlpha", JSValueMakeBoolean(ctx, true));
    setWebGLAttribute(ctx, attributes, "preserveDrawingBuffer", JSValueMakeBoolean(ctx, false));
    setWebGLAttribute(ctx, attributes, "failIfMajorPerformanceCaveat", JSValueMakeBoolean(ctx, false));
    setWebGLAttribute(ctx, attributes, "desynchronized", JSValueMakeBoolean(ctx, false));
    setWebGLAttribute(ctx, attributes, "powerPreference", VLJSValueFromUTF8String(ctx, "default"));
    return attributes;
}

// The first error is kept. For example, INVALID_VALUE followed by INVALID_OPERATION leaves
// INVALID_VALUE until getError clears it, and the second is dropped.
void VLCanvasWebGLRenderingContext::recordError(GLenum error) {
    if (_syntheticError == GL_NO_ERROR)
        _syntheticError = error;
}

// The context is made current so glGetError reads this context. A loss is answered once, ahead of
// the recorded error; afterwards, the recorded error and then GL's are answered, and GL's
// CONTEXT_LOST is mapped to the WebGL enumerant.
JSValueRef VLCanvasWebGLRenderingContext::getError(JSContextRef ctx) {
    makeCurrent();
    GLenum error = GL_NO_ERROR;
    if (checkContextLost() && !_lossReported) {
        _lossReported = true;
        error = kVLWebGLContextLost;
    } else if (_syntheticError != GL_NO_ERROR) {
        error = std::exchange(_syntheticError, GL_NO_ERROR);
    } else {
        error = glGetError();
        if (error == GL_CONTEXT_LOST)
            error = kVLWebGLContextLost;
    }
    return JSValueMakeNumber(ctx, error);
}

JSGlobalContextRef VLCanvasWebGLRenderingContext::scriptContext() const {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    return bindingContext ? bindingContext->globalCtx() : nullptr;
}

// An empty value, or one whose global context is gone, is only taken, which clears it without
// unprotecting.
void VLCanvasWebGLRenderingContext::releaseHeld(VLWebGLHeldValue& held) {
    if (JSGlobalContextRef ctx = held ? scriptContext() : nullptr)
        held.release(ctx);
    else
        held.take();
}

// Empties the four active slots, both maps and the four texture slots of each of the 32 units. The
// values stay protected for dropScriptValues.
std::vector<JSValueRef> VLCanvasWebGLRenderingContext::takeScriptValues() {
    std::vector<JSValueRef> values;
    const auto take = [&values](VLWebGLHeldValue& held) {
        if (held)
            values.push_back(held.take());
    };
    for (VLWebGLHeldValue* slot : {&_activeBufferObject, &_activeFramebufferObject,
                                   &_activeRenderbufferObject, &_activeVertexArrayObject})
        take(*slot);
    for (std::map<std::string, VLWebGLHeldValue>* map : {&_extensions, &_retainedBindings}) {
        for (auto& entry : *map)
            take(entry.second);
        map->clear();
    }
    for (VLWebGLTextureUnit& unit : _textureUnits) {
        for (VLWebGLTextureBinding* binding :
             {&unit.texture2D, &unit.cubeMap, &unit.texture3D, &unit.texture2DArray})
            take(binding->jsTexture);
    }
    return values;
}

void VLCanvasWebGLRenderingContext::dropScriptValues(std::vector<JSValueRef> values) {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // With no values or no global context, nothing is unprotected.
    if (values.empty() || !bindingContext || !bindingContext->globalCtx())
        return;
    const auto unprotect = [values = std::move(values)](JSGlobalContextRef ctx) {
        for (JSValueRef value : values)
            JSValueUnprotect(ctx, value);
    };
    if (bindingContext->isCurrentThread()) {
        unprotect(bindingContext->globalCtx());
        return;
    }
    // The posted block holds only a weak reference, so it does not keep the binding context alive;
    // if that context is gone when the block runs, nothing is done.
    VLJSBindingPerformBlockOnThread(bindingContext, [weakBindingContext = std::weak_ptr(bindingContext),
                                                     unprotect = std::move(unprotect)] {
        std::shared_ptr<VLJSBindingContext> bindingContext = weakBindingContext.lock();
        if (JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr)
            unprotect(ctx);
    });
}

// Must run with this context entered, as the destructor arranges. Names still 0 were never
// generated and are skipped.
void VLCanvasWebGLRenderingContext::deleteGLObjects() {
    const auto deleteFramebuffer = [](GLuint name) { glDeleteFramebuffers(1, &name); };
    const auto deleteRenderbuffer = [](GLuint name) { VLGLDeleteRenderbuffers(1, &name); };
    if (_viewFrameBuffer)
        deleteFramebuffer(_viewFrameBuffer);
    if (_viewRenderBuffer)
        deleteRenderbuffer(_viewRenderBuffer);
    if (_msaaFrameBuffer)
        deleteFramebuffer(_msaaFrameBuffer);
    if (_msaaRenderBuffer)
        deleteRenderbuffer(_msaaRenderBuffer);
    if (_depthStencilBuffer)
        deleteRenderbuffer(_depthStencilBuffer);
    // The captureless lambdas convert to plain function pointers, so each table is paired with the
    // GL delete for its kind.
    const std::pair<VLWebGLObjectTable*, void (*)(GLuint)> tables[] = {
        {&_buffers, [](GLuint name) { VLGLDeleteBuffers(1, &name); }},
        {&_programs, [](GLuint name) { glDeleteProgram(name); }},
        {&_shaders, [](GLuint name) { glDeleteShader(name); }},
        {&_framebuffers, deleteFramebuffer},
        {&_renderbuffers, deleteRenderbuffer},
        {&_vertexArrays, [](GLuint name) { glDeleteVertexArrays(1, &name); }},
        {&_queries, [](GLuint name) { glDeleteQueries(1, &name); }},
        {&_samplers, [](GLuint name) { glDeleteSamplers(1, &name); }},
        {&_transformFeedbacks, [](GLuint name) { glDeleteTransformFeedbacks(1, &name); }},
    };
    for (const auto& [table, deleteName] : tables) {
        for (GLuint name : table->names())
            deleteName(name);
    }
    // Collected objects still held are deleted here too.
    _collected.deleteAll();
}
