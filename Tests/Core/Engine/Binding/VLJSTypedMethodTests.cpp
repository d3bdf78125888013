/*
 * Runs typed native methods from script and checks what the binding layer delivers to each C++
 * parameter type. VLTypedJSBinding's members take numbers of several widths, bool, strings,
 * objects, spans, binding pointers and optionals, and send back what arrived as space-separated
 * text, so each expectation shows one conversion. The fixture registers Typed with the probe
 * bindings and the two macro-listed classes under VeltoTest, binds, and creates t before every
 * test. The static runs counter is zeroed in SetUp and raised by each method body that executes.
 * That lets a test tell calls cut short before the body from calls that ran. The Listed pair
 * checks that one macro list declares, describes and inherits both methods and constants.
 */
#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassList.h"
#include "Core/Engine/Binding/VLJSClassLoader.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Tests/Core/Engine/Binding/VLJSBindingTestFixture.h"
#include "Tests/Core/Engine/Binding/VLJSTestBindings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <sstream>
#include <string>

namespace {

// Each member answers what it received, as text, and counts its runs.
class VLTypedJSBinding final : public VLJSBinding<VLTypedJSBinding> {
public:
    // Counts method bodies that actually ran; SetUp zeroes it, and the short-call tests compare it
    // with the number of calls expected to reach a body.
    static inline int runs = 0;

    // Writes each value followed by a space through operator<<, then drops the last space; every
    // caller passes at least one value, so the string is not empty when pop_back runs. For
    // answer(ctx, 2.75, 0.1f, 2, 7u) the text is "2.75 0.1 2 7", the float printed at the stream's
    // default six significant digits.
    template <typename... Values>
    JSValueRef answer(JSContextRef ctx, const Values&... values) {
        ++runs;
        std::ostringstream text;
        ((text << values << ' '), ...);
        std::string result = text.str();
        result.pop_back();
        return VLJSValueFromNSString(ctx, result);
    }

    // The first test shows doubles pass unchanged, a float overflow becomes inf, and int32/uint32
    // take the wrapped integer part, so 4294967298 gives 2 and -1 gives 4294967295.
    JSValueRef numbers(JSContextRef ctx, double d, float f, int32_t i, uint32_t u) {
        return answer(ctx, d, f, i, u);
    }
    // Per the expectations the 64-bit parameters saturate (-1e20 gives INT64_MIN, 2 ** 64 gives
    // UINT64_MAX), while int16_t and uint8_t wrap (65537 gives 1, 256 gives 0, -32769 gives
    // 32767).
    JSValueRef integers(JSContextRef ctx, int64_t wide, uint64_t unsignedWide, int16_t narrow,
                        uint8_t glBoolean) {
        // uint8_t is widened before printing so the stream writes a number rather than a
        // character.
        return answer(ctx, wide, unsignedWide, narrow, unsigned(glBoolean));
    }
    // Receives script truthiness: 'x' and {} arrive true; 0, '' and null arrive false.
    JSValueRef flag(JSContextRef ctx, bool value) { return answer(ctx, value ? "true" : "false"); }
    // Registered with VLJSMinimum(0), so all three may be left out: a missing or non-string text
    // arrives empty, a missing or non-object object as null, and a missing raw as null. A script
    // null still arrives as a non-null JSValueRef and prints "given".
    JSValueRef texts(JSContextRef ctx, std::string text, JSObjectRef object, JSValueRef raw) {
        return answer(ctx, "[" + text + "]", object ? "object" : "none", raw ? "given" : "absent");
    }
    // The float span accepts only a Float32Array, the byte span typed array views and ArrayBuffer;
    // plain arrays, DataView and other kinds arrive empty, printed as size 0 and -1. A subarray
    // starts at its own offset: Uint8Array([9, 8, 7]).subarray(1) gives size 2 and first byte 8.
    JSValueRef arrays(JSContextRef ctx, std::span<float> floats, std::span<const std::byte> bytes) {
        const double first = floats.empty() ? -1 : floats[0];
        return answer(ctx, floats.size(), first, bytes.size(), bytes.empty() ? -1 : int(bytes[0]));
    }
    // Receives an instance of Probe or of a subclass such as Special; other bindings, t itself and
    // plain objects arrive as nullptr.
    JSValueRef probe(JSContextRef ctx, VLProbeJSBinding* probe) {
        return answer(ctx, probe ? probe->kind() : "none");
    }
    // x is required, so optionals() returns undefined without running. A missing optional arrives
    // empty and prints "-"; a present one of the wrong type is read like the required kinds, so
    // 'x' as float gives 0.000000 and 3 as string gives "[]".
    JSValueRef optionals(JSContextRef ctx, double x, std::optional<float> y, std::optional<std::string> z) {
        return answer(ctx, x, y ? std::to_string(*y) : "-", z ? "[" + *z + "]" : "-");
    }
    // Registered with VLJSShortCall::null, so a call with no argument returns null instead of
    // undefined and the body does not run.
    JSValueRef orNull(JSContextRef ctx, double x) { return answer(ctx, x); }
    // Taking JSValueRef* as its last parameter is what lets this method throw; answer still runs
    // after the throw and counts towards runs.
    JSValueRef checked(JSContextRef ctx, double x, JSValueRef* exception) {
        if (x > 1)
            VLJSThrowException(ctx, exception, "RangeError: checked takes at most 1");
        return answer(ctx, x);
    }
    // Returns void, which reaches the script as undefined; the body still counts a run.
    void nothing(JSContextRef) { ++runs; }
    // Raw-argument form: argc and argv arrive as given, with no conversion and no minimum check,
    // so the body handles argc 0 itself.
    JSValueRef echoArguments(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception) {
        if (argc == 0)
            VLJSThrowException(ctx, exception, "TypeError: echoArguments takes an argument");
        return argc ? argv[0] : nullptr;
    }
    JSValueRef level(JSContextRef ctx) { return JSValueMakeNumber(ctx, _level); }
    // The value is stored as a float, so 0.1 reads back as Math.fround(0.1), 1e300 as Infinity,
    // and a non-number such as '3' as 0.
    void setLevel(JSContextRef, float level) { _level = level; }

