#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2D.h"

// The program that composites a layer with the blend modes: it reads the layer (unit 0, "texture") and
// a copy of the canvas under it (unit 1, "destination") at the fragment's window position, so the two
// line up pixel for pixel whatever the vertices' texture coordinates.
//
// Made and used like every 2D program, on the runtime's JavaScript thread.
class VLGLProgram2DBlend : public VLGLProgram2D {
public:
    GLint destinationSlot() const { return _destinationSlot; }
    GLint sizeSlot() const { return _sizeSlot; }
    GLint modeSlot() const { return _modeSlot; }

    // The size of both textures in pixels. The program must be the current one.
    void setSize(float width, float height);
    // The blend mode, 0 to 14. The program must be the current one.
    void setMode(int32_t mode);

protected:
    void onParseUniforms() override;

private:
    GLint _destinationSlot = -1;
    GLint _sizeSlot = -1;
    GLint _modeSlot = -1;
};
