/*
 * Reads JSON text into VLValue trees through nlohmann's SAX parser and writes VLValue trees back
 * as compact JSON. Reading first checks the bytes for valid UTF-8 and stray NULs; ValueBuilder
 * then assembles values from parse events on a heap stack of frames and records the first failure.
 * Writing runs JSONWriter twice over the same value: once with JSONTextLength to count the exact
 * length and stop at anything JSON cannot hold, then into a std::string reserved to that length.
 * Failures reach the caller as Cocoa-domain errors with the message under the localized
 * description key.
 */
#include "Platform/Foundation/VLJSONSerialization.h"

#include "Platform/Foundation/VLNumberFormat.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUnicode.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace {

using json = nlohmann::json;

// With no pointer from the caller nothing is reported; otherwise the pointer is set to a newly
// made error.
void setError(VLErrorRef* error, std::string description) {
    if (error)
        *error = VLError::make(VLCocoaErrorDomain, VLJSONErrorCode,
                               VLDictionary{{VLLocalizedDescriptionKey, VLValue(std::move(description))}});
}

// nlohmann's messages start with a bracketed identifier that says nothing to a reader, and quote the
// token last read, which may be as long as the input: keep the message short and whole UTF-8.
std::string readableParserMessage(const char* message) {
    constexpr size_t kMaximumLength = 300;
    std::string_view text(message);
    // Drops the bracketed tag and the space after it, keeping the readable part of the message.
    if (text.starts_with("[json.exception.")) {
        size_t end = text.find("] ");
        if (end != std::string_view::npos)
            text.remove_prefix(end + 2);
    }
    if (text.size() <= kMaximumLength)
        return std::string(text);
    // Cut at 300 bytes, the text may end inside a multi-byte character. VLValidUTF8PrefixLength
    // backs off to the last whole one before the ellipsis is added, so the message stays valid
    // UTF-8.
    text = text.substr(0, kMaximumLength);
    return std::string(text.substr(0, VLValidUTF8PrefixLength(text))) + "…";
}

// Builds the value from nlohmann's parse events. The parser keeps its own nesting on the heap, and
// so does this builder, so deep input costs memory, never stack; the depth bound caps the memory.
class ValueBuilder {
public:
    explicit ValueBuilder(const VLJSONReadingOptions& options) : _options(options) {}

    // Moves the result out, so it yields the value only once.
    VLValue takeResult() { return std::move(_result); }
    const std::string& failure() const { return _failure; }

    bool null() { return add(VLValue::null()); }
    bool boolean(bool value) { return add(VLValue(value)); }
    bool number_integer(json::number_integer_t value) { return add(VLValue(int64_t(value))); }
    bool number_unsigned(json::number_unsigned_t value) {
        // Values past INT64_MAX become doubles: 18446744073709551615 comes out as about
        // 1.8446744073709552e19, losing its low digits.
        if (value > uint64_t(std::numeric_limits<int64_t>::max()))
            return add(VLValue(double(value)));
        return add(VLValue(int64_t(value)));
    }
    bool number_float(json::number_float_t value, const std::string&) { return add(VLValue(double(value))); }
    bool string(std::string& value) { return add(VLValue(std::move(value))); }
    // Binary events fail the parse rather than becoming data.
    bool binary(json::binary_t&) { return fail("The JSON text holds binary data"); }

