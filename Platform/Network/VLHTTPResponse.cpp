/*
 * Builds the head of one response and looks up its header fields. The constructor derives the MIME
 * type from the last Content-Type field. local() builds a response that is not HTTP and overwrites
 * the derived fields afterwards. valueForHeader scans the fields from the end, so a repeated name
 * yields its last value.
 */
#include "Platform/Network/VLHTTPResponse.h"

#include "Platform/Foundation/VLUnicode.h"

VLHTTPResponse::VLHTTPResponse(VLURL url, long statusCode, int64_t expectedContentLength, Headers headers)
    : _url(std::move(url)), _statusCode(statusCode), _expectedContentLength(expectedContentLength),
      _headers(std::move(headers)) {
    if (std::optional<std::string> type = valueForHeader("Content-Type")) {
        // Keeps what comes before the first ';', lower-cased; with no ';', npos as the length
        // keeps the whole value. For example, "Text/HTML ; charset=utf-8" gives "text/html " here,
        // which the trimming below turns into "text/html".
        std::string bare = VLASCIILowercaseString(type->substr(0, type->find(';')));
        const size_t begin = bare.find_first_not_of(" \t");
        const size_t end = bare.find_last_not_of(" \t");
        if (begin != std::string::npos)
            _MIMEType = bare.substr(begin, end - begin + 1);
    }
}

VLHTTPResponse VLHTTPResponse::local(VLURL url, std::string MIMEType,
                                     std::optional<std::string> textEncodingName, std::string contentType,
                                     int64_t expectedContentLength) {
    VLHTTPResponse response(std::move(url), 0, expectedContentLength, {});
    response._MIMEType = std::move(MIMEType);
    response._textEncodingName = std::move(textEncodingName);
    response._contentType = std::move(contentType);
    response._isHTTP = false;
    return response;
}

std::optional<std::string> VLHTTPResponse::valueForHeader(std::string_view name) const {
    const std::string wanted = VLASCIILowercaseString(name);
    for (auto it = _headers.rbegin(); it != _headers.rend(); ++it) {
        if (VLASCIILowercaseString(it->first) == wanted)
            return it->second;
    }
    return std::nullopt;
}
