#pragma once

// What a 2D context fills and strokes with in place of a colour: a gradient or a pattern. The context
// tells the kinds apart when it draws; the state holds them through this base. JavaScript thread only.
class VLCanvas2DFillable {
public:
    virtual ~VLCanvas2DFillable() = default;

protected:
    VLCanvas2DFillable() = default;
};
