/*
 * Tests the JSON reader and writer through two small wrappers that set only the fragments option.
 * The reading tests check four things: numbers keep their kind, dictionaries keep key order,
 * escapes and a leading byte order mark are accepted, and bad input gives nil plus an error whose
 * description names the cause. The writing tests check compact exact output, refusal of values
 * JSON cannot hold, the substitute hook and data written as byte arrays. The last test checks that
 * reading and writing again gives back the same text, byte for byte.
 */
#include "Platform/Foundation/VLJSONSerialization.h"
#include "Platform/Foundation/VLUnicode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The error pointer may be null. The refusal test reads each case both with and without one, to
// show that the result is nil either way. Fragments default to allowed, so top-level scalars parse
// unless a test turns them off.
VLValue read(std::string_view text, VLErrorRef* error = nullptr, bool fragmentsAllowed = true) {
    VLJSONReadingOptions options;
    options.fragmentsAllowed = fragmentsAllowed;
    return VLJSONSerialization::JSONObjectWithData(text, options, error);
}

// Gives nullopt when the write fails, so the tests compare the result either with std::nullopt or
// with an exact string.
std::optional<std::string> write(const VLValue& value, VLErrorRef* error = nullptr,
                                 bool fragmentsAllowed = true) {
    VLJSONWritingOptions options;
    options.fragmentsAllowed = fragmentsAllowed;
    return VLJSONSerialization::dataWithJSONObject(value, options, error);
}

// Gives depth opening brackets followed by as many closing ones: nested(2) is "[[]]", an array
// nesting depth levels deep, which is what the 512-level bound counts.
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(VLJSONSerialization, ReadsNumbersByKindAndKeepsKeyOrder) {
    VLValue value = read(R"({"z":1,"a":[true,false,null,1.5,-2,1.0,1e2,"x"],"m":{},"z":2})");
    ASSERT_TRUE(value.isDictionary());
    const auto& entries = value.dictionaryValue().entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("z", entries[0].first); // a repeated key keeps its first place and its last value
    EXPECT_EQ("a", entries[1].first);
    EXPECT_EQ("m", entries[2].first);
    // The second "z" replaced the value 2 but not the position, which is why there are three
    // entries and not four.
    EXPECT_EQ(VLValue(2), value["z"]);

    const VLValue& array = value["a"];
    EXPECT_TRUE(array[0].isBool() && array[0].boolValue());
    EXPECT_TRUE(array[1].isBool() && !array[1].boolValue());
    EXPECT_TRUE(array[2].isNull());
    EXPECT_TRUE(array[3].isDouble());
    EXPECT_TRUE(array[4].isInteger());
    EXPECT_EQ(-2, array[4].integerValue());
    // A fraction point or an exponent makes the number a double even when its value is whole: both
    // 1.0 and 1e2 read as doubles, while -2 reads as an integer.
    EXPECT_TRUE(array[5].isDouble());
    EXPECT_TRUE(array[6].isDouble());
    EXPECT_EQ("x", array[7].stringValue());
}

TEST(VLJSONSerialization, ReadsIntegersAtTheLimitsAndLargerOnesAsDoubles) {
    VLValue max = read("9223372036854775807");
    EXPECT_TRUE(max.isInteger());
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), max.integerValue());
    VLValue min = read("-9223372036854775808");
    EXPECT_TRUE(min.isInteger());
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), min.integerValue());
    // One past the int64 maximum no longer fits, so it becomes a double and does not wrap around.
    VLValue above = read("9223372036854775808");
    EXPECT_TRUE(above.isDouble());
    EXPECT_EQ(9223372036854775808.0, above.doubleValue());
    EXPECT_TRUE(read("123456789012345678901234567890").isDouble());
}

