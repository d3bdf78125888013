/*
 * Deletes the GL objects of collected wrappers once nothing in GL state, or in the live
 * containers, still refers to them. sweep reads the holders and calls sweepContainers, which
 * deletes vertex arrays and framebuffers that are not bound. Then sweepStorage gathers references
 * from bindings, framebuffer attachments, vertex arrays and transform feedbacks, and deletes the
 * buffers and renderbuffers outside them and drops the unreferenced textures. The helpers that
 * gather references bind other containers to query them, then bind back what GL had.
 * reportStorageGrowth only tells the collector how much memory grew.
 */
#include "Modules/WebGL/Context/VLWebGLCollectedObjects.h"

#include "Core/Engine/JS/VLJSExtraMemory.h"
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"

#include <algorithm>
#include <iterator>

namespace {

GLuint boundName(GLenum binding) {
    GLint name = 0;
    glGetIntegerv(binding, &name);
    return GLuint(name);
}

GLuint boundName(GLenum binding, GLuint index) {
    GLint name = 0;
    glGetIntegeri_v(binding, index, &name);
    return GLuint(name);
}

// Clamped to 0, so a negative query result makes the loops over it run zero times.
GLint limit(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return std::max(value, 0);
}

// The names of the list that GL made by a bind (a generated name is no object before), besides those
// given; 0 stands for the default object, which is always there.
std::vector<GLuint> madeObjects(const std::vector<GLuint>& names, std::initializer_list<GLuint> more,
                                GLboolean (*isObject)(GLuint)) {
    // For example, names {5, 3, 7} and more {0, 3}, where 7 was never bound, give {0, 3, 5}.
    // Duplicates are removed, so each container is bound and queried once.
    std::vector<GLuint> made;
    for (const std::vector<GLuint>& list : {names, std::vector<GLuint>(more)}) {
        std::copy_if(list.begin(), list.end(), std::back_inserter(made),
                     [&](GLuint name) { return name == 0 || isObject(name) != GL_FALSE; });
    }
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    return made;
}

// Deletes and drops every name that the test lets go; the names deleted.
template <typename LetsGo>
std::vector<GLuint> deleteWhere(std::vector<GLuint>& names, LetsGo letsGo,
                                void (*deleteNames)(GLsizei, const GLuint*)) {
    // The names to let go are moved to the end while the kept ones keep their order. They are then
    // copied, deleted in one GL call and erased.
    auto kept = std::stable_partition(names.begin(), names.end(), [&](GLuint name) { return !letsGo(name); });
    std::vector<GLuint> deleted(kept, names.end());
    if (!deleted.empty())
        deleteNames(GLsizei(deleted.size()), deleted.data());
    names.erase(kept, names.end());
    return deleted;
}

} // namespace

// Name 0 is the default object and is never kept for deletion.
void VLWebGLCollectedObjects::add(Kind kind, GLuint name) {
    if (name != 0)
        kept(kind).push_back(name);
}

void VLWebGLCollectedObjects::add(std::shared_ptr<VLGLTexture> texture) {
    if (texture)
        _textures.push_back(std::move(texture));
}

bool VLWebGLCollectedObjects::empty() const {
    return _textures.empty() && std::all_of(_names.begin(), _names.end(),
                                            [](const std::vector<GLuint>& names) { return names.empty(); });
}

void VLWebGLCollectedObjects::sweep(const std::function<Holders()>& readHolders) {
    // The flag is cleared before any early return, so the next sweepLater can post again.
    _sweepPosted = false;
    if (empty())
        return;
    const Holders holders = readHolders();
    sweepContainers(holders);
    // References are gathered only after the containers are deleted. So a buffer, renderbuffer or
    // texture held only by a container deleted just now goes in this same sweep.
    if (!kept(Kind::Buffer).empty() || !kept(Kind::Renderbuffer).empty() || !_textures.empty())
        sweepStorage(holders);
}

