#pragma once

#include "Modules/Canvas/Context2D/VLCanvas2DFillable.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <memory>

class VLGLTexture;

// An image repeated in x, y, both or neither, anchored at the origin of the space it is drawn in. It
// keeps a copy of the image's texture made when it was created. JavaScript thread only.
class VLCanvasPattern final : public VLCanvas2DFillable {
public:
    enum Repeat : int32_t { NoRepeat = 0, RepeatX = 1, RepeatY = 2, RepeatBoth = 3 };

    VLCanvasPattern(std::shared_ptr<VLGLTexture> texture, Repeat repeat);

    // "repeat-x", "repeat-y" and "no-repeat" by name; anything else, a missing value included, repeats
    // both ways.
    static Repeat repeatFromJSValue(JSContextRef ctx, JSValueRef value);

    Repeat repeat() const { return _repeat; }
    bool repeatsX() const { return _repeat == RepeatX || _repeat == RepeatBoth; }
    bool repeatsY() const { return _repeat == RepeatY || _repeat == RepeatBoth; }
    const std::shared_ptr<VLGLTexture>& texture() const { return _texture; }

private:
    Repeat _repeat;
    std::shared_ptr<VLGLTexture> _texture;
};