TEST(VLJSONSerialization, ReadsEscapesAndByteOrderMark) {
    EXPECT_EQ(VLValue("\xC3\xA9\xF0\x9F\x98\x80/\n\"\\"), read(R"("\u00e9\ud83d\ude00\/\n\"\\")"));
    // The byte order mark and the whitespace on both sides of the array are skipped.
    EXPECT_EQ(VLValue(VLArray{1}), read("\xEF\xBB\xBF [1] \n"));
    EXPECT_EQ(VLValue("\xF4\x8F\xBF\xBF"), read("\"\xF4\x8F\xBF\xBF\"")); // U+10FFFF, the last one
    EXPECT_EQ(std::string("a\0b", 3), read(R"("a\u0000b")").stringValue());
}

TEST(VLJSONSerialization, RefusesBadInputWithAnErrorThatSaysWhy) {
    struct Case {
        std::string text;
        bool fragmentsAllowed;
        std::string descriptionPart;
    };
    // Each case gives the input, the fragments flag and a piece the error description must
    // contain. Byte offsets count from zero: in the first case '[' is byte 0, the quote is byte 1
    // and the bad byte is byte 2. In the NUL case, "[1]" takes bytes 0 to 2, so the NUL is at byte
    // 3. The last case never closes a bracket, yet it still reports the depth error.
    const Case cases[] = {
        {"[\"\xFF\"]", true, "not valid UTF-8 (at byte 2)"},
        {"[\"\xC0\xAF\"]", true, "not valid UTF-8"},         // overlong '/'
        {"[\"\xED\xA0\x80\"]", true, "not valid UTF-8"},     // encoded surrogate
        {"[\"\xE2\x82\"]", true, "not valid UTF-8"},         // cut short
        {"[\"\xF4\x90\x80\x80\"]", true, "not valid UTF-8"}, // above U+10FFFF
        {"[1,]", true, "not valid"},
        {"[1] x", true, "not valid"},
        {"{} {}", true, "not valid"},
        {"", true, "not valid"},
        {"  ", true, "not valid"},
        {"[NaN]", true, "not valid"},
        {"[1e400]", true, "not valid"},
        {R"(["\ud800"])", true, "not valid"},
        {"{\"a\" 1}", true, "not valid"},
        {std::string("[1]\0[2]", 7), true, "NUL byte (at byte 3)"},
        {std::string("{}\0", 3), true, "NUL byte"},
        {"3", false, "neither an array nor an object"},
        {"\"text\"", false, "neither an array nor an object"},
        {"null", false, "neither an array nor an object"},
        {nested(513), true, "deeper than 512 levels"},
        {nested(1000000), true, "deeper than 512 levels"},
        {std::string(1000000, '['), true, "deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        VLErrorRef error;
        EXPECT_TRUE(read(c.text, &error, c.fragmentsAllowed).isNil());
        ASSERT_TRUE(error);
        EXPECT_EQ(VLCocoaErrorDomain, error->domain());
        EXPECT_EQ(3840, error->code());
        EXPECT_NE(std::string::npos, error->localizedDescription().find(c.descriptionPart))
            << error->localizedDescription();
        // Read a second time with no error pointer, to show that the result is nil even when
        // nothing asks for the error.
        EXPECT_TRUE(read(c.text, nullptr, c.fragmentsAllowed).isNil());
    }

    // The parser quotes the token it stopped in; an endless string must not fill the description.
    std::string endless = "[\"";
    // An unterminated string of 100,000 two-byte characters. The description quotes the token the
    // parser stopped in, so it must be cut short, and the cut must not split a multibyte sequence,
    // which the two checks below confirm.
    for (int i = 0; i < 100000; ++i)
        endless += "\xC3\xA9";
    VLErrorRef error;
    EXPECT_TRUE(read(endless, &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_LT(error->localizedDescription().size(), 400u);
    EXPECT_TRUE(VLIsValidUTF8(error->localizedDescription()));
}

TEST(VLJSONSerialization, ReadsFragmentsOnlyWhenAllowedAndNestingUpToTheBound) {
    EXPECT_EQ(VLValue(3), read("3"));
    EXPECT_TRUE(read("null").isNull());
    EXPECT_EQ(VLValue("text"), read("\"text\""));
    // With fragments turned off, an array is still accepted at the top.
    EXPECT_EQ(VLValue(VLArray{}), read("[]", nullptr, false));

    // Exactly 512 levels is allowed; nested(513) in the refusal cases is the first depth that
    // fails.
    EXPECT_TRUE(read(nested(512)).isArray());
    VLJSONReadingOptions shallow;
    // With a maximum depth of 2, "[{}]" is two levels and reads; the next input has a third level,
    // the inner array, so it reads as nil.
    shallow.maximumDepth = 2;
    EXPECT_TRUE(VLJSONSerialization::JSONObjectWithData("[{}]", shallow).isArray());
    EXPECT_TRUE(VLJSONSerialization::JSONObjectWithData("[{\"a\":[]}]", shallow).isNil());
}

TEST(VLJSONSerialization, WritesCompactExactText) {
    struct Case {
        VLValue value;
        std::string text;
    };
    const Case cases[] = {
        {VLDictionary{{"z", 1}, {"a", VLArray{true, false, VLValue::null()}}},
         R"({"z":1,"a":[true,false,null]})"},
        {3.0, "3"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {1e300, "1e+300"},
        {int64_t(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {"a/b \"q\" \\ \n\r\t\b\f\x01\x1f\x7f", R"("a/b \"q\" \\ \n\r\t\b\f\u0001\u001f)"
                                                "\x7f\""},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {VLArray{}, "[]"},
        {VLDictionary{}, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VLErrorRef error;
        // On success the output must match the text exactly and the error must stay unset.
        EXPECT_EQ(c.text, write(c.value, &error));
        EXPECT_FALSE(error);
    }
}

TEST(VLJSONSerialization, RefusesWhatJSONCannotHold) {
    struct Case {
        VLValue value;
        std::string descriptionPart;
    };
    // The empty array is one level, and 512 wraps make 513, one more than the writer allows.
    VLValue deep = VLArray{};
    for (int level = 0; level < 512; ++level)
        deep = VLArray{deep};
    const Case cases[] = {
        {VLArray{std::nan("")}, "NaN"},
        {VLArray{1, std::numeric_limits<double>::infinity()}, "infinite"},
        {VLDictionary{{"a", -std::numeric_limits<double>::infinity()}}, "infinite"},
        {VLArray{VLDate{1}}, "date"},
        {VLArray{VLData{1, 2}}, "data"},
        {VLArray{VLValue()}, "nil"},
        {VLDictionary{{"a", VLValue()}}, "nil"},
        {VLArray{"ok", "\xFF"}, "not UTF-8"},
        {VLDictionary{{"\xC3", 1}}, "not UTF-8"},
        {VLValue(), "nil"},
        {deep, "deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptionPart);
        VLErrorRef error;
        EXPECT_EQ(std::nullopt, write(c.value, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(VLCocoaErrorDomain, error->domain());
        EXPECT_EQ(3840, error->code());
        EXPECT_NE(std::string::npos, error->localizedDescription().find(c.descriptionPart))
            << error->localizedDescription();
    }

    VLErrorRef error;
    // With fragments turned off, a top-level integer is refused with this fixed description. With
    // them allowed, the same value writes as "3".
    EXPECT_EQ(std::nullopt, write(VLValue(3), &error, false));
    ASSERT_TRUE(error);
    EXPECT_EQ("Invalid top-level type in JSON write", error->localizedDescription());
    EXPECT_EQ("3", write(VLValue(3), nullptr, true));
}

TEST(VLJSONSerialization, WritesTheSubstituteOfWhatJSONCannotHold) {
    VLJSONWritingOptions options;
    options.fragmentsAllowed = true;
    // The substitute is called for each value JSON cannot hold: the nil, the date, the NaN and the
    // data below. Dates become a text and everything else becomes null.
    options.substitute = [](const VLValue& value) {
        return value.isDate() ? VLValue("date") : VLValue::null();
    };
    const VLValue value = VLDictionary{
        {"a", VLValue()}, {"b", VLDate{1}}, {"c", VLArray{std::nan(""), 1}}, {"d", VLData{1}}, {"e", "x"}};
    EXPECT_EQ(VLJSONSerialization::dataWithJSONObject(value, options),
              R"({"a":null,"b":"date","c":[null,1],"d":null,"e":"x"})");
    // A nil at the top level is substituted too, and with fragments allowed it writes as "null".
    EXPECT_EQ(VLJSONSerialization::dataWithJSONObject(VLValue(), options), "null");
    // What it returns is written as it is: a substitute that JSON cannot hold fails the write.
    options.substitute = [](const VLValue&) { return VLValue(VLDate{0}); };
    VLErrorRef error;
    EXPECT_EQ(VLJSONSerialization::dataWithJSONObject(VLArray{VLValue()}, options, &error), std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_NE(std::string::npos, error->localizedDescription().find("date"));
}

// Every byte's number, an empty array, and arrays among other values, where the text's length counted
// ahead of the writing must match what is written.
TEST(VLJSONSerialization, WritesDataAsTheNumbersOfItsBytesWhenAsked) {
    VLJSONWritingOptions options;
    options.writesDataAsByteArrays = true;
    VLData everyByte;
    std::string numbers;
    // Builds data holding every byte value from 0 to 255, together with the same numbers as
    // comma-separated text.
    for (int value = 0; value < 256; ++value) {
        everyByte.push_back(uint8_t(value));
        numbers += (value > 0 ? "," : "") + std::to_string(value);
    }
    // Covers empty data, which writes as "[]", and data inside an array next to a text, where the
    // precomputed length must still come out right.
    const VLValue value = VLDictionary{{"a", VLData{}}, {"b", everyByte}, {"c", VLArray{VLData{7}, "x"}}};
    EXPECT_EQ(VLJSONSerialization::dataWithJSONObject(value, options),
              R"({"a":[],"b":[)" + numbers + R"(],"c":[[7],"x"]})");
}

TEST(VLJSONSerialization, RoundTripKeepsBooleansApartFromNumbersAndKeyOrder) {
    const std::string text = R"({"b":true,"a":1,"c":[1.5,false,0,"1",{"y":null,"x":-7}]})";
    VLValue value = read(text);
    EXPECT_TRUE(value["b"].isBool());
    EXPECT_TRUE(value["a"].isInteger());
    EXPECT_TRUE(value["c"][1].isBool());
    EXPECT_TRUE(value["c"][2].isInteger());
    // Booleans stay true and false instead of becoming 1 and 0, integers stay integers and key
    // order is kept, so writing gives back the input text exactly.
    EXPECT_EQ(text, write(value));
    // A second round trip on the written text must be just as stable.
    EXPECT_EQ(text, write(read(*write(value))));
}