void VLWebGLCollectedObjects::reportStorageGrowth(JSContextRef ctx) {
    std::shared_ptr<VLGLMemoryTracker> tracker = VLGLMemoryTracker::currentTracker();
    const uint64_t bytes = tracker ? tracker->renderingMemorySize() : 0;
    // Only growth is reported. A drop lowers the baseline: after reporting 100, a reading of 80
    // reports nothing, and a later 120 reports 40.
    if (bytes > _reportedStorageBytes)
        VLJSReportExtraMemoryCost(ctx, size_t(bytes - _reportedStorageBytes));
    _reportedStorageBytes = bytes;
}

void VLWebGLCollectedObjects::sweepContainers(const Holders& holders) {
    if (!kept(Kind::VertexArray).empty()) {
        // Only the vertex array bound in GL is spared; it waits for a later sweep.
        const GLuint bound = boundName(GL_VERTEX_ARRAY_BINDING);
        deleteWhere(
            kept(Kind::VertexArray), [&](GLuint name) { return name != bound; }, glDeleteVertexArrays);
    }
    if (!kept(Kind::Framebuffer).empty()) {
        // A framebuffer bound in GL, or recorded by the context to be bound again, is spared.
        const GLuint bound[] = {boundName(GL_DRAW_FRAMEBUFFER_BINDING),
                                boundName(GL_READ_FRAMEBUFFER_BINDING), holders.drawFramebuffer,
                                holders.readFramebuffer};
        deleteWhere(
            kept(Kind::Framebuffer),
            [&](GLuint name) {
                return std::find(std::begin(bound), std::end(bound), name) == std::end(bound);
            },
            glDeleteFramebuffers);
    }
}

void VLWebGLCollectedObjects::sweepStorage(const Holders& holders) {
    References references;
    // Attachments are read only if renderbuffers or textures are waiting.
    if (!kept(Kind::Renderbuffer).empty() || !_textures.empty())
        addFramebufferReferences(holders, references);
    if (!kept(Kind::Buffer).empty())
        addBufferReferences(holders, references);
    // While the buffer references are unknown, every kept buffer waits for a later sweep.
    if (!references.buffersUnknown) {
        const std::vector<GLuint> deleted = deleteWhere(
            kept(Kind::Buffer), [&](GLuint name) { return !references.buffers.contains(name); },
            VLGLDeleteBuffers);
        // The deleted names go to the owner, so it can drop what it keeps for them.
        if (holders.bufferDidDelete)
            std::for_each(deleted.begin(), deleted.end(), holders.bufferDidDelete);
    }
    // Both the GL renderbuffer binding and the context's recorded one count as references.
    // Inserting 0 never matches a kept name.
    references.renderbuffers.insert({boundName(GL_RENDERBUFFER_BINDING), holders.renderbuffer});
    deleteWhere(
        kept(Kind::Renderbuffer), [&](GLuint name) { return !references.renderbuffers.contains(name); },
        VLGLDeleteRenderbuffers);
    // A texture's storage goes with its last holder, in its own GL context.
    std::erase_if(_textures, [&](const std::shared_ptr<VLGLTexture>& texture) {
        // A texture stays only while an attachment of some framebuffer that was made names its id.
        return !references.textures.contains(texture->textureId());
    });
}

