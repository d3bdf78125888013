#pragma once

#include <memory>
#include <string>
#include <vector>

namespace VLAudio {

struct BufferData;

// A property value from the binding for Node::setProperty; each field is filled for the properties that
// take it and empty otherwise.
struct PropertyValue {
    double number = 0;                          // a number, or a boolean as 0 or 1
    std::string string;                         // UTF-8
    std::shared_ptr<BufferData> buffer;         // "buffer"
    std::shared_ptr<std::vector<float>> floats; // "curve"
    std::shared_ptr<void> object;               // "wave" and "kernel"
};

} // namespace VLAudio