    bool start_object(size_t) { return open(true); }
    // The key waits in the innermost frame until its value arrives through add, which moves it
    // into the dictionary.
    bool key(std::string& key) {
        _frames.back().key = std::move(key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(size_t) { return open(false); }
    bool end_array() { return close(); }

    // Returning false stops the parse; fail keeps any message already recorded.
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& exception) {
        return fail("The JSON text is not valid: " + readableParserMessage(exception.what()));
    }

private:
    // One open container: isObject says whether dictionary or array collects its members, and key
    // holds an object's pending key.
    struct Frame {
        bool isObject;
        VLArray array;
        VLDictionary dictionary;
        std::string key;
    };

    VLJSONReadingOptions _options;
    std::vector<Frame> _frames;
    VLValue _result;
    std::string _failure;

    bool fail(std::string message) {
        // Only the first failure is kept, so a later report does not replace the cause.
        if (_failure.empty())
            _failure = std::move(message);
        return false;
    }

    // Puts a finished value where it belongs: it becomes the result when no container is open,
    // otherwise it joins the innermost one. Closed containers come back through here too, which is
    // how each completed container joins its parent.
    bool add(VLValue value) {
        if (_frames.empty()) {
            if (!value.isArray() && !value.isDictionary() && !_options.fragmentsAllowed)
                return fail("The JSON text's top level is neither an array nor an object, and fragments "
                            "are not allowed");
            _result = std::move(value);
        } else if (Frame& frame = _frames.back(); frame.isObject) {
            frame.dictionary.set(std::move(frame.key), std::move(value));
        } else {
            frame.array.push_back(std::move(value));
        }
        return true;
    }

    bool open(bool isObject) {
        // With maximumDepth 2, two opens push frames and a third fails while two are open; a
        // maximumDepth of 0 refuses any array or object.
        if (_frames.size() >= _options.maximumDepth)
            return fail(VLStringWithFormat("The JSON text nests arrays and objects deeper than %zu levels",
                                           _options.maximumDepth));
        _frames.push_back(Frame{isObject, {}, {}, {}});
        return true;
    }

    bool close() {
        // The frame is moved out before pop_back destroys it. add then places the finished
        // container in the frame that is now innermost, or makes it the result.
        Frame frame = std::move(_frames.back());
        _frames.pop_back();
        return add(frame.isObject ? VLValue(std::move(frame.dictionary)) : VLValue(std::move(frame.array)));
    }
};

// Stands in for the text to count how long it would be, so that the text is written into one buffer of
// its exact size: growing a buffer by doubling would hold up to three times a large text at its peak.
struct JSONTextLength {
    // Supports only what JSONWriter uses: appending a char, a text or a range. String literals
    // reach the string_view overload.
    size_t size = 0;

    JSONTextLength& operator+=(char) {
        ++size;
        return *this;
    }
    JSONTextLength& operator+=(std::string_view text) {
        size += text.size();
        return *this;
    }
    void append(const char* begin, const char* end) { size += size_t(end - begin); }
};

// The text of each byte's number, made once: a large byte array is then written with a look-up and a short
// copy per byte rather than a number conversion and an append.
struct ByteNumberTexts {
    // Each entry holds up to three digits with no terminator, and lengths says how many are used:
    // 7 uses 1, 42 uses 2, 200 uses 3.
    std::array<std::array<char, 3>, 256> digits{};
    std::array<uint8_t, 256> lengths{};

    ByteNumberTexts() {
        for (int value = 0; value < 256; ++value) {
            char* begin = digits[size_t(value)].data();
            lengths[size_t(value)] = uint8_t(std::to_chars(begin, begin + 3, value).ptr - begin);
        }
    }
};

const ByteNumberTexts& byteNumberTexts() {
    // Built on first call; C++ runs that construction once, even when several threads call at the
    // same time.
    static const ByteNumberTexts texts;
    return texts;
}

// The bytes' numbers with commas between them, counted or written.
void appendByteNumbers(JSONTextLength& text, const VLData& bytes) {
    const auto& lengths = byteNumberTexts().lengths;
    // A comma goes between each pair: bytes {7, 200, 15} count 2 commas plus 1 + 3 + 2 digits, 8
    // characters for "7,200,15". Empty data counts 0.
    size_t size = bytes.empty() ? 0 : bytes.size() - 1;
    for (uint8_t byte : bytes)
        size += lengths[byte];
    text.size += size;
}

void appendByteNumbers(std::string& text, const VLData& bytes) {
    JSONTextLength length;
    appendByteNumbers(length, bytes);
    // Counts first, then resizes once and writes through a raw pointer, so no per-byte append
    // checks capacity.
    const size_t start = text.size();
    text.resize(start + length.size);
    const ByteNumberTexts& texts = byteNumberTexts();
    char* out = text.data() + start;
    for (size_t index = 0; index < bytes.size(); ++index) {
        if (index > 0)
            *out++ = ',';
        const uint8_t byte = bytes[index];
        std::memcpy(out, texts.digits[byte].data(), texts.lengths[byte]);
        out += texts.lengths[byte];
    }
}

// Writes compact JSON into a std::string, or counts it into a JSONTextLength; stops at the first value
// that JSON cannot hold and says why.
template <typename Text>
class JSONWriter {
public:
    explicit JSONWriter(const VLJSONWritingOptions& options) : _options(options) {}

