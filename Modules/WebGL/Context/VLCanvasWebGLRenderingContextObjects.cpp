// The GL objects of a WebGL context: making their wrappers, deleting them once, and what a collected
// wrapper leaves behind.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/WebGL/Objects/VLWebGLNamedObjectJSBinding.h"
#include "Modules/WebGL/Objects/VLWebGLSyncJSBinding.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"

// Creates GL objects together with their script wrappers, deletes them, and cleans up after
// wrappers the collector frees. createNamed generates a GL name, builds a wrapper tied to this
// context and registers it under that name in the kind's VLWebGLObjectTable, so later queries can
// turn names back into script objects. Script-side delete calls only release a matching held
// binding and invalidate the wrapper. The name-based delete methods call GL, drop the table entry
// and repair bindings that used the name. forgetJSObject queues collected names in _collected, and
// the sweep runs later on the binding context's run loop thread through a weak pointer.
JSValueRef
VLCanvasWebGLRenderingContext::scriptObject(JSContextRef ctx,
                                            const std::shared_ptr<VLWebGLObjectJSBindingBase>& wrapper) {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // Without a binding context no script object can be made; callers turn the null into script
    // null.
    if (!bindingContext)
        return nullptr;
    return VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, wrapper);
}

template <typename Wrapper, typename MakeName>
JSValueRef VLCanvasWebGLRenderingContext::createNamed(JSContextRef ctx, VLWebGLObjectTable& table,
                                                      MakeName makeName) {
    makeCurrent();
    // Growth is reported before the name is made, whether or not creation succeeds.
    _collected.reportStorageGrowth(ctx);
    const GLuint name = makeName();
    auto wrapper = std::make_shared<Wrapper>();
    wrapper->initWithRenderingContext(sharedWebGLFromThis(), name);
    // A name of 0 means GL made nothing, so no script object is made and script receives null.
    JSObjectRef object = name ? JSValueToObject(ctx, scriptObject(ctx, wrapper), nullptr) : nullptr;
    if (!object)
        return JSValueMakeNull(ctx);
    // The name is registered only once a script object exists, so a failed creation leaves the
    // table untouched.
    table.add(name, *wrapper);
    return object;
}

GLuint VLCanvasWebGLRenderingContext::objectName(JSContextRef ctx, JSValueRef value) {
    // Null, undefined and other non-objects read as 0, meaning no object.
    if (!VLWebGLIsObjectArgument(ctx, value))
        return 0;
    VLWebGLObjectJSBindingBase* wrapper = ownObject(ctx, value);
    // An object this context does not own reads as kVLWebGLInvalidObjectName, which callers can
    // tell apart from the 0 of null.
    return wrapper ? wrapper->index() : kVLWebGLInvalidObjectName;
}

GLuint VLCanvasWebGLRenderingContext::objectName2(JSContextRef ctx, JSValueRef value) {
    VLWebGLObjectJSBindingBase* wrapper = value ? ownObject(ctx, value) : nullptr;
    // A name counts only if it is positive as an int32_t: 0, and any value with its top bit set,
    // read as 0.
    return wrapper && int32_t(wrapper->index()) > 0 ? wrapper->index() : 0;
}

std::shared_ptr<VLGLTexture> VLCanvasWebGLRenderingContext::ownTexture(JSContextRef ctx, JSValueRef value) {
    VLWebGLTextureJSBinding* wrapper = ownObject<VLWebGLTextureJSBinding>(ctx, value);
    return wrapper ? wrapper->texture() : nullptr;
}

namespace {

// A name of a kind that GL generates, or 0.
template <auto& generate>
GLuint generatedWebGLName() {
    // Starts at 0 so that the name stays 0 if the generator writes nothing.
    GLuint name = 0;
    generate(1, &name);
    return name;
}

} // namespace

JSValueRef VLCanvasWebGLRenderingContext::createBuffer(JSContextRef ctx) {
    return createNamed<VLWebGLBufferJSBinding>(ctx, _buffers, generatedWebGLName<glGenBuffers>);
}

