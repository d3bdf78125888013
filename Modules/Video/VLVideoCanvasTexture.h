#pragma once

#include <cstdint>
#include <memory>

class VLEGLSharegroup;
class VLGLTexture;

// A video frame copied into a texture of one share group, for 2D drawing: BGRA, as the frame's pixels are;
// reused while the frame's serial stays. JavaScript thread.
struct VLVideoCanvasTexture {
    std::weak_ptr<VLEGLSharegroup> sharegroup;
    std::shared_ptr<VLGLTexture> texture;
    // The component's frame serial whose picture the texture holds.
    uint64_t serial = 0;
};
