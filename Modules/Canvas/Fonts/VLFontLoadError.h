#pragma once

#include <string>

// Why a face did not load, as its callback reports it: a name ("NetworkError" for sources,
// "SyntaxError" for bytes) and a message.
struct VLFontLoadError {
    std::string name;
    std::string message;

    static VLFontLoadError errorWithName(std::string name, std::string message) {
        return {std::move(name), std::move(message)};
    }
};