JSValueRef VLCanvasWebGLRenderingContext::createFramebuffer(JSContextRef ctx) {
    return createNamed<VLWebGLFramebufferJSBinding>(ctx, _framebuffers,
                                                    generatedWebGLName<glGenFramebuffers>);
}

JSValueRef VLCanvasWebGLRenderingContext::createRenderbuffer(JSContextRef ctx) {
    return createNamed<VLWebGLRenderbufferJSBinding>(ctx, _renderbuffers,
                                                     generatedWebGLName<glGenRenderbuffers>);
}

JSValueRef VLCanvasWebGLRenderingContext::createProgram(JSContextRef ctx) {
    // glCreateProgram returns its name directly, so a lambda stands in for the generator.
    return createNamed<VLWebGLProgramJSBinding>(ctx, _programs, [] { return glCreateProgram(); });
}

JSValueRef VLCanvasWebGLRenderingContext::createShader(JSContextRef ctx, GLenum type) {
    return createNamed<VLWebGLShaderJSBinding>(ctx, _shaders, [this, type] {
        const GLuint name = glCreateShader(type);
        // A new shader may reuse a deleted one's name, so the compiler drops whatever it kept
        // under that name.
        _shaderCompiler.forget(name);
        return name;
    });
}

JSValueRef VLCanvasWebGLRenderingContext::createVertexArrayOES(JSContextRef ctx) {
    // The OES entry point shares creation with the WebGL 2 one.
    return createVertexArray(ctx);
}

JSValueRef VLCanvasWebGLRenderingContext::createVertexArray(JSContextRef ctx) {
    return createNamed<VLWebGLVertexArrayObjectJSBinding>(ctx, _vertexArrays,
                                                          generatedWebGLName<glGenVertexArrays>);
}

JSValueRef VLCanvasWebGLRenderingContext::createQuery(JSContextRef ctx) {
    return createNamed<VLWebGLQueryJSBinding>(ctx, _queries, generatedWebGLName<glGenQueries>);
}

JSValueRef VLCanvasWebGLRenderingContext::createSampler(JSContextRef ctx) {
    return createNamed<VLWebGLSamplerJSBinding>(ctx, _samplers, generatedWebGLName<glGenSamplers>);
}

JSValueRef VLCanvasWebGLRenderingContext::createTransformFeedback(JSContextRef ctx) {
    return createNamed<VLWebGLTransformFeedbackJSBinding>(ctx, _transformFeedbacks,
                                                          generatedWebGLName<glGenTransformFeedbacks>);
}

JSValueRef VLCanvasWebGLRenderingContext::createTexture(JSContextRef ctx) {
    makeCurrent();
    _collected.reportStorageGrowth(ctx);
    auto wrapper = std::make_shared<VLWebGLTextureJSBinding>();
    // Textures get no name and no table entry here; bindTexture registers them in _textures once
    // binding has given them a name.
    wrapper->initWithRenderingContext(sharedWebGLFromThis());
    JSValueRef object = scriptObject(ctx, wrapper);
    return object ? object : JSValueMakeNull(ctx);
}

JSValueRef VLCanvasWebGLRenderingContext::fenceSync(JSContextRef ctx, GLenum condition, GLbitfield flags) {
    makeCurrent();
    GLsync sync = glFenceSync(condition, flags);
    auto wrapper = std::make_shared<VLWebGLSyncJSBinding>();
    wrapper->initWithRenderingContext(sharedWebGLFromThis(), sync);
    // A null sync from GL gives script null.
    JSValueRef object = sync ? scriptObject(ctx, wrapper) : nullptr;
    return object ? object : JSValueMakeNull(ctx);
}

void VLCanvasWebGLRenderingContext::deleteObject(VLWebGLHeldValue* activeSlot, JSContextRef ctx,
                                                 JSValueRef objectRef) {
    // An object's value is the object itself: the same pointer.
    if (activeSlot && objectRef && activeSlot->value() == objectRef)
        activeSlot->release(ctx);
    // A wrapper is invalidated whether or not it was bound; an object this context does not own is
    // left alone.
    if (VLWebGLObjectJSBindingBase* wrapper = ownObject(ctx, objectRef))
        wrapper->invalidate();
}

