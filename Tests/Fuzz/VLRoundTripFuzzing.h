#pragma once

// The check shared by the targets of readers that have a writer: a failure must say why; whatever is
// read must write back, and what it writes must read back to a value that writes the same bytes.

#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLValue.h"

#include <cstdint>
#include <cstdlib>
#include <span>

template <typename Read, typename Write>
void VLFuzzCheckRoundTrip(std::span<const uint8_t> input, Read read, Write write) {
    VLErrorRef error;
    const VLValue value = read(input, &error);
    if (value.isNil()) {
        if (!error)
            abort();
        return;
    }
    const auto written = write(value);
    if (!written)
        abort();
    const auto rewritten = write(read(*written, nullptr));
    if (!rewritten || *rewritten != *written)
        abort();
}