    // method<> converts arguments to the member's parameter types, function<> passes argc and argv
    // untouched. Without VLJSMinimum, a call with fewer arguments than required parameters returns
    // undefined before the body runs.
    static void describe(VLJSClassBuilder<VLTypedJSBinding>& b) {
        b.method<"numbers", &VLTypedJSBinding::numbers>();
        b.method<"integers", &VLTypedJSBinding::integers>();
        b.method<"flag", &VLTypedJSBinding::flag>();
        b.method<"texts", &VLTypedJSBinding::texts, VLJSMinimum(0)>();
        b.method<"arrays", &VLTypedJSBinding::arrays>();
        b.method<"probe", &VLTypedJSBinding::probe>();
        b.method<"optionals", &VLTypedJSBinding::optionals>();
        b.method<"orNull", &VLTypedJSBinding::orNull, VLJSMinimum(1, VLJSShortCall::null)>();
        b.method<"checked", &VLTypedJSBinding::checked>();
        b.method<"nothing", &VLTypedJSBinding::nothing>();
        // The locked variants reuse the same members, so their results must match the unlocked
        // ones.
        b.method<"lockedNumbers", &VLTypedJSBinding::numbers, VLJSLockedCall()>();
        b.method<"lockedChecked", &VLTypedJSBinding::checked, VLJSLockedCall()>();
        // VLJSLockedCall wraps the minimum and keeps its null result for a short call.
        b.method<"lockedOrNull", &VLTypedJSBinding::orNull,
                 VLJSLockedCall(VLJSMinimum(1, VLJSShortCall::null))>();
        b.function<"lockedEcho", &VLTypedJSBinding::echoArguments, VLJSLockedCall()>();
        b.property<"level", &VLTypedJSBinding::level, &VLTypedJSBinding::setLevel>();
    }

private:
    float _level = 0;
};

// A regular surface written once, as a WebGL-like pair of classes: the second inherits the first's
// list, overrides one function and one constant, and adds its own.
#define VL_LISTED_METHODS(METHOD)                                                                            \
    METHOD(add, VLJSMinimum(2), (double a, double b))                                                        \
    METHOD(clears, VLJSMinimum(1), (uint32_t mask))                                                          \
    METHOD(version, VLJSMinimum(0), ())
// These read from script as 256, 1024, 16384 and 34041.
#define VL_LISTED_CONSTANTS(CONSTANT)                                                                        \
    CONSTANT(DEPTH_BUFFER_BIT, 0x0100)                                                                       \
    CONSTANT(STENCIL_BUFFER_BIT, 0x0400)                                                                     \
    CONSTANT(COLOR_BUFFER_BIT, 0x4000)                                                                       \
    CONSTANT(STENCIL_INDEX8, 0x84F9)
// version is in both lists, so Listed2's definition replaces Listed's for Listed2 instances; scale
// exists only here.
#define VL_LISTED2_METHODS(METHOD)                                                                           \
    METHOD(version, VLJSMinimum(0), ())                                                                      \
    METHOD(scale, VLJSMinimum(1), (float factor))
// STENCIL_INDEX8 overrides the inherited value (36168 instead of 34041); READ_BUFFER is new and
// reads as 3074.
#define VL_LISTED2_CONSTANTS(CONSTANT)                                                                       \
    CONSTANT(STENCIL_INDEX8, 0x8D48)                                                                         \
    CONSTANT(READ_BUFFER, 0x0C02)

class VLListedJSBinding : public VLJSBinding<VLListedJSBinding> {
public:
    // Expands each list entry into a member declaration; the bodies are defined after the class.
    VL_LISTED_METHODS(VL_JS_DECLARE_METHOD)
    VL_LISTED_CONSTANTS(VL_JS_DECLARE_CONSTANT)