void VLCanvasWebGLRenderingContext::deleteBufferObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(&_activeBufferObject, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteFramebufferObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(&_activeFramebufferObject, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteRenderbufferObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(&_activeRenderbufferObject, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteVertexArrayOES(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(&_activeVertexArrayObject, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteVertexArrayObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteVertexArrayOES(ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteShaderObject(JSContextRef ctx, JSValueRef objectRef) {
    // Kinds with no held slot pass nullptr, so only the wrapper is invalidated.
    deleteObject(nullptr, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteTextureObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(nullptr, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteProgramObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(nullptr, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteQueryObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(nullptr, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteSamplerObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(nullptr, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteTransformFeedbackObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(nullptr, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteSyncObject(JSContextRef ctx, JSValueRef objectRef) {
    deleteObject(nullptr, ctx, objectRef);
}

void VLCanvasWebGLRenderingContext::deleteTabled(VLWebGLObjectTable& table, GLuint name,
                                                 void (*deleteName)(GLuint)) {
    // Names not in the table, including 0 and names already deleted, are skipped, so a second
    // delete does nothing.
    if (!table.contains(name))
        return;
    makeCurrent();
    // GL deletes the name before the entry is dropped.
    deleteName(name);
    table.remove(name);
}

void VLCanvasWebGLRenderingContext::deleteBuffer(GLuint name) {
    // GL takes a deleted buffer off the bound vertex array's attributes and element binding.
    deleteTabled(_buffers, name, [](GLuint name) { VLGLDeleteBuffers(1, &name); });
    // The draw limits and vertex state are updated even when the name was not in the table.
    _drawLimits.bufferDidDelete(name);
    vertexStateDidChange();
}

void VLCanvasWebGLRenderingContext::deleteFramebuffer(GLuint name) {
    // The early return limits the binding repair below to names this context made.
    if (!_framebuffers.contains(name))
        return;
    deleteTabled(_framebuffers, name, [](GLuint name) { glDeleteFramebuffers(1, &name); });
    bool rebind = false;
    // Both records are checked. For example, a name bound for both draw and read resets both to
    // the default.
    for (GLuint* bound : {&_boundFrameBuffer, &_boundReadFrameBuffer}) {
        if (*bound == name) {
            *bound = defaultFramebuffer();
            rebind = true;
        }
    }
    if (!rebind)
        return;
    // GL_FRAMEBUFFER sets both targets. In version 2 the read binding is then restored when it
    // differs: if draw 3 is deleted while read 4 stays, both become the default and then read goes
    // back to 4.
    glBindFramebuffer(GL_FRAMEBUFFER, _boundFrameBuffer);
    if (_version == 2 && _boundReadFrameBuffer != _boundFrameBuffer)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _boundReadFrameBuffer);
}

void VLCanvasWebGLRenderingContext::deleteRenderbuffer(GLuint name) {
    if (!_renderbuffers.contains(name))
        return;
    deleteTabled(_renderbuffers, name, [](GLuint name) { VLGLDeleteRenderbuffers(1, &name); });
    // GL would leave no renderbuffer bound after deleting the bound one, so the default
    // renderbuffer is bound again here.
    if (_boundRenderBuffer == name) {
        _boundRenderBuffer = defaultRenderbuffer();
        glBindRenderbuffer(GL_RENDERBUFFER, _boundRenderBuffer);
    }
}

void VLCanvasWebGLRenderingContext::deleteShader(GLuint name) {
    deleteTabled(_shaders, name, [](GLuint name) { glDeleteShader(name); });
    // The compiler forgets the name even when the table had no entry.
    _shaderCompiler.forget(name);
}

void VLCanvasWebGLRenderingContext::deleteProgram(GLuint name) {
    deleteTabled(_programs, name, [](GLuint name) { glDeleteProgram(name); });
}

void VLCanvasWebGLRenderingContext::deleteVertexArray(GLuint name) {
    // Deleting the bound one binds the default vertex array.
    deleteTabled(_vertexArrays, name, [](GLuint name) { glDeleteVertexArrays(1, &name); });
    vertexStateDidChange();
}

void VLCanvasWebGLRenderingContext::deleteQuery(GLuint name) {
    deleteTabled(_queries, name, [](GLuint name) { glDeleteQueries(1, &name); });
}

void VLCanvasWebGLRenderingContext::deleteSampler(GLuint name) {
    deleteTabled(_samplers, name, [](GLuint name) { glDeleteSamplers(1, &name); });
}

void VLCanvasWebGLRenderingContext::deleteTransformFeedback(GLuint name) {
    deleteTabled(_transformFeedbacks, name, [](GLuint name) { glDeleteTransformFeedbacks(1, &name); });
}

void VLCanvasWebGLRenderingContext::deleteTexture(GLuint name) {
    // Only the table entry and every unit slot holding the name are cleared; no GL call here
    // deletes the name.
    _textures.remove(name);
    _unbindDeletedTexture(name);
}

void VLCanvasWebGLRenderingContext::deleteSync(GLsync sync) {
    makeCurrent();
    glDeleteSync(sync);
}

void VLCanvasWebGLRenderingContext::forgetJSObject(const VLWebGLObjectJSBindingBase* wrapper, GLuint index) {
    using Kind = VLWebGLCollectedObjects::Kind;
    // These four kinds queue their freed names in _collected and schedule a sweep whenever their
    // table lets a name go.
    const std::pair<VLWebGLObjectTable*, Kind> freed[] = {{&_buffers, Kind::Buffer},
                                                          {&_renderbuffers, Kind::Renderbuffer},
                                                          {&_framebuffers, Kind::Framebuffer},
                                                          {&_vertexArrays, Kind::VertexArray}};
    // The wrapper is passed along with the index, and each table that answers true adds the name
    // for its own kind.
    for (const auto& [table, kind] : freed) {
        if (table->forget(index, wrapper)) {
            _collected.add(kind, index);
            sweepCollectedObjectsLater();
        }
    }
    // Kinds that hold no storage of the script's stay until the context goes.
    for (VLWebGLObjectTable* table : {&_programs, &_shaders, &_queries, &_samplers, &_transformFeedbacks})
        table->forget(index, wrapper);
}

void VLCanvasWebGLRenderingContext::adoptTexture(const std::shared_ptr<VLGLTexture>& texture) {
    if (!texture)
        return;
    // Another wrapper sharing the name keeps its entry.
    _textures.forgetIfCollected(texture->textureId());
    // The texture itself goes to _collected rather than just its name.
    _collected.add(texture);
    sweepCollectedObjectsLater();
}

void VLCanvasWebGLRenderingContext::sweepCollectedObjectsLater() {
    // sweepLater receives a task that returns whether posting to the run loop thread succeeded;
    // with no binding context or thread it returns false.
    _collected.sweepLater([this] {
        std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
        std::shared_ptr<VLRunLoopThread> thread =
            bindingContext ? VLJSBindingGetThread(bindingContext) : nullptr;
        // The posted task holds only a weak pointer, so a context destroyed before it runs is not
        // touched.
        return thread && thread->post([weakContext = std::weak_ptr(sharedWebGLFromThis())] {
            if (std::shared_ptr<VLCanvasWebGLRenderingContext> context = weakContext.lock())
                context->sweepCollectedObjects();
        });
    });
}

void VLCanvasWebGLRenderingContext::sweepCollectedObjects() {
    _collected.sweep([this] {
        // makeCurrent runs only when the sweep calls this lambda.
        makeCurrent();
        // The sweep receives the current framebuffer, vertex array and transform feedback names,
        // the tracked bindings, the attribute count, and a callback that updates _drawLimits for
        // each buffer it deletes.
        return VLWebGLCollectedObjects::Holders{
            .framebuffers = _framebuffers.names(),
            .vertexArrays = _vertexArrays.names(),
            .transformFeedbacks = _transformFeedbacks.names(),
            .drawFramebuffer = _boundFrameBuffer,
            .readFramebuffer = _boundReadFrameBuffer,
            .renderbuffer = _boundRenderBuffer,
            .maxVertexAttribs = _drawLimits.maxVertexAttribs(),
            .bufferDidDelete = [this](GLuint name) { _drawLimits.bufferDidDelete(name); }};
    });
}

JSValueRef VLCanvasWebGLRenderingContext::isObject(JSContextRef ctx, GLuint name, GLboolean (*is)(GLuint)) {
    makeCurrent();
    // Any result other than GL_FALSE reads as true.
    return JSValueMakeBoolean(ctx, is(name) != GL_FALSE);
}

JSValueRef VLCanvasWebGLRenderingContext::isBuffer(JSContextRef ctx, JSValueRef objectRef) {
    // Null becomes 0, which GL never reports as a buffer.
    return isObject(ctx, objectName(ctx, objectRef), glIsBuffer);
}

JSValueRef VLCanvasWebGLRenderingContext::isFramebuffer(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName(ctx, objectRef), glIsFramebuffer);
}

JSValueRef VLCanvasWebGLRenderingContext::isProgram(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName(ctx, objectRef), glIsProgram);
}

JSValueRef VLCanvasWebGLRenderingContext::isRenderbuffer(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName(ctx, objectRef), glIsRenderbuffer);
}

JSValueRef VLCanvasWebGLRenderingContext::isShader(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName(ctx, objectRef), glIsShader);
}

JSValueRef VLCanvasWebGLRenderingContext::isVertexArrayOES(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName(ctx, objectRef), glIsVertexArray);
}

JSValueRef VLCanvasWebGLRenderingContext::isTexture(JSContextRef ctx, JSValueRef textureRef) {
    std::shared_ptr<VLGLTexture> texture = ownTexture(ctx, textureRef);
    // A texture that was never bound has no name, so it reads as 0 and the answer is false.
    return isObject(ctx, texture ? texture->textureId() : 0, glIsTexture);
}

JSValueRef VLCanvasWebGLRenderingContext::isQuery(JSContextRef ctx, JSValueRef objectRef) {
    // These WebGL 2 kinds use objectName2, so foreign or deleted objects query name 0.
    return isObject(ctx, objectName2(ctx, objectRef), glIsQuery);
}

JSValueRef VLCanvasWebGLRenderingContext::isSampler(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName2(ctx, objectRef), glIsSampler);
}

JSValueRef VLCanvasWebGLRenderingContext::isTransformFeedback(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName2(ctx, objectRef), glIsTransformFeedback);
}

JSValueRef VLCanvasWebGLRenderingContext::isVertexArray(JSContextRef ctx, JSValueRef objectRef) {
    return isObject(ctx, objectName2(ctx, objectRef), glIsVertexArray);
}

JSValueRef VLCanvasWebGLRenderingContext::isSync(JSContextRef ctx, JSValueRef objectRef) {
    makeCurrent();
    GLsync sync = ownSync(ctx, objectRef);
    // A null sync answers false without calling GL.
    return JSValueMakeBoolean(ctx, sync && glIsSync(sync) != GL_FALSE);
}

JSValueRef VLCanvasWebGLRenderingContext::getAttachedShaders(JSContextRef ctx, JSValueRef programRef) {
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    const GLint count =
        _scratch.integer([&](GLint* values) { glGetProgramiv(program, GL_ATTACHED_SHADERS, values); });
    // A negative count, such as from a failed query, is clamped so the vector is empty.
    std::vector<GLuint> names(size_t(std::max(count, 0)));
    GLsizei written = 0;
    // GL is asked only when there is room to write names.
    if (!names.empty())
        glGetAttachedShaders(program, GLsizei(names.size()), &written, names.data());
    std::vector<JSValueRef> objects;
    // The loop is bounded by both the written count and the vector's size.
    for (GLsizei index = 0; index < written && size_t(index) < names.size(); ++index) {
        // Names with no wrapper in _shaders are left out of the array.
        if (JSObjectRef object = _shaders.jsObject(names[size_t(index)]))
            objects.push_back(object);
    }
    // With no attached shaders, or no program, script receives an empty array.
    return JSObjectMakeArray(ctx, objects.size(), objects.data(), nullptr);
}
