#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"

#include <memory>
#include <string>

class VLCanvasPattern;

// "Pattern": the script face of a pattern that a 2D context made; scripts only hand it back as a style.
// JavaScript thread only.
class VLCanvasPatternJSBinding final : public VLJSBinding<VLCanvasPatternJSBinding> {
public:
    static std::string bindingClassName() { return "Pattern"; }

    using Super::initWithContext;
    // Native construction: the pattern that the object shows.
    void initWithContext(JSContextRef ctx, std::shared_ptr<VLCanvasPattern> pattern);

    const std::shared_ptr<VLCanvasPattern>& pattern() const { return _pattern; }

private:
    std::shared_ptr<VLCanvasPattern> _pattern;
};

// The pattern behind a "Pattern" object, nullptr for any other value.
std::shared_ptr<VLCanvasPattern> VLGetPatternFromJSValue(JSContextRef ctx, JSValueRef value);