    static void describe(VLJSClassBuilder<VLListedJSBinding>& b) {
        // The same list again, now registering each method with its minimum argument count, so a
        // short call such as add(1) returns undefined.
        VL_LISTED_METHODS(VL_JS_DESCRIBE_METHOD)
        b.constants({VL_LISTED_CONSTANTS(VL_JS_CONSTANT_ENTRY)});
        // "0" is an integer key, so Object.keys lists it before the named constants although it is
        // added last.
        b.constant("0", 0);
    }
};

JSValueRef VLListedJSBinding::add(JSContextRef ctx, double a, double b) {
    return JSValueMakeNumber(ctx, a + b);
}
JSValueRef VLListedJSBinding::clears(JSContextRef ctx, uint32_t mask) {
    // True when mask holds the depth or color bit: COLOR_BUFFER_BIT gives true, STENCIL_BUFFER_BIT
    // (1024) false.
    return JSValueMakeBoolean(ctx, (mask & (DEPTH_BUFFER_BIT | COLOR_BUFFER_BIT)) != 0);
}
JSValueRef VLListedJSBinding::version(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, 1);
}

class VLListed2JSBinding final : public VLJSBinding<VLListed2JSBinding, VLListedJSBinding> {
public:
    VL_LISTED2_METHODS(VL_JS_DECLARE_METHOD)
    VL_LISTED2_CONSTANTS(VL_JS_DECLARE_CONSTANT)

    static void describe(VLJSClassBuilder<VLListed2JSBinding>& b) {
        VL_LISTED2_METHODS(VL_JS_DESCRIBE_METHOD)
        b.constants({VL_LISTED2_CONSTANTS(VL_JS_CONSTANT_ENTRY)});
    }
};

JSValueRef VLListed2JSBinding::version(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, 2);
}
JSValueRef VLListed2JSBinding::scale(JSContextRef ctx, float factor) {
    // Uses Listed2's own STENCIL_INDEX8, so scale(2) gives 2 × 36168 = 72336.
    return JSValueMakeNumber(ctx, factor * STENCIL_INDEX8);
}

