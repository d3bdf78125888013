/*
 * Replays a nonzero-winding fill from client memory in three passes over the same stencil: zeros
 * written under the cover's six vertices with colour writes off, the polygon's fan counted up on
 * front faces and down on back faces, then the cover drawn in colour where the count is not zero.
 */
#include "bench/Support/VLBenchmarkStencilFill.h"

void VLBenchmarkStencilFill(VLCanvas2DRenderingContext& context, const float* points, size_t pointCount,
                            const VLCanvas2DVertex cover[6]) {
    const auto* coverBase = reinterpret_cast<const uint8_t*>(cover);
    constexpr GLsizei stride = sizeof(VLCanvas2DVertex);
    // With no array buffer bound, the attribute pointers below are addresses in client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // With GL_ALWAYS every fragment passes, so this writes 0 to the stencil just under the cover
    // and nowhere else.
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, coverBase);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Culling splits the fan into its front-facing and back-facing triangles, one pass for each.
    glEnable(GL_CULL_FACE);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, points);
    glCullFace(GL_BACK);
    // Wrapping keeps the count exact modulo 256: a count of 255 goes to 0 and back instead of
    // saturating.
    glStencilOp(GL_INCR_WRAP, GL_KEEP, GL_INCR_WRAP);
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(pointCount));
    glCullFace(GL_FRONT);
    glStencilOp(GL_DECR_WRAP, GL_KEEP, GL_DECR_WRAP);
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(pointCount));
    glDisable(GL_CULL_FACE);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, coverBase);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, coverBase + offsetof(VLCanvas2DVertex, u));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          coverBase + offsetof(VLCanvas2DVertex, color));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    // Only pixels whose winding count ended nonzero take the cover's colour.
    glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisable(GL_STENCIL_TEST);
    // The attributes are left pointing at client memory until the context points them at its batch
    // again.
    context.bindVertexBuffer();
}
