// WebGL 1 texture uploads: typed arrays, null, and pictures (canvases, ImageData, canvas images, image
// bitmaps, video frames) into the active unit's texture.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTextureMaxSize.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/Canvas/VLCanvasVideoSource.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Rejects only kJSTypedArrayTypeNone, so any typed array kind counts, including an ArrayBuffer.
bool isWebGLPixelArray(JSContextRef ctx, JSValueRef value) {
    return JSValueGetTypedArrayType(ctx, value, nullptr) != kJSTypedArrayTypeNone;
}

} // namespace

// A null drawable gives null. A video source yields a texture for a new frame on each call. Every
// other drawable gives its current texture.
std::shared_ptr<VLGLTexture>
VLCanvasWebGLRenderingContext::_sourceTexture(const std::shared_ptr<VLCanvasDrawable>& drawable) {
    if (!drawable)
        return nullptr;
    if (auto video = std::dynamic_pointer_cast<VLCanvasVideoSource>(drawable))
        return video->newFrameTexture();
    return drawable->texture();
}

// Makes the context current. Accepts GL_TEXTURE_2D or any target whose bind target is
// GL_TEXTURE_CUBE_MAP; other targets return nullopt without recording an error.
std::optional<VLCanvasWebGLRenderingContext::UploadTarget>
VLCanvasWebGLRenderingContext::_preTexImage2D(GLenum target) {
    makeCurrent();
    if (target != GL_TEXTURE_2D && _textureBindTargetForTarget(target) != GL_TEXTURE_CUBE_MAP)
        return std::nullopt;
    UploadTarget upload;
    upload.bindTarget = _textureBindTargetForTarget(target);
    upload.texture = _activedTexture(target);
    // OpenGL ES would fill its default texture; WebGL has none to fill.
    if (!upload.texture) {
        recordError(GL_INVALID_OPERATION);
        return std::nullopt;
    }
    // oldName stays 0 for a texture with no storage yet. _sufTexImage2D compares it with the name
    // after the upload to notice a new or changed GL name.
    upload.oldName = upload.texture->textureStorage() ? upload.texture->textureId() : 0;
    return upload;
}

// Runs after an upload that may have changed the texture's GL name, for instance through
// createWithTexture. A changed nonzero name is retagged. A name that is new and nonzero also has
// the texture rebound and its script wrapper registered in _textures.
void VLCanvasWebGLRenderingContext::_sufTexImage2D(const UploadTarget& upload) {
    const GLuint name = upload.texture->textureId();
    if (upload.oldName != 0 && name != upload.oldName)
        retagTexture(upload.oldName, name);
    if (name != 0 && name != upload.oldName) {
        upload.texture->bindToTarget(upload.bindTarget);
        // A texture named only now has no entry yet.
        VLWebGLTextureBinding* slot = textureSlot(_textureUnits[_activeTexture], upload.bindTarget);
        // Registration happens only when the active unit's slot still holds this same texture and
        // has a script object to look up.
        if (slot && slot->texture == upload.texture && slot->jsTexture) {
            if (auto* wrapper = ownObject<VLWebGLTextureJSBinding>(scriptContext(), slot->jsTexture.value()))
                _textures.add(name, *wrapper);
        }
    }
}

// Each of x, y, width and height must lie in [0, max texture size]. With a maximum of 4096, a
// width of 5000 records one GL_INVALID_VALUE and returns false at the first failing value.
bool VLCanvasWebGLRenderingContext::rectangleFits(GLint x, GLint y, GLsizei width, GLsizei height) {
    const GLint largest = VLGLTextureGetMaxSize();
    for (GLint value : {x, y, width, height}) {
        if (value < 0 || value > largest) {
            recordError(GL_INVALID_VALUE);
            return false;
        }
    }
    return true;
}

