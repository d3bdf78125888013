#pragma once

#include "Platform/Foundation/VLValue.h"

#include <optional>
#include <string>
#include <string_view>

// The contents of a data: URL, read as the Fetch Standard's data: URL processor reads them: the text
// before the first comma is the media type, the rest the body, percent-decoded and then, under
// ";base64", decoded from forgiving Base64 (VLDataURI's strict decoding). The media type is parsed and
// serialised as the MIME Sniffing Standard does; one that does not parse (or none) counts as
// "text/plain;charset=US-ASCII". The processor reads a URL as the URL parser serialises it: callers hand
// it that text. A value type; any thread.
class VLDataURL {
public:
    // Nothing for a text that does not start with "data:" (in any case), has no comma, or has a body
    // that is not Base64 where it should be. A fragment is ignored.
    static std::optional<VLDataURL> parse(std::string_view url);

    // The media type's essence, lower-cased: "text/plain".
    const std::string& MIMEType() const { return _MIMEType; }
    // The charset parameter as the URL names it ("US-ASCII" for the default media type); nothing when
    // it names none.
    const std::optional<std::string>& charset() const { return _charset; }
    // The whole media type serialised, its parameters kept: "text/plain;a=b".
    const std::string& contentType() const { return _contentType; }
    const VLData& body() const { return _body; }
    VLData takeBody() { return std::move(_body); }

private:
    VLDataURL() = default;

    std::string _MIMEType;
    std::optional<std::string> _charset;
    std::string _contentType;
    VLData _body;
};
