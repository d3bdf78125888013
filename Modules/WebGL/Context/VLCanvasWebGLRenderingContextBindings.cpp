// What a WebGL context has bound: buffers, framebuffers, renderbuffers, vertex arrays and the textures
// of its units, each kept from the collector while bound.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"

namespace {

// Binds buffers, framebuffers, renderbuffers, vertex arrays and textures for a WebGL context, and
// holds the script object of each binding while it stays bound. Texture bindings are tracked per
// unit in _textureUnits, indexed by _activeTexture. textureSlot picks the record for a bind
// target, or null for targets this context version lacks. Framebuffer and renderbuffer bindings
// are mirrored in _boundFrameBuffer, _boundReadFrameBuffer and _boundRenderBuffer. Null or deleted
// objects fall back to defaultFramebuffer and defaultRenderbuffer. kNoWebGLTexture gives
// bindTexture an empty shared pointer to refer to when no wrapper is found.
const std::shared_ptr<VLGLTexture> kNoWebGLTexture;

} // namespace

void VLCanvasWebGLRenderingContext::bindBuffer(JSContextRef ctx, GLenum target, JSValueRef bufferRef) {
    makeCurrent();
    // The OpenGL ES 2 targets only: other buffers would catch what the engine reads and writes itself.
    if (_version == 1 && target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER) {
        // For example, a version 1 context binding GL_PIXEL_PACK_BUFFER is refused here, while
        // version 2 passes every target on to GL.
        recordError(GL_INVALID_ENUM);
        return;
    }
    if (VLWebGLIsObjectArgument(ctx, bufferRef)) {
        // OpenGL ES makes a buffer of any name first bound: one that names nothing here is refused as
        // GL would refuse it without that.
        const GLuint name = objectName(ctx, bufferRef);
        if (name == kVLWebGLInvalidObjectName) {
            recordError(GL_INVALID_OPERATION);
            return;
        }
        // The object is held before binding so it stays alive while bound. All targets share the
        // one slot, _activeBufferObject.
        _activeBufferObject.hold(ctx, bufferRef);
        // Pixel pack and unpack buffers redirect pixel reads and uploads, so the GL context is
        // flagged through setPixelStoreMayDiffer.
        if (target == GL_PIXEL_PACK_BUFFER || target == GL_PIXEL_UNPACK_BUFFER)
            glContext()->setPixelStoreMayDiffer(true);
        glBindBuffer(target, name);
    } else {
        // Any non-object argument, such as null or undefined, unbinds the target and drops the
        // held object.
        glBindBuffer(target, 0);
        _activeBufferObject.release(ctx);
    }
    // The element array binding is part of vertex array state, so draw checks are told it changed.
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        vertexStateDidChange();
}

void VLCanvasWebGLRenderingContext::bindRenderbuffer(JSContextRef ctx, GLuint renderbuffer, GLenum target,
                                                     JSValueRef renderbufferRef, bool useRef) {
    makeCurrent();
    // When useRef is false, the raw name in renderbuffer is used and renderbufferRef is ignored;
    // bindFramebuffer relies on this to return to the default.
    const bool given = VLWebGLIsObjectArgument(ctx, renderbufferRef);
    GLuint name = renderbuffer;
    if (useRef && given) {
        _activeRenderbufferObject.hold(ctx, renderbufferRef);
        name = objectName(ctx, renderbufferRef);
    }
    // A deleted renderbuffer reads 0, which is no renderbuffer at all: it binds like null.
    if ((!useRef || given) && name != kVLWebGLInvalidObjectName && name != 0) {
        glBindRenderbuffer(target, name);
        _boundRenderBuffer = name;
    } else {
        _boundRenderBuffer = defaultRenderbuffer();
        glBindRenderbuffer(target, _boundRenderBuffer);
    }
}

