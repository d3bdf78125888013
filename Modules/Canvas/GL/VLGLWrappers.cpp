/*
 * Wraps the GL calls that allocate and delete GPU memory so the memory tracker of the current
 * context's share group learns how many bytes each texture image, buffer and renderbuffer takes.
 * Each wrapper makes the GL call first. A helper then asks GL which object is bound to the target,
 * so the bytes land on the object the call just changed; these GL calls don't alter that binding.
 * Texture images are keyed by level and cube face, storage calls replace a texture's whole image
 * map, mipmap generation adds a chain, and the delete wrappers make the tracker forget names. With
 * no tracker, the helpers return before any binding query.
 */
#include "Modules/Canvas/GL/VLGLWrappers.h"

#include "Modules/Canvas/GL/VLGLImageBytes.h"
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"

#include <algorithm>
#include <type_traits>

// Names are passed to the tracker without conversion, so GLuint must be exactly 32 bits.
static_assert(std::is_same_v<GLuint, uint32_t>, "the tracker takes GL names as they are");

namespace {

// A name of 0 means there is no tracked texture. Face is 0 for targets that aren't cube faces and
// 0 to 5 for a cube face.
struct BoundTexture {
    GLuint name = 0;
    uint32_t face = 0;
};

// glGetIntegerv fills a signed integer, which is cast back to the unsigned name.
GLuint boundName(GLenum binding) {
    GLint name = 0;
    glGetIntegerv(binding, &name);
    return GLuint(name);
}

// The texture bound to the target, with the cube face the target names; none for targets the tracker
// does not follow.
BoundTexture boundTexture(GLenum target) {
    switch (target) {
    case GL_TEXTURE_2D:
        return {boundName(GL_TEXTURE_BINDING_2D), 0};
    case GL_TEXTURE_3D:
        return {boundName(GL_TEXTURE_BINDING_3D), 0};
    case GL_TEXTURE_2D_ARRAY:
        return {boundName(GL_TEXTURE_BINDING_2D_ARRAY), 0};
    case GL_TEXTURE_CUBE_MAP:
        // The cube map target itself maps to face 0.
        return {boundName(GL_TEXTURE_BINDING_CUBE_MAP), 0};
    default:
        // GL defines the six face enums consecutively, so the offset from POSITIVE_X is the face:
        // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, three after POSITIVE_X, gives face 3.
        if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
            return {boundName(GL_TEXTURE_BINDING_CUBE_MAP), target - GL_TEXTURE_CUBE_MAP_POSITIVE_X};
        // Other targets give name 0, which every caller treats as nothing to record.
        return {};
    }
}

// The binding query of a buffer target the tracker follows, or 0.
GLenum bufferBinding(GLenum target) {
    // Returns 0 for targets that aren't followed, which VLGLBufferData reads as nothing to record.
    switch (target) {
    case GL_ARRAY_BUFFER:
        return GL_ARRAY_BUFFER_BINDING;
    case GL_ELEMENT_ARRAY_BUFFER:
        return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_PIXEL_PACK_BUFFER:
        return GL_PIXEL_PACK_BUFFER_BINDING;
    case GL_PIXEL_UNPACK_BUFFER:
        return GL_PIXEL_UNPACK_BUFFER_BINDING;
    case GL_UNIFORM_BUFFER:
        return GL_UNIFORM_BUFFER_BINDING;
    case GL_TRANSFORM_FEEDBACK_BUFFER:
        return GL_TRANSFORM_FEEDBACK_BUFFER_BINDING;
    case GL_COPY_READ_BUFFER:
        return GL_COPY_READ_BUFFER_BINDING;
    case GL_COPY_WRITE_BUFFER:
        return GL_COPY_WRITE_BUFFER_BINDING;
    default:
        return 0;
    }
}

void recordTextureImage(GLenum target, GLint level, uint64_t bytes) {
    std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker();
    if (!tracker)
        return;
    const BoundTexture texture = boundTexture(target);
    // Unbound targets record nothing. Otherwise the bytes are set under the key made from level
    // and face.
    if (texture.name)
        tracker->setBytesOfTexture(bytes, texture.name, VLGLMemoryTracker::imageKey(level, texture.face));
}

// A level's size, never below 1.
GLsizei levelSize(GLsizei size, GLsizei level) {
    // A shift of 31 or more would be out of range, so those levels count as 0 before clamping. 300
    // at level 3 gives 37, and 1 at level 5 gives 0, which is raised to 1.
    return std::max<GLsizei>(1, level < 31 ? size >> level : 0);
}

// The whole image map of a texture given storage; the levels that the image keys can hold.
void recordTextureStorage(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height,
                          GLsizei depth, bool depthHasLevels) {
    std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker();
    if (!tracker)
        return;
    const BoundTexture texture = boundTexture(target);
    if (!texture.name)
        return;
    // A cube map's storage covers all six faces, and each face gets the same bytes per level.
    const uint32_t faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    VLGLMemoryTracker::ImageMap images;
    // Levels past kMipChainLevel are not recorded, and a level count of 0 or less leaves the map
    // empty.
    for (GLsizei level = 0; level < std::min<GLsizei>(levels, VLGLMemoryTracker::kMipChainLevel); ++level) {
        // Only a 3D texture's depth shrinks with the level. An array's depth is its layer count
        // and stays whole.
        const uint64_t bytes =
            VLGLImageBytes(internalformat, 0, 0, levelSize(width, level), levelSize(height, level),
                           depthHasLevels ? levelSize(depth, level) : depth);
        for (uint32_t face = 0; face < faces; ++face)
            images[VLGLMemoryTracker::imageKey(level, face)] = bytes;
    }
    // The built map goes to the tracker in one call.
    tracker->setImagesOfTexture(std::move(images), texture.name);
}

void recordRenderbuffer(GLenum internalformat, GLsizei width, GLsizei height, GLsizei samples) {
    std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker();
    if (!tracker)
        return;
    // Samples count as layers would: the bytes of one image times max(1, samples).
    if (const GLuint renderbuffer = boundName(GL_RENDERBUFFER_BINDING))
        tracker->setBytesOfRenderbuffer(VLGLImageBytes(internalformat, 0, 0, width, height, samples),
                                        renderbuffer);
}

} // namespace

void VLGLTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                    GLint border, GLenum format, GLenum type, const void* pixels) {
    glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
    // The bytes come from the internal format, the client format and the type, with depth 1,
    // whether or not pixels is null.
    recordTextureImage(target, level, VLGLImageBytes(GLenum(internalformat), format, type, width, height, 1));
}

void VLGLTexImage3D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                    GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels) {
    glTexImage3D(target, level, internalformat, width, height, depth, border, format, type, pixels);
    // Depth is the layer or slice count passed to GL.
    recordTextureImage(target, level,
                       VLGLImageBytes(GLenum(internalformat), format, type, width, height, depth));
}

void VLGLTexStorage2D(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height) {
    glTexStorage2D(target, levels, internalformat, width, height);
    // A 2D storage has depth 1, and its depth doesn't shrink by level.
    recordTextureStorage(target, levels, internalformat, width, height, 1, false);
}

void VLGLTexStorage3D(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height,
                      GLsizei depth) {
    glTexStorage3D(target, levels, internalformat, width, height, depth);
    // Only GL_TEXTURE_3D halves depth per level. GL_TEXTURE_2D_ARRAY keeps its layer count at
    // every level.
    recordTextureStorage(target, levels, internalformat, width, height, depth, target == GL_TEXTURE_3D);
}

void VLGLCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                              GLsizei height, GLint border, GLsizei imageSize, const void* data) {
    glCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize, data);
    // The compressed size is recorded as given, with a negative size counting as 0.
    recordTextureImage(target, level, uint64_t(std::max<GLsizei>(0, imageSize)));
}

void VLGLCompressedTexImage3D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                              GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                              const void* data) {
    glCompressedTexImage3D(target, level, internalformat, width, height, depth, border, imageSize, data);
    recordTextureImage(target, level, uint64_t(std::max<GLsizei>(0, imageSize)));
}

void VLGLCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
                        GLsizei height, GLint border) {
    glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
    // The source is the framebuffer, so the internal format also serves as the client format, with
    // unsigned bytes as the type.
    recordTextureImage(target, level,
                       VLGLImageBytes(internalformat, internalformat, GL_UNSIGNED_BYTE, width, height, 1));
}

void VLGLGenerateMipmap(GLenum target) {
    glGenerateMipmap(target);
    std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker();
    if (!tracker)
        return;
    // A chain is added only when a texture is bound to the target.
    if (const GLuint texture = boundTexture(target).name)
        tracker->addMipChainOfTexture(texture);
}

void VLGLBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    glBufferData(target, size, data, usage);
    // Targets that aren't followed skip even the tracker lookup.
    const GLenum binding = bufferBinding(target);
    std::shared_ptr<VLGLMemoryTracker> tracker = binding ? VLGLMemoryTracker::currentTracker() : nullptr;
    if (!tracker)
        return;
    // A negative size counts as 0.
    if (const GLuint buffer = boundName(binding))
        tracker->setBytesOfBuffer(uint64_t(std::max<GLsizeiptr>(0, size)), buffer);
}

void VLGLRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) {
    glRenderbufferStorage(target, internalformat, width, height);
    recordRenderbuffer(internalformat, width, height, 1);
}

void VLGLEGLImageTargetRenderbufferStorage(GLenum target, GLeglImageOES image, GLsizei width,
                                           GLsizei height) {
    glEGLImageTargetRenderbufferStorageOES(target, image);
    // The GL call takes no size, so width and height serve only the record.
    recordRenderbuffer(GL_RGBA8, width, height, 1);
}

void VLGLRenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                                        GLsizei height) {
    glRenderbufferStorageMultisample(target, samples, internalformat, width, height);
    recordRenderbuffer(internalformat, width, height, samples);
}

void VLGLRenderbufferStorageMultisampleAPPLE(GLenum target, GLsizei samples, GLenum internalformat,
                                             GLsizei width, GLsizei height) {
    glRenderbufferStorageMultisampleANGLE(target, samples, internalformat, width, height);
    recordRenderbuffer(internalformat, width, height, samples);
}

void VLGLDeleteTextures(GLsizei n, const GLuint* textures) {
    glDeleteTextures(n, textures);
    // The tracker forgets the n names after GL has deleted them.
    if (std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker())
        tracker->forgetTextures(textures, n);
}

void VLGLDeleteBuffers(GLsizei n, const GLuint* buffers) {
    glDeleteBuffers(n, buffers);
    if (std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker())
        tracker->forgetBuffers(buffers, n);
}

void VLGLDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    glDeleteRenderbuffers(n, renderbuffers);
    if (std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker())
        tracker->forgetRenderbuffers(renderbuffers, n);
}