    // depth counts the containers around value. Each array or dictionary is entered at depth + 1,
    // so a top-level container sits at depth 1.
    bool write(const VLValue& value, size_t depth) {
        switch (value.type()) {
        case VLValue::Type::Nil:
            return substituteOrFail(value, depth, "Invalid type in JSON write (nil)");
        case VLValue::Type::Null:
            _text += "null";
            return true;
        case VLValue::Type::Bool:
            _text += value.boolValue() ? "true" : "false";
            return true;
        case VLValue::Type::Integer:
            return writeInteger(value.integerValue());
        case VLValue::Type::Double:
            return writeDouble(value, depth);
        case VLValue::Type::String:
            return writeString(value.stringValue());
        case VLValue::Type::Data:
            if (_options.writesDataAsByteArrays)
                return writeByteArray(value.dataValue());
            return substituteOrFail(value, depth, "Invalid type in JSON write (data)");
        case VLValue::Type::Date:
            return substituteOrFail(value, depth, "Invalid type in JSON write (date)");
        case VLValue::Type::Array:
            return writeArray(value.arrayValue(), depth + 1);
        case VLValue::Type::Dictionary:
            return writeDictionary(value.dictionaryValue(), depth + 1);
        }
        // Reached only if type() returns a value that none of the cases name.
        return false;
    }

    Text& text() { return _text; }
    const std::string& failure() const { return _failure; }

private:
    VLJSONWritingOptions _options;
    Text _text;
    std::string _failure;
    bool _substituting = false;

    bool fail(std::string message) {
        _failure = std::move(message);
        return false;
    }

    // The caller's substitute is asked once: what it returns is written without asking again.
    bool substituteOrFail(const VLValue& value, size_t depth, std::string message) {
        // _substituting is true while the substitute's own value is written, so an unwritable
        // value met then fails with its own message instead of asking again, even when it sits
        // nested inside the substitute.
        if (!_options.substitute || _substituting)
            return fail(std::move(message));
        const VLValue substitute = _options.substitute(value);
        _substituting = true;
        const bool written = write(substitute, depth);
        _substituting = false;
        return written;
    }

    bool writeInteger(int64_t value) {
        char buffer[24];
        // 24 bytes hold the longest int64, -9223372036854775808, which is 20 characters.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        _text.append(buffer, result.ptr);
        return true;
    }

    bool writeDouble(const VLValue& number, size_t depth) {
        const double value = number.doubleValue();
        if (std::isnan(value))
            return substituteOrFail(number, depth, "Invalid number value (NaN) in JSON write");
        if (std::isinf(value))
            return substituteOrFail(number, depth, "Invalid number value (infinite) in JSON write");
        _text += VLNumberFormat::shortest(value);
        return true;
    }

    bool writeString(std::string_view text) {
        // Invalid UTF-8 fails the write. Valid text is escaped byte by byte, which leaves
        // multi-byte sequences as they are, since none of their bytes is below 0x80.
        if (!VLIsValidUTF8(text))
            return fail("Invalid string in JSON write (not UTF-8)");
        _text += '"';
        for (char c : text)
            appendEscaped(c);
        _text += '"';
        return true;
    }

    void appendEscaped(char c) {
        switch (c) {
        case '"':
            _text += "\\\"";
            return;
        case '\\':
            _text += "\\\\";
            return;
        case '\n':
            _text += "\\n";
            return;
        case '\r':
            _text += "\\r";
            return;
        case '\t':
            _text += "\\t";
            return;
        case '\b':
            _text += "\\b";
            return;
        case '\f':
            _text += "\\f";
            return;
        default:
            if (uint8_t(c) < 0x20)
                _text += VLStringWithFormat("\\u%04x", unsigned(uint8_t(c)));
            else
                _text += c;
        }
    }

