#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class VLGLTexture;

// The GL objects of a WebGL context whose script wrappers were collected without a delete. GL may still
// use such an object: bound to the context, in an attribute or the element binding of a vertex array,
// attached to a framebuffer. A sweep frees every one that nothing binds, attaches or references any
// more; the others wait for a later sweep. Vertex arrays and framebuffers go first, so that what only
// they held goes in the same sweep. Objects still referenced by a container whose wrapper lives stay
// too, although GL would keep their storage: their name must not come back to the script for another
// object through that container's queries.
//
// Owned by its context; used on the context's JavaScript thread, with the context's GL context current
// for sweep() and deleteAll().
class VLWebGLCollectedObjects {
public:
    enum class Kind : uint8_t { Buffer, Renderbuffer, Framebuffer, VertexArray };

    // The containers whose wrappers live, which the script may still bind and ask (names never made by
    // a bind are skipped), and the bindings that the context records to bind again after its own GL
    // work; GL's bindings are read from GL.
    struct Holders {
        std::vector<GLuint> framebuffers;
        std::vector<GLuint> vertexArrays;
        std::vector<GLuint> transformFeedbacks;
        GLuint drawFramebuffer = 0;
        GLuint readFramebuffer = 0;
        GLuint renderbuffer = 0;
        GLint maxVertexAttribs = 0;
        // Told of each buffer the sweep deletes, so that what is kept of its data goes too.
        std::function<void(GLuint)> bufferDidDelete;
    };

    void add(Kind kind, GLuint name);
    // A texture with no GL name yet goes at the next sweep.
    void add(std::shared_ptr<VLGLTexture> texture);
    bool empty() const;

    // Frees what nothing uses, leaving GL's bindings and errors as they were.
    void sweep(const Holders& holders);
    // Deletes every name kept and lets every texture go: the context ends.
    void deleteAll();

    const std::vector<std::shared_ptr<VLGLTexture>>& textures() const { return _textures; }
    const std::vector<GLuint>& names(Kind kind) const { return _names[size_t(kind)]; }

private:
    // The names that GL's bindings and the containers refer to.
    struct References {
        std::unordered_set<GLuint> buffers;
        std::unordered_set<GLuint> renderbuffers;
        std::unordered_set<GLuint> textures;
        // A bound transform feedback that is running hides what the others hold: no buffer goes.
        bool buffersUnknown = false;
    };

    std::vector<GLuint>& kept(Kind kind) { return _names[size_t(kind)]; }
    void sweepContainers(const Holders& holders);
    void sweepStorage(const Holders& holders);
    void addFramebufferReferences(const Holders& holders, References& references);
    void addBufferReferences(const Holders& holders, References& references);
    void addVertexArrayReferences(const Holders& holders, References& references);
    void addTransformFeedbackReferences(const Holders& holders, References& references);

    std::array<std::vector<GLuint>, 4> _names;
    std::vector<std::shared_ptr<VLGLTexture>> _textures;
};
