/*
 * Turns a data: URL into its body, MIME type, charset and serialised content type. parse leaves
 * splitting and body decoding to VLDataURI, then runs the media type through a local MIME type
 * parser. A type starting with ';' gets "text/plain" put in front, and one that does not parse
 * falls back to text/plain;charset=US-ASCII. MediaType holds the parsed essence and parameters and
 * serialises them back, quoting values that are not tokens.
 */
#include "Platform/Network/VLDataURL.h"

#include "Platform/Foundation/VLDataURI.h"
#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace {

bool isHTTPWhitespace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isTokenCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isQuotedStringCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab and every byte from 0x20 up except DEL, bytes above 0x7F included.
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

// The value of an HTTP quoted string starting at `position` (on its opening quote), its escapes
// undone; `position` ends after the closing quote or at the end.
std::string quotedStringValue(std::string_view input, size_t& position) {
    std::string value;
    // Past the opening quote.
    ++position;
    while (position < input.size()) {
        const char c = input[position++];
        if (c == '"')
            break;
        if (c == '\\') {
            if (position >= input.size()) {
                value += '\\';
                break;
            }
            // The escaped character is kept as it is: "a\"b" gives a"b. A backslash at the very
            // end is kept literally.
            value += input[position++];
            continue;
        }
        value += c;
    }
    return value;
}

size_t endOf(std::string_view input, char c, size_t from) {
    // npos becomes the input's size.
    return std::min(input.find(c, from), input.size());
}

std::string_view withoutTrailingWhitespace(std::string_view text) {
    while (!text.empty() && isHTTPWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

struct MediaType {
    std::string essence;
    // Names lower-cased, each once, in the order first given.
    std::vector<std::pair<std::string, std::string>> parameters;

    const std::string* parameter(std::string_view name) const {
        for (const auto& [key, value] : parameters) {
            if (key == name)
                return &value;
        }
        return nullptr;
    }

    // The MIME Sniffing Standard's serialisation: a value that is empty or not a token is quoted.
    std::string serialized() const {
        std::string text = essence;
        for (const auto& [name, value] : parameters) {
            text += ';' + name + '=';
            // An empty value is not a token, so it is written as "".
            if (isToken(value)) {
                text += value;
                continue;
            }
            text += '"';
            for (const char c : value) {
                if (c == '"' || c == '\\')
                    text += '\\';
                text += c;
            }
            text += '"';
        }
        return text;
    }
};

// The MIME Sniffing Standard's MIME type parser.
std::optional<MediaType> parseMediaType(std::string_view input) {
    while (!input.empty() && isHTTPWhitespace(input.front()))
        input.remove_prefix(1);
    input = withoutTrailingWhitespace(input);
    const size_t slash = input.find('/');
    if (slash == std::string_view::npos || !isToken(input.substr(0, slash)))
        return std::nullopt;
    // The subtype runs to the first ';' after the slash; only its trailing whitespace is trimmed,
    // so "text/ plain" fails because a space is not a token character.
    size_t position = endOf(input, ';', slash);
    const std::string_view subtype = withoutTrailingWhitespace(input.substr(slash + 1, position - slash - 1));
    if (!isToken(subtype))
        return std::nullopt;
    MediaType type{VLASCIILowercaseString(input.substr(0, slash)) + "/" + VLASCIILowercaseString(subtype),
                   {}};

    while (position < input.size()) {
        ++position; // the ';'
        while (position < input.size() && isHTTPWhitespace(input[position]))
            ++position;
        // A name ends at ';' or '='.
        const size_t nameEnd = std::min(input.find_first_of(";=", position), input.size());
        std::string name = VLASCIILowercaseString(input.substr(position, nameEnd - position));
        position = nameEnd;
        // A name with no '=' is skipped.
        if (position < input.size() && input[position] == ';')
            continue;
        ++position; // the '=', or past the end
        // The input ended on a name with no '=': nothing more to read.
        if (position > input.size())
            break;
        std::string value;
        if (position < input.size() && input[position] == '"') {
            value = quotedStringValue(input, position);
            // Whatever follows the closing quote up to the next ';' is ignored: a="b"c;d=e gives
            // a=b and d=e.
            position = endOf(input, ';', position);
        } else {
            const size_t valueEnd = endOf(input, ';', position);
            value = std::string(withoutTrailingWhitespace(input.substr(position, valueEnd - position)));
            position = valueEnd;
            // An empty unquoted value is skipped; a quoted empty one is kept.
            if (value.empty())
                continue;
        }
        // Kept only with a token name, allowed value characters and a name not seen yet:
        // charset=a;charset=b keeps a.
        if (isToken(name) && std::all_of(value.begin(), value.end(), isQuotedStringCharacter) &&
            !type.parameter(name))
            type.parameters.emplace_back(std::move(name), std::move(value));
    }
    return type;
}

} // namespace

std::optional<VLDataURL> VLDataURL::parse(std::string_view url) {
    std::optional<VLDataURI> uri = VLDataURI::parse(url);
    if (!uri)
        return std::nullopt;
    std::optional<VLData> body = uri->decodedBody(VLDataURI::Decoding::Strict);
    // A body that does not decode strictly means no URL at all.
    if (!body)
        return std::nullopt;

    VLDataURL result;
    result._body = std::move(*body);
    const std::string_view mediaType = uri->mediaType();
    const std::string typeText =
        (!mediaType.empty() && mediaType.front() == ';' ? "text/plain" : "") + std::string(mediaType);
    std::optional<MediaType> type = parseMediaType(typeText);
    if (!type)
        type = MediaType{"text/plain", {{"charset", "US-ASCII"}}};
    result._contentType = type->serialized();
    // The charset keeps the URL's case; only names and the essence are lower-cased.
    if (const std::string* charset = type->parameter("charset"))
        result._charset = *charset;
    // Moved out last, after serialized has read it.
    result._MIMEType = std::move(type->essence);
    return result;
}
