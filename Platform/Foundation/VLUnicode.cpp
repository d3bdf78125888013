/*
 * Converts text between UTF-8, WTF-8 and UTF-16 and provides scanning helpers. A strict decoder
 * checks each UTF-8 sequence. A lenient one built on it turns a bad byte into the replacement
 * character and moves on by one byte, while the lossy converter skips a whole maximal subpart per
 * replacement. A vectorised ASCII prefix scan lets validation and length counting skip long ASCII
 * runs. Case-insensitive comparison takes a byte-level path for ASCII and otherwise folds through
 * GLib.
 */
#include "Platform/Foundation/VLUnicode.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>

namespace {

// Writes 1 to 4 bytes chosen by range: U+00E9 gives 0xC3 0xA9. Surrogate values are encoded like
// any other three-byte value, which is how WTF-8 output is produced.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Values from U+10000 split into a pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D and
// 0xDE00.
void appendUTF16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

// Decodes the code point at `i` and advances past it; nothing (and `i` unchanged) for a malformed
// sequence: overlong forms, surrogates, values above U+10FFFF, truncation.
std::optional<char32_t> decodeUTF8Strict(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // length counts continuation bytes, and minimum is the smallest value needing that length, so
    // an overlong form such as 0xC0 0x80, which decodes to 0, is refused.
    size_t length;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte, or a lead of 0xF8 and above, begins no sequence.
        return std::nullopt;
    }
    // Bounds are checked before any continuation byte is read, so a sequence cut off at the end
    // fails here with i unchanged.
    if (i + 1 + length > text.size())
        return std::nullopt;
    for (size_t k = 1; k <= length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // Refusing surrogates means the WTF-8 bytes of a lone surrogate fail here and have to be
    // caught by decodeSurrogate first.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    i += 1 + length;
    return c;
}

// A malformed sequence counts as one replacement character for its first byte only, so decoding
// resynchronises on the next byte.
char32_t decodeUTF8(std::string_view text, size_t& i) {
    if (std::optional<char32_t> c = decodeUTF8Strict(text, i))
        return *c;
    ++i;
    return VLReplacementCharacter;
}

// A lone surrogate's three bytes at `i`, as WTF-8 writes them: its unit, and `i` advanced past them.
std::optional<char16_t> decodeSurrogate(std::string_view text, size_t& i) {
    // Only a 0xED lead with a second byte from 0xA0 to 0xBF encodes a surrogate; 0xED followed by
    // 0x80 to 0x9F is ordinary UTF-8 for the strict decoder.
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xED)
        return std::nullopt;
    const auto second = static_cast<unsigned char>(text[i + 1]),
               third = static_cast<unsigned char>(text[i + 2]);
    if (second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80)
        return std::nullopt;
    i += 3;
    // The lead's low bits are fixed at 0xD, so 0xED 0xA0 0x80 gives 0xD000 | 0x800 = 0xD800.
    return char16_t(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F));
}

std::u16string utf16FromUTF8(std::string_view utf8, bool keepsSurrogates) {
    std::u16string out;
    // One unit per byte is the most the output can need, since no character takes more UTF-16
    // units than UTF-8 bytes.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += char16_t(byte);
            ++i;
        } else if (std::optional<char16_t> surrogate =
                       keepsSurrogates ? decodeSurrogate(utf8, i) : std::nullopt) {
            out += *surrogate;
        } else {
            appendUTF16(out, decodeUTF8(utf8, i));
        }
    }
    return out;
}

// Lone surrogates become U+FFFD, or with keepsSurrogates their own three bytes.
std::string utf8FromUTF16(std::u16string_view utf16, bool keepsSurrogates) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A high surrogate followed by a low one combines into one code point, and i skips the
        // second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF && !keepsSurrogates) {
            c = VLReplacementCharacter;
        }
        appendUTF8(out, c);
    }
    return out;
}

