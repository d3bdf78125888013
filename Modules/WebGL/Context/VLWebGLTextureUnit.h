#pragma once

#include "Modules/WebGL/Context/VLWebGLHeldValue.h"

#include <memory>

class VLGLTexture;

// What a WebGL texture unit has bound to one target: the texture, which owns its GL texture, and the
// script's wrapper, kept from the collector while bound.
struct VLWebGLTextureBinding {
    std::shared_ptr<VLGLTexture> texture;
    VLWebGLHeldValue jsTexture;
};

// One texture unit of a WebGL context, by target.
struct VLWebGLTextureUnit {
    VLWebGLTextureBinding texture2D;
    VLWebGLTextureBinding cubeMap;
    VLWebGLTextureBinding texture3D;
    VLWebGLTextureBinding texture2DArray;
};