class VLJSTypedMethodTest : public VLJSBindingFixture {
protected:
    // runs is zeroed before binding and t is created last, so each test starts with one fresh
    // Typed instance and no counted runs.
    void SetUp() override {
        VLTypedJSBinding::runs = 0;
        VLJSBindingFixture::SetUp();
        // Scripts reach these as VeltoTest.<key>; the map is filled before bind() reads it.
        bindingContext->classes = {
            {"Typed", &VLJSClassLoader::loadNativeClass<VLTypedJSBinding>()},
            {"Probe", &VLJSClassLoader::loadNativeClass<VLProbeJSBinding>()},
            {"Special", &VLJSClassLoader::loadNativeClass<VLDerivedProbeJSBinding>()},
            {"Other", &VLJSClassLoader::loadNativeClass<VLOtherJSBinding>()},
            {"Listed", &VLJSClassLoader::loadNativeClass<VLListedJSBinding>()},
            {"Listed2", &VLJSClassLoader::loadNativeClass<VLListed2JSBinding>()},
        };
        bind();
        evaluate("var t = new VeltoTest.Typed();");
    }
};

} // namespace

// An object whose valueOf throws still yields 0 with no exception, so no conversion is attempted
// for any parameter kind.
TEST_F(VLJSTypedMethodTest, NumbersAreReadWithoutConversionAndNarrowedByKind) {
    expectResults({
        {"t.numbers(2.75, 0.1, 2.9, 7)", "2.75 0.1 2 7"},
        {"t.numbers(-2.5, 1e300, -2.9, -1)", "-2.5 inf -2 4294967295"},
        {"t.numbers(NaN, -1e300, 4294967298, 4294967296)", "nan -inf 2 0"},
        {"t.numbers(true, false, '5', null)", "1 0 0 0"},
        {"t.numbers(undefined, {valueOf() { throw 1 }}, [3], Symbol())", "0 0 0 0"},
        {"t.integers(-1e20, 2 ** 63 + 2 ** 12, 65537, 256)", "-9223372036854775808 9223372036854779904 1 0"},
        {"t.integers(2 ** 63, -1, -32769, 1)", "9223372036854775807 18446744073709551615 32767 1"},
        {"t.integers(1e30, 2 ** 64, 0.5, 0.5)", "9223372036854775807 18446744073709551615 0 0"},
        {"[t.flag(0), t.flag('x'), t.flag({}), t.flag(''), t.flag(null)].join()",
         "false,true,true,false,false"},
        {"t.level = '3'; t.level", "0"},
        {"t.level = 1e300; t.level", "Infinity"},
        {"t.level = 0.1; t.level === Math.fround(0.1)", "true"},
    });
}

TEST_F(VLJSTypedMethodTest, ObjectsTextsAndViewsOfTheirKindOnly) {
    expectResults({
        {"t.texts('abc', {}, 1)", "[abc] object given"},
        {"t.texts(5, 'no', null)", "[] none given"},
        {"t.texts()", "[] none absent"},
        {"t.arrays(new Float32Array([1.5, 2]), new Uint8Array([9, 8, 7]).subarray(1))", "2 1.5 2 8"},
        {"t.arrays(new Float64Array(2), new ArrayBuffer(4))", "0 -1 4 0"},
        {"t.arrays([1, 2], new DataView(new ArrayBuffer(3)))", "0 -1 0 -1"},
        {"t.arrays({length: 1, 0: 1}, 'bytes')", "0 -1 0 -1"},
        {"t.probe(new VeltoTest.Probe())", "probe"},
        {"t.probe(new VeltoTest.Special())", "derived"},
        {"t.probe(new VeltoTest.Other())", "none"},
        {"t.probe(t)", "none"},
        {"t.probe({})", "none"},
    });
}

// runs reaches 5 from orNull(4), optionals(1), optionals(1, 'x'), the four-argument optionals call
// and nothing(1, 2); the other four calls return before their bodies.
TEST_F(VLJSTypedMethodTest, ShortCallsReturnAtOnceAndOptionalArgumentsMayBeLeftOut) {
    expectResults({
        {"t.numbers(1, 2, 3)", "undefined"},
        {"t.integers()", "undefined"},
        {"t.orNull()", "null"},
        {"t.orNull(4)", "4"},
        {"t.optionals()", "undefined"},
        {"t.optionals(1)", "1 - -"},
        {"t.optionals(1, 'x')", "1 0.000000 -"},
        {"t.optionals(1, 2.5, 3, 'extra')", "1 2.500000 []"},
        {"t.nothing(1, 2)", "undefined"},
    });
    EXPECT_EQ(5, VLTypedJSBinding::runs) << "short calls do not run the method";
}