// The source's GL texture can be shared only when no per-pixel work is needed. That means no Y
// flip, premultiplied alpha, level 0 of a 2D target, a matching or unspecified (negative) size, a
// static source and the same GL context.
bool VLCanvasWebGLRenderingContext::sharesSource(GLenum target, GLint level, GLsizei width, GLsizei height,
                                                 VLGLTexture& source) {
    return _unpackFlipY == 0 && _premultiplyAlpha != 0 && !source.ignoresUnpackParameters() &&
           target == GL_TEXTURE_2D && level == 0 &&
           (width < 0 || (width == source.width() && height == source.height())) && !source.isDynamic() &&
           source.glContext() == glContext();
}

// A negative or oversized width or height returns an empty vector, not nullopt, so callers upload
// with null data. Nullopt comes only from an allocation failure, which records GL_OUT_OF_MEMORY.
std::optional<std::vector<uint8_t>>
VLCanvasWebGLRenderingContext::_pixelsOfSourceTexture(VLGLTexture& source, GLsizei width, GLsizei height) {
    std::vector<uint8_t> pixels;
    // GL refuses such a size without pixels.
    const int32_t largest = VLGLTextureGetMaxSize();
    if (width < 0 || height < 0 || width > largest || height > largest)
        return pixels;
    try {
        pixels.assign(size_t(width) * size_t(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        recordError(GL_OUT_OF_MEMORY);
        return std::nullopt;
    }
    const size_t sourceWidth = size_t(std::max(source.width(), 0));
    const size_t sourceHeight = size_t(std::max(source.height(), 0));
    // Only RGBA sources are read. Any other format gives empty data, so no rows are copied and the
    // result stays all zeros.
    const VLData sourcePixels = source.format() == GL_RGBA ? source.pixels() : VLData();
    const size_t rows =
        std::min({size_t(height), sourceHeight, sourcePixels.size() / std::max<size_t>(sourceWidth * 4, 1)});
    // A copy of width 8 from a 6-wide source copies 24 bytes per row; the last 2 pixels of each
    // row stay zero.
    const size_t rowBytes = std::min(size_t(width), sourceWidth) * 4;
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(pixels.data() + row * size_t(width) * 4, sourcePixels.data() + row * sourceWidth * 4,
                    rowBytes);
    const bool ignoresUnpack = source.ignoresUnpackParameters();
    if (_unpackFlipY != 0 && !ignoresUnpack)
        VLGLTextureFlipPixelsY(pixels.data(), size_t(width) * 4, size_t(height));
    // A source that ignores the unpack settings reports its own alpha state; otherwise the
    // script's premultiply flag decides. The copy is un-premultiplied in place when the result
    // must not be premultiplied.
    const bool premultiplied = ignoresUnpack ? source.premultipliedForWebGL() : _premultiplyAlpha != 0;
    if (!premultiplied)
        VLGLTextureUnPremultiplyPixels(pixels.data(), pixels.size(), GL_RGBA, pixels.data());
    return pixels;
}

// Does nothing without a source or with a zero internal format, format or type. Shares the source
// texture when possible. Otherwise it copies the source's pixels and uploads them as RGBA unsigned
// bytes whatever format and type the script gave.
void VLCanvasWebGLRenderingContext::_midTexImage2dWithArgc9(GLenum target, GLint level, GLint internalformat,
                                                            GLsizei width, GLsizei height, GLenum format,
                                                            GLenum type, const UploadTarget& upload,
                                                            const std::shared_ptr<VLGLTexture>& source) {
    if (!source || internalformat == 0 || format == 0 || type == 0)
        return;
    if (sharesSource(target, level, width, height, *source)) {
        upload.texture->createWithTexture(*source);
        source->maybeReleaseStorage();
        return;
    }
    std::optional<std::vector<uint8_t>> pixels = _pixelsOfSourceTexture(*source, width, height);
    if (!pixels)
        return;
    _bindTargetTexture(upload.texture, target, upload.bindTarget, level != 0);
    // Only WebGL 2 keeps a sized internal format, and only GL_SRGB8_ALPHA8 or GL_RGBA8; anything
    // else is uploaded as GL_RGBA.
    const bool sized = _version == 2 && (internalformat == GL_SRGB8_ALPHA8 || internalformat == GL_RGBA8);
    // Flipping and alpha were already applied to the copy, so the upload runs under the default
    // pixel store.
    VLGLWithDefaultPixelStore([&] {
        VLGLTexImage2D(target, level, sized ? internalformat : GL_RGBA, width, height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, pixels->empty() ? nullptr : pixels->data());
    });
    source->maybeReleaseStorage();
}

// The size comes from the source itself. Unlike the 9-argument helper, this one finishes with
// _sufTexImage2D, so its callers don't.
void VLCanvasWebGLRenderingContext::_sufTexImage2dWithArgc6(GLenum target, GLint level, GLint internalformat,
                                                            GLenum format, GLenum type,
                                                            const UploadTarget& upload,
                                                            const std::shared_ptr<VLGLTexture>& source) {
    // The picture's own format and type are uploaded; the script's must still be given.
    if (!source || internalformat == 0 || format == 0 || type == 0)
        return;
    // Passing -1 for both sizes makes the size test in sharesSource pass for any source size.
    if (sharesSource(target, level, -1, -1, *source)) {
        upload.texture->createWithTexture(*source);
    } else {
        const GLsizei width = source->width();
        const GLsizei height = source->height();
        std::optional<std::vector<uint8_t>> pixels = _pixelsOfSourceTexture(*source, width, height);
        if (!pixels)
            return;
        _bindTargetTexture(upload.texture, target, upload.bindTarget, level != 0);
        VLGLWithDefaultPixelStore([&] {
            VLGLTexImage2D(target, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           pixels->empty() ? nullptr : pixels->data());
        });
    }
    source->maybeReleaseStorage();
    _sufTexImage2D(upload);
}

// Dispatch order is: a given texture, then absent or null data, then an object that is either a
// drawable or a typed array. _sufTexImage2D runs whenever the target and rectangle checks passed,
// even if nothing was uploaded.
void VLCanvasWebGLRenderingContext::texImage2DWithArgc9(JSContextRef ctx, GLenum target, GLint level,
                                                        GLint internalformat, GLsizei width, GLsizei height,
                                                        GLint border, GLenum format, GLenum type,
                                                        JSValueRef drawableRef,
                                                        const std::shared_ptr<VLGLTexture>& texture) {
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    if (!upload || !rectangleFits(0, 0, width, height))
        return;
    // Converts and checks the script's pixels through _uploadPixels. If they are unusable, nothing
    // is bound or uploaded.
    const auto uploadArray = [&](JSValueRef data, bool keepPixels) {
        std::optional<Pixels> pixels = _uploadPixels(ctx, data, width, height, format, type, "texImage2D");
        if (!pixels)
            return;
        _bindTargetTexture(upload->texture, target, upload->bindTarget, keepPixels);
        // The format stands for the internal format, as WebGL 1 makes them equal.
        VLGLTexImage2D(target, level, GLint(format), width, height, 0, format, type, pixels->bytes);
    };
    if (texture) {
        _midTexImage2dWithArgc9(target, level, internalformat, width, height, format, type, *upload, texture);
    } else if (!drawableRef || JSValueIsNull(ctx, drawableRef)) {
        uploadArray(drawableRef, false);
    } else if (JSValueIsObject(ctx, drawableRef)) {
        if (std::shared_ptr<VLCanvasDrawable> drawable = fetchDrawable(drawableRef)) {
            _midTexImage2dWithArgc9(target, level, internalformat, width, height, format, type, *upload,
                                    _sourceTexture(drawable));
        } else if (!isWebGLPixelArray(ctx, drawableRef)) {
            consoleError(VLStringWithFormat("`WebGLRenderingContext.texImage2D` image is not an "
                                            "ArrayBufferView, Image, ImageData or Canvas element"));
        } else if (border == 0) {
            uploadArray(drawableRef, level != 0);
        }
    }
    _sufTexImage2D(*upload);
}

// A given texture goes straight to the 6-argument helper. Otherwise a video upload is tried first;
// its callback binds the target texture and hands back its GL name.
void VLCanvasWebGLRenderingContext::texImage2DWithArgc6(JSContextRef ctx, GLenum target, GLint level,
                                                        GLint internalformat, GLenum format, GLenum type,
                                                        JSValueRef drawableRef,
                                                        const std::shared_ptr<VLGLTexture>& texture) {
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    if (!upload)
        return;
    if (texture) {
        _sufTexImage2dWithArgc6(target, level, internalformat, format, type, *upload, texture);
        return;
    }
    // The 6-argument form has no width or height, so -1 is passed for both.
    const int video =
        _uploadVideo(drawableRef, target, level, internalformat, -1, -1, format, type, false, 0, 0, [&] {
            _bindTargetTexture(upload->texture, target, upload->bindTarget, level != 0);
            return upload->texture->textureId();
        });
    // A result of 1 means the video path did the upload. Any other result falls through to the
    // drawable lookup.
    if (video == 1) {
        _sufTexImage2D(*upload);
        return;
    }
    // Without a context or a value there is no drawable, which leads to the console error below.
    std::shared_ptr<VLCanvasDrawable> drawable = ctx && drawableRef ? fetchDrawable(drawableRef) : nullptr;
    if (!drawable) {
        consoleError(VLStringWithFormat(
            "`WebGLRenderingContext.texImage2D` image is not an Image, ImageData or Canvas element"));
        return;
    }
    _sufTexImage2dWithArgc6(target, level, internalformat, format, type, *upload, _sourceTexture(drawable));
}

// Only the offsets are range-checked, with a zero size. The width and height come from the source
// after a possible video upload.
void VLCanvasWebGLRenderingContext::texSubImage2DWithArgc7(JSContextRef ctx, GLenum target, GLint level,
                                                           GLint xoffset, GLint yoffset, GLenum format,
                                                           GLenum type, JSValueRef drawableRef,
                                                           const std::shared_ptr<VLGLTexture>& texture) {
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    if (!upload || !rectangleFits(xoffset, yoffset, 0, 0))
        return;
    std::shared_ptr<VLGLTexture> source = texture;
    if (!source) {
        const int video =
            _uploadVideo(drawableRef, target, level, 0, -1, -1, format, type, true, xoffset, yoffset, [&] {
                _bindTargetTexture(upload->texture, target, upload->bindTarget, true);
                return upload->texture->textureId();
            });
        // When the video path uploads, this returns before _sufTexImage2D.
        if (video == 1)
            return;
        source = _sourceTexture(ctx && drawableRef ? fetchDrawable(drawableRef) : nullptr);
    }
    if (!source)
        return;
    const GLsizei width = source->width();
    const GLsizei height = source->height();
    std::optional<std::vector<uint8_t>> pixels = _pixelsOfSourceTexture(*source, width, height);
    // An empty copy means the source's size was negative or above the maximum, so there is nothing
    // to upload.
    if (!pixels || pixels->empty())
        return;
    _bindTargetTexture(upload->texture, target, upload->bindTarget, true);
    VLGLWithDefaultPixelStore([&] {
        glTexSubImage2D(target, level, xoffset, yoffset, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels->data());
    });
    source->maybeReleaseStorage();
    _sufTexImage2D(*upload);
}

// Any value that is not absent, null or an object is rejected before the context is made current
// or any target is checked.
void VLCanvasWebGLRenderingContext::texSubImage2DWithArgc9(JSContextRef ctx, GLenum target, GLint level,
                                                           GLint xoffset, GLint yoffset, GLsizei width,
                                                           GLsizei height, GLenum format, GLenum type,
                                                           JSValueRef dataRef) {
    // Pixels, null or nothing; a number or a string uploads nothing.
    if (dataRef && !JSValueIsNull(ctx, dataRef) && !JSValueIsObject(ctx, dataRef))
        return;
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    if (!upload || !rectangleFits(xoffset, yoffset, width, height))
        return;
    std::optional<Pixels> pixels = _uploadPixels(ctx, dataRef, width, height, format, type, "texSubImage2D");
    if (!pixels)
        return;
    _bindTargetTexture(upload->texture, target, upload->bindTarget, true);
    // The script's own format and type are passed to GL together with the bytes _uploadPixels
    // produced.
    glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels->bytes);
    _sufTexImage2D(*upload);
}