void VLCanvasWebGLRenderingContext::bindFramebuffer(JSContextRef ctx, GLuint framebuffer, GLenum target,
                                                    JSValueRef framebufferRef, bool useRef) {
    makeCurrent();
    const bool given = VLWebGLIsObjectArgument(ctx, framebufferRef);
    GLuint name = framebuffer;
    if (useRef && given) {
        _activeFramebufferObject.hold(ctx, framebufferRef);
        name = objectName(ctx, framebufferRef);
    }
    // Framebuffer 0 draws nowhere in a surfaceless context: a deleted one binds like null.
    if ((useRef && !given) || name == kVLWebGLInvalidObjectName || name == 0) {
        name = defaultFramebuffer();
        // Whenever the default framebuffer is chosen, the renderbuffer binding is reset to the
        // default as well.
        bindRenderbuffer(ctx, kVLWebGLInvalidObjectName, GL_RENDERBUFFER, nullptr, false);
    }
    glBindFramebuffer(target, name);
    // GL_FRAMEBUFFER updates both records, GL_DRAW_FRAMEBUFFER updates only _boundFrameBuffer, and
    // GL_READ_FRAMEBUFFER updates only _boundReadFrameBuffer.
    if (target != GL_DRAW_FRAMEBUFFER)
        _boundReadFrameBuffer = name;
    if (target != GL_READ_FRAMEBUFFER)
        _boundFrameBuffer = name;
}

VLWebGLTextureBinding* VLCanvasWebGLRenderingContext::textureSlot(VLWebGLTextureUnit& unit,
                                                                  GLenum bindTarget) {
    switch (bindTarget) {
    case GL_TEXTURE_2D:
        return &unit.texture2D;
    case GL_TEXTURE_CUBE_MAP:
        return &unit.cubeMap;
    case GL_TEXTURE_3D:
        // The 3D and 2D array targets exist only in version 2; the null returned otherwise makes
        // callers skip the binding.
        return _version == 2 ? &unit.texture3D : nullptr;
    case GL_TEXTURE_2D_ARRAY:
        return _version == 2 ? &unit.texture2DArray : nullptr;
    default:
        return nullptr;
    }
}

void VLCanvasWebGLRenderingContext::retagTexture(GLuint oldName, GLuint newName) {
    // Moves the _textures entry when a texture's GL name changes. An old name of 0 has no entry to
    // move, and an unchanged name needs nothing.
    if (oldName != 0 && oldName != newName)
        _textures.rename(oldName, newName);
}

void VLCanvasWebGLRenderingContext::bindTexture(JSContextRef ctx, GLenum target, JSValueRef textureRef) {
    makeCurrent();
    VLWebGLTextureBinding* slot = textureSlot(_textureUnits[_activeTexture], target);
    // Unknown targets, and targets the version lacks, are ignored without recording an error.
    if (!slot)
        return;
    VLWebGLTextureJSBinding* wrapper =
        recentObject<VLWebGLTextureJSBinding>(ctx, textureRef, _recentTextures);
    const std::shared_ptr<VLGLTexture>& texture = wrapper ? wrapper->texture() : kNoWebGLTexture;
    if (!texture) {
        slot->jsTexture.release(ctx);
        slot->texture = nullptr;
        glBindTexture(target, 0);
        return;
    }
    // A fresh texture gets its name here, so that GL binds it rather than keeping the previous one.
    const GLuint oldName = texture->textureStorage() ? texture->textureId() : 0;
    texture->ensureMutableKeepPixels(true, target);
    texture->bindToTarget(target);
    slot->jsTexture.hold(ctx, textureRef);
    slot->texture = texture;
    // A texture that is still unnamed stays in the slot but is not registered. Registering maps
    // its name to the wrapper for later lookups such as attachment queries.
    if (const GLuint name = texture->textureId()) {
        retagTexture(oldName, name);
        _textures.add(name, *wrapper);
    }
}

void VLCanvasWebGLRenderingContext::bindVertexArrayOES(JSContextRef ctx, JSValueRef objectRef) {
    makeCurrent();
    if (VLWebGLIsObjectArgument(ctx, objectRef)) {
        _activeVertexArrayObject.hold(ctx, objectRef);
        // objectName may return kVLWebGLInvalidObjectName for a foreign or deleted object, and
        // that value goes to GL unchanged.
        glBindVertexArray(objectName(ctx, objectRef));
    } else {
        glBindVertexArray(0);
        _activeVertexArrayObject.release(ctx);
    }
    vertexStateDidChange();
}

void VLCanvasWebGLRenderingContext::bindVertexArray(JSContextRef ctx, JSValueRef objectRef) {
    makeCurrent();
    // objectName2 returns 0 for null, foreign or deleted objects, so these bind the default vertex
    // array and nothing is held.
    const GLuint name = objectName2(ctx, objectRef);
    _activeVertexArrayObject.hold(ctx, name != 0 ? objectRef : nullptr);
    glBindVertexArray(name);
    vertexStateDidChange();
}

