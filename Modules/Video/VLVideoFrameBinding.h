#pragma once

#include <memory>

class VLEGLContext;
class VLGLSurfaceTexture;

// A video frame bound as a texture of one GL context; it keeps the frame's surface. JavaScript thread.
struct VLVideoFrameBinding {
    std::weak_ptr<VLEGLContext> glContext;
    std::shared_ptr<VLGLSurfaceTexture> surfaceTexture;
};