// A this that is not a Typed instance, even another binding, throws before any argument is read.
TEST_F(VLJSTypedMethodTest, OnlyAMethodThatTakesTheExceptionThrows) {
    expectResults({
        {"t.checked(1)", "1"},
        {"t.checked(2)", "threw RangeError: checked takes at most 1"},
        {"t.numbers.call({}, 1, 2, 3, 4)", "threw TypeError: Illegal invocation"},
        {"t.numbers.call(new VeltoTest.Probe(), 1, 2, 3, 4)", "threw TypeError: Illegal invocation"},
    });
}

// Holding the lock over a call changes nothing a script sees.
TEST_F(VLJSTypedMethodTest, CallsThatHoldTheLockBehaveAsTheOthers) {
    // runs reaches 3 from the first lockedNumbers call, lockedOrNull(4) and lockedChecked(2),
    // which runs answer after throwing; lockedEcho never touches runs.
    expectResults({
        {"t.lockedNumbers(2.75, 0.1, 2.9, 7)", "2.75 0.1 2 7"},
        {"t.lockedNumbers(true, '5', null)", "undefined"},
        {"t.lockedOrNull()", "null"},
        {"t.lockedOrNull(4)", "4"},
        {"t.lockedChecked(2)", "threw RangeError: checked takes at most 1"},
        {"t.lockedNumbers.call({}, 1, 2, 3, 4)", "threw TypeError: Illegal invocation"},
        {"t.lockedEcho('x') + t.lockedEcho(1, 2)", "x1"},
        {"t.lockedEcho()", "threw TypeError: echoArguments takes an argument"},
        {"t.lockedEcho.call(new VeltoTest.Probe())", "threw TypeError: Illegal invocation"},
    });
    EXPECT_EQ(3, VLTypedJSBinding::runs) << "a short call does not run the method";
}

// l2 reaches add and clears from Listed, and l.version.call(l2) gives 2, so Listed's function on a
// Listed2 instance reaches Listed2's version; Listed2's scale refuses a Listed instance.
// Object.keys(l2) lists its own constants first, the overriding STENCIL_INDEX8 once, then the
// inherited ones.
TEST_F(VLJSTypedMethodTest, AListDeclaredOnceServesFunctionsAndConstants) {
    evaluate("var l = new VeltoTest.Listed(), l2 = new VeltoTest.Listed2();");
    expectResults({
        {"Object.getOwnPropertyNames(Object.getPrototypeOf(l)).sort().join()", "add,clears,version"},
        {"[l.add(1, 2), l.add(1), l.clears(l.STENCIL_BUFFER_BIT), l.clears(l.COLOR_BUFFER_BIT)].join()",
         "3,,false,true"},
        {"[l.DEPTH_BUFFER_BIT, l.STENCIL_BUFFER_BIT, l.COLOR_BUFFER_BIT, l.STENCIL_INDEX8, l[0]].join()",
         "256,1024,16384,34041,0"},
        {"Object.keys(l).join()", "0,DEPTH_BUFFER_BIT,STENCIL_BUFFER_BIT,COLOR_BUFFER_BIT,STENCIL_INDEX8"},
        {"[l2.add(2, 3), l2.clears(256), l2.version(), l.version(), l2.scale(2)].join()", "5,true,2,1,72336"},
        {"[l2.STENCIL_INDEX8, l2.READ_BUFFER, l2.DEPTH_BUFFER_BIT].join()", "36168,3074,256"},
        {"Object.keys(l2).join()",
         "0,STENCIL_INDEX8,READ_BUFFER,DEPTH_BUFFER_BIT,STENCIL_BUFFER_BIT,COLOR_BUFFER_BIT"},
        {"l.add.call(l2, 4, 5) + ' ' + l.version.call(l2)", "9 2"},
        {"l2.scale.call(l, 1)", "threw TypeError: Illegal invocation"},
    });
}
