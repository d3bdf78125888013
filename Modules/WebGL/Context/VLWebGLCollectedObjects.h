#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <JavaScriptCore/JavaScript.h>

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
// object through that container's queries. It also tells the script's collector of the GL storage made,
// which brings on the collection of small wrappers that hold large storage.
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

    // A sweep after the turn's collections, unless one waits already: `post` posts to the JavaScript
    // thread a task that calls sweep() (never running it at once) and answers whether it could.
    void sweepLater(const std::function<bool()>& post) {
        if (!_sweepPosted)
            _sweepPosted = post();
    }
    // Frees what nothing uses, leaving GL's bindings and errors as they were. The holders are read (the
    // owner's GL context made current) only when something waits.
    void sweep(const std::function<Holders()>& readHolders);
    // Tells the script's collector how much the GL storage of the current share group grew since the last
    // report.
    void reportStorageGrowth(JSContextRef ctx);
    // Deletes every name kept and lets every texture go: the context ends.
    void deleteAll();

    const std::vector<std::shared_ptr<VLGLTexture>>& textures() const { return _textures; }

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
    bool _sweepPosted = false;
    uint64_t _reportedStorageBytes = 0;
};
