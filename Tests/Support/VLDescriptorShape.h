#pragma once

#include <string>

// A widget's script with `shape(object, name)` defined before it: a property's descriptor as one text
// (kind, type, writable or setter type, enumerable, configurable; "none" when absent), so a test can
// compare what a global looked like before and after its first use.
inline std::string VLWithDescriptorShape(const char* script) {
    return std::string(R"(
globalThis.shape = (object, name) => {
    const d = Object.getOwnPropertyDescriptor(object, name);
    return d === undefined ? 'none' : ('value' in d ? ['value', typeof d.value, d.writable] : ['accessor', typeof d.get, typeof d.set])
        .concat(d.enumerable, d.configurable).join();
};
)") + script;
}