void VLWebGLCollectedObjects::addFramebufferReferences(const Holders& holders, References& references) {
    // The read binding is saved so it can be restored once every framebuffer has been queried.
    const GLuint draw = boundName(GL_DRAW_FRAMEBUFFER_BINDING);
    const GLuint read = boundName(GL_READ_FRAMEBUFFER_BINDING);
    // The list is depth, stencil, and each color attachment up to GL's limit.
    std::vector<GLenum> attachments = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLint colors = limit(GL_MAX_COLOR_ATTACHMENTS);
    for (GLint color = 0; color < colors; ++color)
        attachments.push_back(GL_COLOR_ATTACHMENT0 + GLenum(color));
    for (GLuint framebuffer :
         madeObjects(holders.framebuffers, {draw, read, holders.drawFramebuffer, holders.readFramebuffer},
                     glIsFramebuffer)) {
        // The window system's framebuffer holds nothing of the script's (and names its buffers otherwise).
        if (framebuffer == 0)
            continue;
        // Only the read target is bound to query, so the draw framebuffer binding never changes.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        for (GLenum attachment : attachments) {
            GLint type = GL_NONE;
            glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            // The object name can only be queried for a texture or renderbuffer attachment.
            if (type != GL_TEXTURE && type != GL_RENDERBUFFER)
                continue;
            GLint name = 0;
            glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            (type == GL_TEXTURE ? references.textures : references.renderbuffers).insert(GLuint(name));
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
}

void VLWebGLCollectedObjects::addBufferReferences(const Holders& holders, References& references) {
    // Each generic binding counts, including the uniform and transform feedback ones.
    for (GLenum binding : {GL_ARRAY_BUFFER_BINDING, GL_COPY_READ_BUFFER_BINDING, GL_COPY_WRITE_BUFFER_BINDING,
                           GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER_BINDING,
                           GL_UNIFORM_BUFFER_BINDING, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING})
        references.buffers.insert(boundName(binding));
    // Each indexed uniform buffer binding also counts.
    const GLint uniformBindings = limit(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    for (GLint index = 0; index < uniformBindings; ++index)
        references.buffers.insert(boundName(GL_UNIFORM_BUFFER_BINDING, GLuint(index)));
    addVertexArrayReferences(holders, references);
    addTransformFeedbackReferences(holders, references);
}

void VLWebGLCollectedObjects::addVertexArrayReferences(const Holders& holders, References& references) {
    // The default vertex array (0) holds what the script set while none of its own was bound.
    const GLuint bound = boundName(GL_VERTEX_ARRAY_BINDING);
    // The default array and the bound array are bound in turn with the live ones. The element
    // buffer binding and each attribute's buffer are part of each array's state.
    for (GLuint vertexArray : madeObjects(holders.vertexArrays, {bound, 0}, glIsVertexArray)) {
        glBindVertexArray(vertexArray);
        references.buffers.insert(boundName(GL_ELEMENT_ARRAY_BUFFER_BINDING));
        // If maxVertexAttribs is 0, only element buffers are counted.
        for (GLint index = 0; index < holders.maxVertexAttribs; ++index) {
            GLint buffer = 0;
            glGetVertexAttribiv(GLuint(index), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
            references.buffers.insert(GLuint(buffer));
        }
    }
    // Binds back the array that GL had bound.
    glBindVertexArray(bound);
}

void VLWebGLCollectedObjects::addTransformFeedbackReferences(const Holders& holders, References& references) {
    const GLuint bound = boundName(GL_TRANSFORM_FEEDBACK_BINDING);
    const GLint separate = limit(GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS);
    const auto addBound = [&] {
        for (GLint index = 0; index < separate; ++index)
            references.buffers.insert(boundName(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, GLuint(index)));
    };
    // The bound transform feedback's indexed buffers are read first, without binding anything.
    addBound();
    // Holds the default 0 and the live feedbacks that were made. For example, with feedback 0
    // bound and no live ones, others is {0}, so the loop below is skipped.
    const std::vector<GLuint> others = madeObjects(holders.transformFeedbacks, {0}, glIsTransformFeedback);
    if (others == std::vector<GLuint>{bound})
        return;
    // GL refuses to bind another while the bound one runs.
    GLint active = GL_FALSE;
    glGetIntegerv(GL_TRANSFORM_FEEDBACK_ACTIVE, &active);
    if (active != GL_FALSE) {
        references.buffersUnknown = true;
        return;
    }
    // The list can include the bound feedback; querying it again only inserts the same names.
    for (GLuint feedback : others) {
        glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
        addBound();
    }
    // Restores the transform feedback binding that GL had.
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, bound);
}

void VLWebGLCollectedObjects::deleteAll() {
    // Unlike a sweep, names are deleted whether bound or not, with containers first.
    const auto every = [](GLuint) { return true; };
    deleteWhere(kept(Kind::VertexArray), every, glDeleteVertexArrays);
    deleteWhere(kept(Kind::Framebuffer), every, glDeleteFramebuffers);
    deleteWhere(kept(Kind::Buffer), every, VLGLDeleteBuffers);
    deleteWhere(kept(Kind::Renderbuffer), every, VLGLDeleteRenderbuffers);
    _textures.clear();
}
