#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Modules/Canvas/VLCanvasVideoSource.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class VLSurface;

// A video for canvases and WebGL without a player: one 2 × 2 frame in a BGRA surface, whose size the
// video may not know yet. Its script objects are made natively (makeJSObject). JavaScript thread only.
class VLFakeCanvasVideoSource final : public VLJSBinding<VLFakeCanvasVideoSource>,
                                      public VLCanvasVideoSource {
public:
    static std::string bindingClassName() { return "FakeVideo"; }

    // The frame's four premultiplied RGBA pixels, rows from the top.
    using Frame = std::array<std::array<uint8_t, 4>, 4>;

    static JSObjectRef makeJSObject(JSContextRef ctx,
                                    const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                    const Frame& frame, bool hasVideoSize);

    bool hasVideoSize() override { return _hasVideoSize; }
    std::shared_ptr<VLGLSurfaceTexture> frameSurfaceTexture() override;
    std::shared_ptr<VLGLTexture> newFrameTexture() override;
    std::shared_ptr<VLGLTexture> texture() override { return newFrameTexture(); }

    int frameSurfaceTextureCount() const { return _frameSurfaceTextureCount; }
    int newFrameTextureCount() const { return _newFrameTextureCount; }

private:
    std::shared_ptr<VLSurface> _surface;
    Frame _frame{};
    bool _hasVideoSize = false;
    int _frameSurfaceTextureCount = 0;
    int _newFrameTextureCount = 0;
};