// The length of the maximal subpart at the start of an invalid sequence: the lead byte, when it can
// begin a sequence, and the continuation bytes that may follow it there. At least 1.
size_t maximalSubpartLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t needed;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        // Only the first continuation byte has a narrowed range: after 0xE0 it must be at least
        // 0xA0, after 0xED at most 0x9F, and the rest reset to 0x80 to 0xBF.
        lower = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        upper = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        lower = lead == 0xF0 ? 0x90 : 0x80;
        upper = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 1;
    }
    size_t length = 1;
    // Counts fitting continuation bytes until enough are seen or the text ends: 0xE2 0x82 followed
    // by 'A' gives 2, so 'A' is kept.
    while (length <= needed && length < text.size()) {
        const auto next = static_cast<unsigned char>(text[length]);
        if (next < lower || next > upper)
            break;
        lower = 0x80, upper = 0xBF;
        ++length;
    }
    return length;
}

bool isWhitespaceOrNewline(char32_t c) {
    switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Flipping bit 0x20 moves an ASCII letter between cases; only bytes from From to To change, so no
// non-ASCII byte is touched.
template <char From, char To>
std::string changeASCIICase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= From && c <= To)
            c = char(c ^ 0x20);
    return result;
}

} // namespace

std::u16string VLUTF16FromUTF8(std::string_view utf8) {
    return utf16FromUTF8(utf8, false);
}

std::u16string VLUTF16FromWTF8(std::string_view wtf8) {
    return utf16FromUTF8(wtf8, true);
}

std::optional<std::u16string> VLUTF16FromUTF8Decoding(std::string_view bytes, bool fatal) {
    // Valid input is converted directly. Otherwise fatal gives nothing, and non-fatal first
    // replaces each bad maximal subpart with the replacement character.
    if (VLIsValidUTF8(bytes))
        return VLUTF16FromUTF8(bytes);
    if (fatal)
        return std::nullopt;
    return VLUTF16FromUTF8(VLUTF8ByDecodingLossily(bytes));
}

std::string VLUTF8FromUTF16(std::u16string_view utf16) {
    return utf8FromUTF16(utf16, false);
}

std::string VLWTF8FromUTF16(std::u16string_view utf16) {
    return utf8FromUTF16(utf16, true);
}

namespace {

// How many bytes at the start of the text are ASCII, found a block at a time.
size_t asciiPrefixLength(std::string_view text) {
    const char* bytes = text.data();
    size_t length = text.size();
#if defined(__SSE2__)
    // Blocks of 64 bytes, one test each: the high bits of four vectors together.
    for (; length >= 64; bytes += 64, length -= 64) {
        // Unaligned loads, so the text needs no alignment. A block with any high bit stops this
        // loop without advancing, and the loops below find the exact position inside it.
        const auto* block = reinterpret_cast<const __m128i*>(bytes);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                         _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
        if (_mm_movemask_epi8(any))
            break;
    }
#endif
    constexpr uint64_t kHighBits = 0x8080808080808080;
    // The same test eight bytes at a time on a copied word; kHighBits has the top bit of every
    // byte set.
    for (; length >= 8; bytes += 8, length -= 8) {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof(word));
        if (word & kHighBits)
            break;
    }
    // Stops at the first non-ASCII byte, so the pointer difference is the prefix length.
    for (; length > 0 && !(static_cast<unsigned char>(*bytes) & 0x80); ++bytes, --length) {
    }
    return size_t(bytes - text.data());
}

} // namespace

bool VLIsASCII(std::string_view text) {
    return asciiPrefixLength(text) == text.size();
}

bool VLIsValidUTF8(std::string_view text) {
    return VLValidUTF8PrefixLength(text) == text.size();
}

size_t VLValidUTF8PrefixLength(std::string_view text) {
    size_t i = 0;
    // ASCII runs, the bulk of script texts, are skipped a block at a time.
    while (i < text.size()) {
        // Each pass skips ASCII, then strictly decodes one non-ASCII sequence; a failure leaves i
        // at the start of the bad sequence, which is the answer.
        i += asciiPrefixLength(text.substr(i));
        if (i == text.size() || !decodeUTF8Strict(text, i))
            break;
    }
    return i;
}

