#pragma once

#include "Platform/Network/VLHTTPRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the Network binding checks of a request before anything is sent, whatever script called it: the
// rules of the Fetch Standard for methods and fields, and of RFC 6455 for subprotocols. Each answers the
// reason for refusing, or nothing. Any thread.

// The method must be an HTTP token and none of CONNECT, TRACE and TRACK; field names must be tokens,
// values must hold no CR, LF or NUL, and no field may be one of the forbidden request headers (Host,
// Cookie, Sec-… and the rest).
std::optional<std::string> VLNetworkRequestRefusal(std::string_view method,
                                                   const VLHTTPRequest::Headers& fields);

// Every subprotocol must be an HTTP token.
std::optional<std::string> VLNetworkSubprotocolsRefusal(const std::vector<std::string>& protocols);
