#pragma once

#include "Core/Engine/Binding/VLJSBindingContextAttachment.h"
#include "Platform/Foundation/VLValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Reads a style object with one call into the script engine, where reading it name by name takes a
// few calls a name. A function made once for the binding context walks the object's names as for...in
// does and keeps the style names whose values are numbers or strings; a getter that throws leaves its
// name out, and a walk that throws leaves all of them out. It writes what it keeps to memory shared
// with the reader, so that numbers need no further call, nor strings that it has sent before (short
// ones, up to a count: keywords and colours), and uses only syntax that scripts cannot redefine. A read
// that starts while another runs (a getter that makes a component) is declined, so that the shared
// memory serves one read at a time.
//
// JavaScript thread only; kept by its binding context (VLJSBindingContext::attachment).
class VLComponentStyleReader final : public VLJSBindingContextAttachment {
public:
    explicit VLComponentStyleReader(JSGlobalContextRef ctx);
    VLComponentStyleReader(const VLComponentStyleReader&) = delete;
    VLComponentStyleReader& operator=(const VLComponentStyleReader&) = delete;

    // Adds the object's style to `style`; false, with nothing read, while another read runs or when the
    // function could not be made.
    bool read(JSContextRef ctx, JSObjectRef object, VLDictionary& style);

    void contextWillUnbind(JSGlobalContextRef ctx) override;

private:
    // Lets go of the function: reads are declined from then on.
    void drop(JSContextRef ctx);
    // The value of an entry of the kind.
    std::optional<VLValue> entryValue(JSContextRef ctx, size_t kind, double value);

    JSObjectRef _function = nullptr; // protected
    JSObjectRef _texts = nullptr;    // protected: the strings of the last read that it did not know
    // The count, then a pair for each value kept: its name's place in VLComponentStyleNameList plus
    // its kind, and the number, the string's place in _texts or the number of a kept string. The
    // bytes of the function's Float64Array, which frees them.
    double* _entries = nullptr;
    // Strings met before, by number: the function sends their numbers instead of the strings.
    std::vector<std::string> _keptTexts;
    bool _reading = false;
};