std::string VLUTF8ByDecodingLossily(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        // Alternates between copying the longest valid prefix and replacing one maximal subpart:
        // 'a' 0xE2 0x82 'b' becomes 'a', one replacement character, 'b'.
        const size_t valid = VLValidUTF8PrefixLength(bytes);
        out.append(bytes.substr(0, valid));
        bytes.remove_prefix(valid);
        if (bytes.empty())
            break;
        appendUTF8(out, VLReplacementCharacter);
        bytes.remove_prefix(maximalSubpartLength(bytes));
    }
    return out;
}

size_t VLUTF16Length(std::string_view utf8) {
    size_t length = 0;
    for (size_t i = 0; i < utf8.size();) {
        // Runs of ASCII, one unit a byte, are counted without decoding.
        const size_t ascii = asciiPrefixLength(utf8.substr(i));
        length += ascii;
        i += ascii;
        if (i < utf8.size())
            length += decodeUTF8(utf8, i) < 0x10000 ? 1 : 2;
    }
    return length;
}

std::string_view VLStringByTrimmingWhitespaceAndNewlines(std::string_view text) {
    size_t start = text.size();
    size_t end = 0;
    // One pass decodes every character: start ends as the offset of the first non-whitespace
    // character and end just past the last one. Malformed bytes decode to the replacement
    // character and count as content.
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        if (!isWhitespaceOrNewline(decodeUTF8(text, i))) {
            start = std::min(start, at);
            end = i;
        }
    }
    // Empty or all-whitespace text gives a default empty view, not one into text.
    return start < end ? text.substr(start, end - start) : std::string_view();
}

int VLHexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t VLWhitespaceAndNewlineLength(std::string_view text, size_t position) {
    if (position >= text.size())
        return 0;
    size_t end = position;
    // Looks at a single character and returns its byte length when it is whitespace, so a run
    // takes repeated calls.
    return isWhitespaceOrNewline(decodeUTF8(text, end)) ? end - position : 0;
}

size_t VLLetterRunLength(std::string_view text, size_t position) {
    size_t end = position;
    while (end < text.size()) {
        size_t next = end;
        // Decodes leniently one character per step, so the length is in bytes and ends at the
        // first character GLib does not class as a letter.
        if (!g_unichar_isalpha(gunichar(decodeUTF8(text, next))))
            break;
        end = next;
    }
    return end - position;
}

bool VLStringsEqualIgnoringCase(std::string_view a, std::string_view b) {
    // Pure ASCII compares after lowercasing both sides; the sizes are compared first because ASCII
    // case changes never alter length.
    if (VLIsASCII(a) && VLIsASCII(b))
        return a.size() == b.size() && changeASCIICase<'A', 'Z'>(a) == changeASCIICase<'A', 'Z'>(b);
    // GLib's folded text ends at its first U+0000: each run between them is folded on its own.
    auto fold = [](std::string_view text) {
        // The lossy decode gives GLib valid UTF-8, and each U+0000 is copied between the folded
        // runs, so "a\0B" and "A\0b" compare equal.
        const std::string valid = VLUTF8ByDecodingLossily(text);
        std::string result;
        for (size_t start = 0; start <= valid.size();) {
            const size_t end = std::min(valid.find('\0', start), valid.size());
            // The explicit length makes GLib fold exactly end - start bytes; the newly allocated
            // result is freed once appended.
            gchar* folded = g_utf8_casefold(valid.data() + start, gssize(end - start));
            result += folded;
            g_free(folded);
            if (end < valid.size())
                result += '\0';
            start = end + 1;
        }
        return result;
    };
    return fold(a) == fold(b);
}

std::string VLASCIILowercaseString(std::string_view text) {
    return changeASCIICase<'A', 'Z'>(text);
}

std::string VLASCIIUppercaseString(std::string_view text) {
    return changeASCIICase<'a', 'z'>(text);
}
