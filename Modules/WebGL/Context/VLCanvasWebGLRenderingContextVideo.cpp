// Video frames into WebGL textures: copied from the frame's surface where the format allows, else left
// to the picture path through a frame texture.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/Canvas/GL/VLGLSurfaceTexture.h"
#include "Modules/Canvas/VLCanvasVideoSource.h"

namespace {

// Whether a sub-image of the format and type can be copied from a frame.
bool webGLVideoSubImageCopies(GLenum format, GLenum type, bool version2) {
    // A sub-image's texture format is not known here, so any unsized format that the frame copies
    // to with this format and type will do, tested as version 1.
    for (GLint internalFormat : {GL_RGBA, GL_RGB, GL_LUMINANCE_ALPHA, GL_LUMINANCE, GL_ALPHA}) {
        if (VLGLSurfaceTextureCanCopyTo(internalFormat, format, type, false))
            return true;
    }
    // Version 2 also takes byte, float and half-float channels in RGB, RGBA, RG or RED.
    return version2 && (type == GL_UNSIGNED_BYTE || type == GL_FLOAT || type == GL_HALF_FLOAT) &&
           (format == GL_RGB || format == GL_RGBA || format == GL_RG || format == GL_RED);
}

GLint webGLUnpackValue(GLenum pname) {
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

} // namespace

void VLCanvasWebGLRenderingContext::_noVideoError() {
    // A negative level makes GL record GL_INVALID_VALUE and define nothing.
    glTexImage2D(GL_TEXTURE_2D, -1, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// Answers 0 for a value that is no video source, 1 once the call is done here (copied or ended),
// and 2 when the frame cannot be copied.
int VLCanvasWebGLRenderingContext::_uploadVideo(JSValueRef value, GLenum target, GLint level,
                                                GLint internalformat, GLsizei width, GLsizei height,
                                                GLenum format, GLenum type, bool sub, GLint xoffset,
                                                GLint yoffset, const std::function<GLuint()>& prepare) {
    JSGlobalContextRef ctx = scriptContext();
    if (!ctx || !value || !JSValueIsObject(ctx, value))
        return 0;
    auto video = std::dynamic_pointer_cast<VLCanvasVideoSource>(fetchDrawable(value));
    if (!video)
        return 0;
    if (!video->hasVideoSize()) {
        _noVideoError();
        return 1;
    }
    const bool version2 = _version == 2;
    bool copies = sub ? webGLVideoSubImageCopies(format, type, version2)
                      : VLGLSurfaceTextureCanCopyTo(internalformat, format, type, version2);
    // A non-negative width marks a call that names its size. In version 2, any skip of pixels or
    // rows then rules the copy out.
    if (width >= 0 && version2)
        copies = copies && webGLUnpackValue(GL_UNPACK_SKIP_PIXELS) == 0 &&
                 webGLUnpackValue(GL_UNPACK_SKIP_ROWS) == 0;
    if (!copies)
        return 2;
    std::shared_ptr<VLGLSurfaceTexture> frame = video->frameSurfaceTexture();
    if (!frame)
        return 1;
    // For example, a 640 by 480 call for a 1280 by 720 frame answers 2.
    if (width >= 0 && (GLsizei(frame->width()) != width || GLsizei(frame->height()) != height))
        return 2;
    // prepare runs only after every check has passed, and a name of 0 leaves nothing to copy into.
    const GLuint name = prepare();
    if (name == 0)
        return 1;
    const bool flipY = uint8_t(_unpackFlipY) != 0;
    const bool premultiply = uint8_t(_premultiplyAlpha) != 0;
    if (sub)
        frame->copyToSubTexture(name, target, level, xoffset, yoffset, flipY, premultiply);
    else
        frame->copyToTexture(name, target, level, internalformat, type, flipY, premultiply);
    return 1;
}
