/*
 * Checks a request's method and header fields, and a WebSocket's subprotocols, against token
 * syntax and the forbidden methods and header names, answering the first refusal met as a message.
 * Method-override headers are also refused when any of their comma-separated values names a
 * forbidden method.
 */
#include "Modules/Network/VLNetworkRequestChecks.h"

#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <array>

namespace {

bool isTokenCharacter(char c) {
    // ASCII letters, digits and these symbols only; space, colon, slash and any byte above 0x7F
    // fail.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

bool isForbiddenMethod(std::string_view method) {
    // Compared in uppercase, so "connect" and "Trace" are forbidden too.
    const std::string upper = VLASCIIUppercaseString(method);
    return upper == "CONNECT" || upper == "TRACE" || upper == "TRACK";
}

// The forbidden request headers: names that only the user agent sets.
bool isForbiddenName(std::string_view name, std::string_view value) {
    static constexpr std::array<std::string_view, 21> kNames = {"accept-charset",
                                                                "accept-encoding",
                                                                "access-control-request-headers",
                                                                "access-control-request-method",
                                                                "connection",
                                                                "content-length",
                                                                "cookie",
                                                                "cookie2",
                                                                "date",
                                                                "dnt",
                                                                "expect",
                                                                "host",
                                                                "keep-alive",
                                                                "origin",
                                                                "referer",
                                                                "set-cookie",
                                                                "te",
                                                                "trailer",
                                                                "transfer-encoding",
                                                                "upgrade",
                                                                "via"};
    const std::string lower = VLASCIILowercaseString(name);
    // Names are lowercased first, and any name starting with Proxy- or Sec- is forbidden whatever
    // follows: "Sec-WebSocket-Key" is refused.
    if (std::find(kNames.begin(), kNames.end(), lower) != kNames.end() || lower.starts_with("proxy-") ||
        lower.starts_with("sec-"))
        return true;
    // A method override that names a forbidden method, among the values of its list.
    if (lower != "x-http-method" && lower != "x-http-method-override" && lower != "x-method-override")
        return false;
    // Each comma-separated value is trimmed and checked: "GET, trace" is refused at its second
    // value, while empty values between commas pass.
    for (std::string_view rest = value; !rest.empty();) {
        const size_t comma = rest.find(',');
        if (isForbiddenMethod(VLStringByTrimmingWhitespaceAndNewlines(rest.substr(0, comma))))
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

} // namespace

std::optional<std::string> VLNetworkRequestRefusal(std::string_view method,
                                                   const VLHTTPRequest::Headers& fields) {
    // The token test comes first, so "TRACE " with a trailing space is reported as invalid, not
    // forbidden, and an empty method is invalid.
    if (!isToken(method))
        return VLStringWithFormat("The method \"%@\" is not a valid HTTP method", method);
    if (isForbiddenMethod(method))
        return VLStringWithFormat("The method \"%@\" is forbidden", method);
    // Fields are checked in the container's order and the first failure is answered.
    for (const auto& [name, value] : fields) {
        if (!isToken(name))
            return VLStringWithFormat("The header name \"%@\" is not valid", name);
        // The length 3 keeps the NUL in the set; the literal alone would end the view before it.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return VLStringWithFormat("The value of the header \"%@\" is not valid", name);
        if (isForbiddenName(name, value))
            return VLStringWithFormat("The header \"%@\" can't be set by content", name);
    }
    return std::nullopt;
}

std::optional<std::string> VLNetworkSubprotocolsRefusal(const std::vector<std::string>& protocols) {
    // An empty list passes; duplicate subprotocols are not refused here.
    for (const std::string& protocol : protocols) {
        if (!isToken(protocol))
            return VLStringWithFormat("The subprotocol \"%@\" is not valid", protocol);
    }
    return std::nullopt;
}
