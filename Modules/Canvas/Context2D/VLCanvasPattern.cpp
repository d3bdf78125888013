/*
 * Holds a pattern's texture and repeat mode, and turns a script's repetition string into that
 * mode.
 */
#include "Modules/Canvas/Context2D/VLCanvasPattern.h"

#include "Core/Engine/JS/VLJSValueBridge.h"

#include <optional>
#include <string>
#include <utility>

VLCanvasPattern::VLCanvasPattern(std::shared_ptr<VLGLTexture> texture, Repeat repeat)
    : _repeat(repeat), _texture(std::move(texture)) {}

VLCanvasPattern::Repeat VLCanvasPattern::repeatFromJSValue(JSContextRef ctx, JSValueRef value) {
    const std::optional<std::string> name = VLJSValueToNSString(ctx, value);
    // Only exact, case-sensitive names match; "repeat" and any value giving no string end as
    // RepeatBoth.
    if (!name)
        return RepeatBoth;
    if (name == "repeat-x")
        return RepeatX;
    if (name == "repeat-y")
        return RepeatY;
    if (name == "no-repeat")
        return NoRepeat;
    return RepeatBoth;
}
