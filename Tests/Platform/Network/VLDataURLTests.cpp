/*
 * Checks VLDataURL::parse against a table of data: URLs. Each expected string joins the MIME type,
 * the charset (or "-" when there is none), the full content type and the decoded body with single
 * spaces, and nullopt means parse must refuse the URL. The loop renders every parsed result into
 * that same form, so one comparison covers all four fields at once.
 */
#include "Platform/Network/VLDataURL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(VLDataURL, ReadsTheMediaTypeAndTheBodyAsFetchDoes) {
    struct Case {
        // Kept as a raw C string so a case's URL can be printed beside a failing comparison.
        const char* url;
        // "type charset|- content-type body", or nothing when the URL does not read.
        std::optional<std::string> read;
    };
    // As the cases show, a plain body defaults to text/plain with US-ASCII, while a base64 body
    // given an explicit type carries no charset at all: "data:text/plain;base64,aGk=" reads as
    // "text/plain - text/plain hi".
    const Case cases[] = {
        {"data:,hello", "text/plain US-ASCII text/plain;charset=US-ASCII hello"},
        {"DATA:,a%20b%2", "text/plain US-ASCII text/plain;charset=US-ASCII a b%2"},
        {"data:Text/HTML;Charset=\"utf-8\";x=y,<p>", "text/html utf-8 text/html;charset=utf-8;x=y <p>"},
        {"data: text/plain ; charset=ascii ;charset=latin1,x", "text/plain ascii text/plain;charset=ascii x"},
        {"data:text/plain;charset=\"a\\\"b\",x", "text/plain a\"b text/plain;charset=\"a\\\"b\" x"},
        {"data:;charset=utf-8,x", "text/plain utf-8 text/plain;charset=utf-8 x"},
        {"data:nonsense,x", "text/plain US-ASCII text/plain;charset=US-ASCII x"},
        {"data:text/plain;base64,aGk=", "text/plain - text/plain hi"},
        {"data:;base64 ,aGk=", "text/plain US-ASCII text/plain;charset=US-ASCII hi"},
        {"data:image/png;BASE64,aG k\n=", "image/png - image/png hi"},
        {"data:;base64,aGk", "text/plain US-ASCII text/plain;charset=US-ASCII hi"},
        {"data:;base64,aG%6B=", "text/plain US-ASCII text/plain;charset=US-ASCII hi"},
        {"data:base64,aGk=", "text/plain US-ASCII text/plain;charset=US-ASCII aGk="},
        {"data:,#fragment", "text/plain US-ASCII text/plain;charset=US-ASCII "},
        {"data:;base64,a", std::nullopt},
        {"data:;base64,a=b=", std::nullopt},
        {"data:;base64,a!==", std::nullopt},
        {"data:no comma", std::nullopt},
        {"http:,x", std::nullopt},
        {"data", std::nullopt},
    };
    for (const Case& c : cases) {
        // A URL that does not read leaves parsed empty, so read stays nullopt and must match a
        // nullopt case.
        std::optional<VLDataURL> parsed = VLDataURL::parse(c.url);
        std::optional<std::string> read;
        if (parsed)
            read = parsed->MIMEType() + " " + parsed->charset().value_or("-") + " " + parsed->contentType() +
                   " " + std::string(parsed->body().begin(), parsed->body().end());
        // Streaming the URL names the failing case, since one test covers the whole table.
        EXPECT_EQ(read, c.read) << c.url;
    }
}