    bool enter(size_t depth) {
        // With maximumDepth 2, an array inside an array enters depth 2 and passes; a third level
        // enters depth 3 and fails.
        if (depth > _options.maximumDepth)
            return fail(VLStringWithFormat("Invalid nesting in JSON write (deeper than %zu levels)",
                                           _options.maximumDepth));
        return true;
    }

    bool writeArray(const VLArray& array, size_t depth) {
        if (!enter(depth))
            return false;
        _text += '[';
        for (size_t index = 0; index < array.size(); ++index) {
            if (index > 0)
                _text += ',';
            // A failure returns at once and leaves a partial text, which dataWithJSONObject drops
            // with its nullopt.
            if (!write(array[index], depth))
                return false;
        }
        _text += ']';
        return true;
    }

    bool writeByteArray(const VLData& bytes) {
        // Byte arrays go through no enter check, so they add no depth.
        _text += '[';
        appendByteNumbers(_text, bytes);
        _text += ']';
        return true;
    }

    bool writeDictionary(const VLDictionary& dictionary, size_t depth) {
        if (!enter(depth))
            return false;
        _text += '{';
        bool first = true;
        for (const auto& [key, value] : dictionary) {
            if (!first)
                _text += ',';
            first = false;
            // Keys pass the same UTF-8 check as string values, so a key that is not UTF-8 fails
            // the write.
            if (!writeString(key))
                return false;
            _text += ':';
            if (!write(value, depth))
                return false;
        }
        _text += '}';
        return true;
    }
};

} // namespace

VLValue VLJSONSerialization::JSONObjectWithData(std::string_view text, const VLJSONReadingOptions& options,
                                                VLErrorRef* error) {
    // For "ab\xFF" the valid prefix is 2 bytes long, so the error names byte 2.
    size_t validLength = VLValidUTF8PrefixLength(text);
    if (validLength != text.size()) {
        setError(error, VLStringWithFormat("The JSON text is not valid UTF-8 (at byte %zu)", validLength));
        return VLValue();
    }
    // The parser takes a NUL byte for the end of the text and would ignore whatever follows it; JSON
    // has no place for one outside a string, and inside a string it must be escaped.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        setError(error,
                 VLStringWithFormat("The JSON text is not valid: it holds a NUL byte (at byte %zu)", nul));
        return VLValue();
    }
    ValueBuilder builder(options);
    try {
        // sax_parse returns false when the builder stops it or the text is malformed; the
        // builder's message is used whenever it recorded one.
        if (json::sax_parse(text.begin(), text.end(), &builder))
            return builder.takeResult();
        setError(error,
                 builder.failure().empty() ? std::string("The JSON text is not valid") : builder.failure());
    } catch (const std::exception& exception) {
        // Exceptions thrown by the parser or by an allocation become an error here instead of
        // leaving the function.
        setError(error, "The JSON text could not be read: " + readableParserMessage(exception.what()));
    }
    return VLValue();
}

std::optional<std::string> VLJSONSerialization::dataWithJSONObject(const VLValue& object,
                                                                   const VLJSONWritingOptions& options,
                                                                   VLErrorRef* error) {
    // Checked before either pass, so a refused top level costs no walk over the value.
    if (!options.fragmentsAllowed && !object.isArray() && !object.isDictionary()) {
        setError(error, "Invalid top-level type in JSON write");
        return std::nullopt;
    }
    // The counting pass finds any failure and the exact length. The second pass then writes into a
    // string that never grows, and its result is not checked because the same value and options
    // already passed. A substitute runs in both passes.
    JSONWriter<JSONTextLength> counter(options);
    if (!counter.write(object, 0)) {
        setError(error, counter.failure());
        return std::nullopt;
    }
    JSONWriter<std::string> writer(options);
    writer.text().reserve(counter.text().size);
    writer.write(object, 0);
    return std::move(writer.text());
}