void VLCanvasWebGLRenderingContext::_retainBinding(const std::string& key, JSValueRef objectRef,
                                                   JSContextRef ctx) {
    // Keeps script objects alive by string key. A non-object value drops the key.
    const bool object = objectRef && JSValueIsObject(ctx, objectRef);
    auto held = _retainedBindings.find(key);
    // Worked cases: null for an unknown key does nothing; null for a held key releases it and
    // erases the entry; an object creates or replaces the held value.
    if (held == _retainedBindings.end()) {
        if (!object)
            return;
        held = _retainedBindings.emplace(key, VLWebGLHeldValue()).first;
    }
    held->second.hold(ctx, object ? objectRef : nullptr);
    if (!object)
        _retainedBindings.erase(held);
}

void VLCanvasWebGLRenderingContext::activeTexture(GLenum texture) {
    // Units outside the range are ignored without an error; GL_TEXTURE0 + kTextureUnitCount is the
    // first unit refused.
    if (texture < GL_TEXTURE0 || texture >= GL_TEXTURE0 + kTextureUnitCount)
        return;
    makeCurrent();
    // _activeTexture is the zero-based index into _textureUnits.
    _activeTexture = texture - GL_TEXTURE0;
    glActiveTexture(texture);
}

GLenum VLCanvasWebGLRenderingContext::_textureBindTargetForTarget(GLenum target) {
    // The six cube faces are consecutive GL enums, so this range test catches each of them. For
    // example, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y maps to GL_TEXTURE_CUBE_MAP.
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return GL_TEXTURE_CUBE_MAP;
    return target;
}

std::shared_ptr<VLGLTexture> VLCanvasWebGLRenderingContext::_activedTexture(GLenum target) {
    makeCurrent();
    // Face targets are mapped first so that every cube face reads the cube map slot. The result is
    // null when the slot is empty or the target is unsupported.
    VLWebGLTextureBinding* slot =
        textureSlot(_textureUnits[_activeTexture], _textureBindTargetForTarget(target));
    return slot ? slot->texture : nullptr;
}

void VLCanvasWebGLRenderingContext::_restoreActiveTextureBinding(GLenum target) {
    // Puts GL's binding on the active unit back to the slot's texture after another texture was
    // bound there, or binds 0 if the slot is empty or its texture has no name.
    VLWebGLTextureBinding* slot = textureSlot(_textureUnits[_activeTexture], target);
    if (slot && slot->texture && slot->texture->textureId())
        slot->texture->bindToTarget(target);
    else
        glBindTexture(target, 0);
}

void VLCanvasWebGLRenderingContext::_bindTargetTexture(const std::shared_ptr<VLGLTexture>& texture,
                                                       GLenum target, GLenum bindTarget, bool keepPixels) {
    // As in bindTexture, the name is captured before ensureMutableKeepPixels so that a renamed
    // texture's table entry can follow it.
    const GLuint oldName = texture->textureStorage() ? texture->textureId() : 0;
    texture->ensureMutableKeepPixels(keepPixels, target);
    texture->bindToTarget(bindTarget);
    retagTexture(oldName, texture->textureId());
}

void VLCanvasWebGLRenderingContext::_unbindDeletedTexture(GLuint name) {
    // Slots never match name 0, so there is nothing to search for.
    if (name == 0)
        return;
    // The targets are ordered like slots below, so targets[index] is the bind target of
    // slots[index].
    constexpr GLenum targets[] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D, GL_TEXTURE_2D_ARRAY};
    GLint savedUnit = -1;
    for (size_t unit = 0; unit < kTextureUnitCount; ++unit) {
        VLWebGLTextureUnit& record = _textureUnits[unit];
        VLWebGLTextureBinding* slots[] = {&record.texture2D, &record.cubeMap, &record.texture3D,
                                          &record.texture2DArray};
        for (size_t index = 0; index < std::size(slots); ++index) {
            VLWebGLTextureBinding& slot = *slots[index];
            if (!slot.texture || slot.texture->textureId() != name)
                continue;
            // The active unit is saved once, at the first match, and restored after the loop only
            // if some slot was cleared.
            if (savedUnit < 0) {
                makeCurrent();
                glGetIntegerv(GL_ACTIVE_TEXTURE, &savedUnit);
            }
            // glBindTexture acts on the active unit, so each matching unit is made active first.
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(targets[index], 0);
            releaseHeld(slot.jsTexture);
            slot.texture = nullptr;
        }
    }
    if (savedUnit >= 0)
        glActiveTexture(GLenum(savedUnit));
}
