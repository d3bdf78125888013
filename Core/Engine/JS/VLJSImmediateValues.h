#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <bit>
#include <cstdint>

// Values that the engine encodes in the reference itself on 64-bit machines, made and read without its
// lock: a binding callback runs with the lock dropped, and taking it again to make undefined or read a
// number costs more than the rest of a typed call. Where the encoding is not the one known, each is
// made and read by the engine as usual. Any thread.
class VLJSImmediateValues {
public:
    static JSValueRef undefined(JSContextRef ctx) {
        if constexpr (sizeof(JSValueRef) == sizeof(uint64_t)) {
            if (JSValueRef value = _undefined.load(std::memory_order_relaxed))
                return value;
        }
        return makeUndefined(ctx);
    }

    // Whether numbers and booleans are encoded as number() reads them, checked once against values the
    // engine made.
    static bool encodingIsKnown(JSContextRef ctx) {
        const Encoding encoding = _encoding.load(std::memory_order_relaxed);
        return encoding == Encoding::Unchecked ? checkEncoding(ctx) : encoding == Encoding::Known;
    }
    // A number as it is, true as 1, everything else 0, where the encoding is known: int32 numbers carry
    // the number tag in their top 15 bits, doubles are offset by 2^49 so that some of those bits are
    // set, true and false are the immediates 7 and 6, and the rest (null, undefined, cells: strings,
    // objects) is no number.
    static double number(JSValueRef value) {
        const auto bits = uint64_t(reinterpret_cast<uintptr_t>(value));
        if ((bits & kNumberTag) == kNumberTag)
            return static_cast<int32_t>(static_cast<uint32_t>(bits));
        if ((bits & kNumberTag) != 0)
            return std::bit_cast<double>(bits - kDoubleEncodeOffset);
        return bits == kTrue ? 1 : 0;
    }

private:
    enum class Encoding : uint8_t { Unchecked, Known, Other };
    static constexpr uint64_t kNumberTag = 0xfffe000000000000;
    static constexpr uint64_t kDoubleEncodeOffset = uint64_t(1) << 49;
    static constexpr uint64_t kTrue = 0x07;

    static JSValueRef makeUndefined(JSContextRef ctx);
    static bool checkEncoding(JSContextRef ctx);

    // One encoding for every context and virtual machine of the process, kept once made.
    static inline std::atomic<JSValueRef> _undefined{nullptr};
    static inline std::atomic<Encoding> _encoding{Encoding::Unchecked};
};
