/*
 * Exercises the network binding that widget scripts reach through `request` and the `native`
 * object. Each test runs script text in a `VLNetworkTestWidget`, then compares the lines its
 * listeners log (`calls`) and the text passed to their `complete` listener (`completion`) with
 * expected strings. A local `VLHTTPTestServer` serves routes and records what it receives.
 * `VLScopedTableHostResolver` decides what names resolve to and can hold lookups. Listener calls
 * arrive after the script call returns, so the tests wait on the main queue with `runUntil`,
 * `completion` and `settle` before checking.
 */
#include "Modules/Network/VLNetworkJSBinding.h"

#include "Core/Engine/Support/VLProduct.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLRuntime.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLPreferredLanguages.h"
#include "Platform/Network/VLHTTPDataTask.h"
#include "Tests/Modules/Network/VLNetworkTestWidget.h"
#include "Tests/Support/VLHTTPTestServer.h"
#include "Tests/Support/VLTableHostResolver.h"
#include "Tests/Support/VLTestSignal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Server = VLHTTPTestServer;
using testing::StartsWith;

// Wraps text as a JavaScript single-quoted literal for splicing into script source; nothing is
// escaped, so the text must hold no single quote, backslash or line break.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// The listener's line for a response, as JSON.stringify writes it.
std::string responseLine(int status, const std::string& statusText, const std::string& url, bool redirected,
                         const std::string& headers) {
    // Fields appear in the order the listener prints them, and `headers` is spliced in as
    // ready-made JSON. For example, (404, "Not Found", "x", false, "[]") gives `response
    // {"status":404,"statusText":"Not Found","url":"x","redirected":false,"headers":[]}`.
    return "response {\"status\":" + std::to_string(status) + ",\"statusText\":\"" + statusText +
           "\",\"url\":\"" + url + "\",\"redirected\":" + (redirected ? "true" : "false") +
           ",\"headers\":" + headers + "}";
}

// A route whose body never ends, so a request to it stays open until it is aborted or the runtime
// ends.
Server::Response endlessBody() {
    Server::Response endless;
    endless.endless = true;
    return endless;
}

// The completion text for a TypeError. The message goes in unescaped, so callers pass it already
// JSON-escaped; that is why the expected messages below carry `\\\"` for a quote.
std::string typeError(const std::string& message) {
    return "{\"name\":\"TypeError\",\"message\":\"" + message + "\"}";
}

} // namespace

// Three requests are made inside one `console.log`, so "ids 1 2 3" shows identifiers are handed
// out in call order. "returned" coming second shows that no listener ran during the calls. The
// seven later lines are the listener output: three for a, one for b, three for c.
TEST(VLNetworkJSBinding, ListenersHearResponseDataAndCompleteInOrderAndNeverDuringTheRequestCall) {
    Server server;
    Server::Response hello = Server::Response::text("hello");
    hello.headers = {{"X-Test", "1"}};
    server.route("/hello", hello);
    // Guards the list that the exception handler fills and the test reads at the end.
    std::mutex lock;
    std::vector<std::string> exceptions;
    // The configure step first grants network access, then installs a handler that records each
    // reported script exception.
    VLNetworkTestWidget widget([&](VLLocalPathLaunchPayload& payload) {
        VLNetworkAccess()(payload);
        payload.setExceptionHandler([&](const std::string& message, const auto&) {
            std::lock_guard guard(lock);
            exceptions.push_back(message);
        });
    });
    ASSERT_TRUE(widget.runtime());

    widget.run("console.log('ids', request('a', {url: " + quoted(server.url("/hello")) +
               "}), request('b', {url: ''}), request('c', {url: 'data:,x'})); console.log('returned')");
    // A completion of "null" means the request ended without error.
    EXPECT_EQ(widget.completion("a"), "null");
    // Even an invalid URL is reported through the complete listener, after the call, rather than
    // by throwing.
    EXPECT_EQ(widget.completion("b"), typeError("Invalid URL: "));
    EXPECT_EQ(widget.completion("c"), "null");
    using testing::_;
    EXPECT_THAT(widget.widget().console(),
                testing::ElementsAre("log: ids 1 2 3", "log: returned", _, _, _, _, _, _, _));
    // The server appends Content-Length after the route's own X-Test header, and the header list
    // keeps that order.
    EXPECT_EQ(widget.calls("a"), (Lines{responseLine(200, "OK", server.url("/hello"), false,
                                                     "[[\"X-Test\",\"1\"],[\"Content-Length\",\"5\"]]"),
                                        "data 5 \"hello\"", "complete null"}));
    // A request refused before sending hears only `complete`, never `response` or `data`.
    EXPECT_EQ(widget.calls("b"), Lines{"complete " + typeError("Invalid URL: ")});

    // Fewer than two objects, or options that are no dictionary, make no request.
    EXPECT_EQ(widget.text("[native.request({url: 'data:,'}), native.request('x', {}), "
                          "native.request({url: 'data:,'}, 1)].join()"),
              ",,");

    // What a listener throws is reported, and the request goes on.
    widget.run(
        "native.request({url: " + quoted(server.url("/hello")) +
        "}, {response() { throw new Error('boom'); }, data() { console.log('d data'); }, complete(e) { "
        "console.log('d complete', e); }})");
    // The listener logs "d data", which `calls("d")` reports without its name as "data".
    EXPECT_EQ(widget.completion("d"), "null");
    EXPECT_EQ(widget.calls("d"), (Lines{"data", "complete null"}));
    std::lock_guard guard(lock);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_THAT(exceptions.front(), StartsWith("Error: boom"));
}

// Each case builds a fresh widget from its own configure step. An empty step grants no network
// permission. Every case must complete with its TypeError as the only call.
TEST(VLNetworkJSBinding, FailuresCompleteWithTheirTexts) {
    Server server;
    server.route("/moved", Server::Response::redirect(302, "/hello"));
    VLScopedTableHostResolver resolver;
    // fixture.test is made to resolve to the loopback address, so the "resolved" case gets past
    // the domain list and is refused at the address check.
    resolver->answer("fixture.test", {"127.0.0.1"});
    const std::string port = std::to_string(server.port());
    // At 218 characters, this URL is longer than the 128 the message keeps, so the expected text
    // cuts it and adds "…".
    const std::string longURL = "http://other.test/" + std::string(200, 'x');

    struct Case {
        const char* name;
        VLTestWidget::Configure access;
        std::string options;
        std::string message;
    };
    const Case cases[] = {
        {"empty", {}, "{url: ''}", "Invalid URL: "},
        {"control", {}, "{url: 'http://a/\\n'}", "Invalid URL: http://a/\\n"},
        {"scheme", {}, "{url: 'FTP://h/x'}", "URL scheme \\\"FTP\\\" is not supported"},
        {"permission",
         {},
         "{url: " + quoted(server.url("/hello")) + "}",
         "Can't reach " + server.url("/hello") +
             ": network access needs the \\\"network\\\" permission in manifest.json"},
        {"file post", {}, "{url: 'index.js', method: 'POST'}", "Only GET and HEAD can read files, not POST"},
        {"blob put",
         {},
         "{url: native.createObjectURL(new Uint8Array(1)), method: 'PUT'}",
         "Only GET can read blob URLs, not PUT"},
        {"address", VLNetworkAccess({{"fixture.test"}}), "{url: 'http://127.0.0.1:" + port + "/hello'}",
         "Can't reach http://127.0.0.1:" + port +
             "/hello: \\\"127.0.0.1\\\" is an IP address or a local name, which content can't reach"},
        {"domain", VLNetworkAccess({{"fixture.test"}}), "{url: 'http://other.test/a'}",
         "Can't reach http://other.test/a: \\\"other.test\\\" isn't one of the domains in network.domains of "
         "manifest.json"},
        {"resolved", VLNetworkAccess({{"fixture.test"}}), "{url: 'http://fixture.test:" + port + "/hello'}",
         "Can't reach http://fixture.test:" + port +
             "/hello: \\\"fixture.test\\\" resolves to a local network address, which content can't reach"},
        {"cut", VLNetworkAccess({{"fixture.test"}}), "{url: " + quoted(longURL) + "}",
         "Can't reach " + longURL.substr(0, 128) +
             "…: \\\"other.test\\\" isn't one of the domains in network.domains of manifest.json"},
        {"redirect", VLNetworkAccess(), "{url: " + quoted(server.url("/moved")) + ", redirect: 'error'}",
         "The response redirected, but the request's redirect mode is \\\"error\\\""},
        {"cached", VLNetworkAccess(), "{url: " + quoted(server.url("/moved")) + ", cache: 'only-if-cached'}",
         "resource unavailable"},
    };
    // A refusal must produce exactly one call, the complete line, with no response before it.
    for (const Case& c : cases) {
        VLNetworkTestWidget widget(c.access);
        ASSERT_TRUE(widget.runtime()) << c.name;
        widget.run("request('r', " + c.options + ")");
        EXPECT_EQ(widget.completion("r"), typeError(c.message)) << c.name;
        EXPECT_EQ(widget.calls("r").size(), 1u) << c.name;
    }

    // A blob URL that has already been revoked fails as not found. Only the prefix is compared,
    // since the rest of the URL is generated.
    VLNetworkTestWidget widget;
    widget.run("const revoked = native.createObjectURL(new Uint8Array(1)); native.revokeObjectURL(revoked); "
               "request('r', {url: revoked})");
    EXPECT_THAT(widget.completion("r"),
                StartsWith("{\"name\":\"TypeError\",\"message\":\"Blob URL not found: "
                           "blob:null/"));
}

// The native side checks what it would send, whoever calls it: a request that would put a line of its
// own into the head, or a field that content may not set, fails with its reason and sends nothing.
TEST(VLNetworkJSBinding, RequestsThatWouldBreakTheHeadFailAndSendNothing) {
    // One widget serves every case, and a single server checks afterwards that none of them sent
    // anything.
    Server server;
    const std::string url = quoted(server.url("/hello"));
    const struct {
        std::string options;
        std::string message;
    } cases[] = {
        {"method: 'GET / HTTP/1.1\\r\\nHost: x\\r\\n\\r\\nGET'",
         "The method \\\"GET / HTTP/1.1\\r\\nHost: x\\r\\n\\r\\nGET\\\" is not a valid HTTP method"},
        {"method: 'CONNECT'", "The method \\\"CONNECT\\\" is forbidden"},
        {"method: 'trace'", "The method \\\"trace\\\" is forbidden"},
        {"headers: [['x-a\\r\\nx-b', '1']]", "The header name \\\"x-a\\r\\nx-b\\\" is not valid"},
        {"headers: [['x-a:', '1']]", "The header name \\\"x-a:\\\" is not valid"},
        {"headers: [['', '1']]", "The header name \\\"\\\" is not valid"},
        {"headers: [['x-a', '1\\r\\nx-b: 2']]", "The value of the header \\\"x-a\\\" is not valid"},
        {"headers: [['x-a', 'a\\u0000b']]", "The value of the header \\\"x-a\\\" is not valid"},
        {"headers: [['Host', 'elsewhere']]", "The header \\\"Host\\\" can't be set by content"},
        {"headers: [['cookie', 'a=1']]", "The header \\\"cookie\\\" can't be set by content"},
        {"headers: [['Sec-Fetch-Mode', 'cors']]",
         "The header \\\"Sec-Fetch-Mode\\\" can't be set by content"},
        {"headers: [['proxy-authorization', 'x']]",
         "The header \\\"proxy-authorization\\\" can't be set by content"},
        {"headers: [['x-http-method-override', 'TRACE']]",
         "The header \\\"x-http-method-override\\\" can't be set by content"},
    };
    VLNetworkTestWidget widget(VLNetworkAccess());
    for (const auto& c : cases) {
        // Case names r0, r1, … come from each case's index in the array.
        const std::string name = "r" + std::to_string(&c - cases);
        widget.run("request('" + name + "', {url: " + url + ", " + c.options + "})");
        EXPECT_EQ(widget.completion(name), typeError(c.message)) << c.options;
    }
    // Every refusal happened before any request reached the server.
    EXPECT_TRUE(server.requests().empty());
    // A method of token characters and fields of any allowed name go out as they are.
    widget.run("request('ok', {url: " + url + ", method: 'PATCH', headers: [['x-Custom_1', 'a\\tb']]})");
    EXPECT_EQ(widget.completion("ok"), "null");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "PATCH");
    // The field is looked up in lower case even though the script wrote x-Custom_1.
    EXPECT_EQ(server.requests()[0].header("x-custom_1"), "a\tb");
}

// 302 and 303 are followed by default. "manual" hands the redirect response itself to the script,
// and a redirect back to the same path ends in an error.
TEST(VLNetworkJSBinding, RedirectsAreFollowedRefusedOrHandedOverByMode) {
    Server server;
    server.route("/moved", Server::Response::redirect(302, "/hello"));
    server.route("/hello", Server::Response::text("hello"));
    server.route("/see", Server::Response::redirect(303, "/hello"));
    server.route("/loop", Server::Response::redirect(307, "/loop"));
    VLNetworkTestWidget widget(VLNetworkAccess());

    widget.run("request('follow', {url: " + quoted(server.url("/moved")) + "})");
    EXPECT_EQ(widget.completion("follow"), "null");
    // After a followed redirect, the response reports the final URL and `redirected` true.
    EXPECT_EQ(widget.calls("follow").front(),
              responseLine(200, "OK", server.url("/hello"), true, "[[\"Content-Length\",\"5\"]]"));

    widget.run("request('manual', {url: " + quoted(server.url("/moved")) + ", redirect: 'manual'})");
    EXPECT_EQ(widget.completion("manual"), "null");
    // In manual mode the 302 arrives as an ordinary response, with its Location header and its own
    // five-byte body.
    EXPECT_EQ(widget.calls("manual"),
              (Lines{responseLine(302, "Found", server.url("/moved"), false,
                                  "[[\"Location\",\"/hello\"],[\"Content-Length\",\"5\"]]"),
                     "data 5 \"moved\"", "complete null"}));

    widget.run("request('post', {url: " + quoted(server.url("/see")) + ", method: 'POST', body: 'x'})");
    EXPECT_EQ(widget.completion("post"), "null");
    const std::vector<Server::Request> requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    // The last two recorded requests are the original POST with body "x", then the follow-up for
    // the 303.
    EXPECT_EQ(requests[requests.size() - 2].method + " " + requests[requests.size() - 2].body, "POST x");
    // The follow-up after the 303 is a GET to /hello with an empty body.
    EXPECT_EQ(requests.back().method + " " + requests.back().target + " " + requests.back().body,
              "GET /hello ");

    widget.run("request('loop', {url: " + quoted(server.url("/loop")) + "})");
    // Each /loop answer points back at /loop, so following stops with this error.
    EXPECT_EQ(widget.completion("loop"), typeError("too many HTTP redirects"));
}

TEST(VLNetworkJSBinding, FilesAndObjectURLsAnswerLikeAServer) {
    // The widget is built with no network access and two package files, one of them empty.
    VLNetworkTestWidget widget({}, {{"note.txt", "hello"}, {"empty.txt", ""}});
    ASSERT_TRUE(widget.runtime());
    const std::optional<std::string> temp = widget.runtime()->fileSystemManager()->rootOfHost("temp");
    ASSERT_TRUE(temp);
    const std::string json = "{}";
    ASSERT_TRUE(VLWriteFileAtomically(*temp + "/kept.json",
                                      std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size())));

    struct Case {
        const char* name;
        std::string options;
        Lines calls;
    };
    // Package text files answer with Content-Length followed by Content-Type text/plain.
    const std::string textHeaders = "[[\"Content-Length\",\"5\"],[\"Content-Type\",\"text/plain\"]]";
    // Relative URLs are read from the package, and `url` echoes the text as written, so
    // "./note.txt" stays as is. HEAD and empty files produce no data call. A missing file and a
    // path climbing out of the package both answer 404 with no headers.
    const Case cases[] = {
        {"package",
         "{url: 'note.txt'}",
         {responseLine(200, "OK", "note.txt", false, textHeaders), "data 5 \"hello\"", "complete null"}},
        {"head",
         "{url: './note.txt', method: 'HEAD'}",
         {responseLine(200, "OK", "./note.txt", false, textHeaders), "complete null"}},
        {"missing",
         "{url: 'missing.txt'}",
         {responseLine(404, "Not Found", "missing.txt", false, "[]"), "complete null"}},
        {"outside",
         "{url: '../note.txt'}",
         {responseLine(404, "Not Found", "../note.txt", false, "[]"), "complete null"}},
        {"empty",
         "{url: 'empty.txt'}",
         {responseLine(200, "OK", "empty.txt", false,
                       "[[\"Content-Length\",\"0\"],[\"Content-Type\",\"text/plain\"]]"),
          "complete null"}},
        {"sandbox",
         "{url: 'vlfile://temp/kept.json'}",
         {responseLine(200, "OK", "vlfile://temp/kept.json", false,
                       "[[\"Content-Length\",\"2\"],[\"Content-Type\",\"application/json\"]]"),
          "data 2 \"{}\"", "complete null"}},
    };
    for (const Case& c : cases) {
        widget.run(std::string("request('") + c.name + "', " + c.options + ")");
        // Waits for the request to finish before comparing its calls; the returned text is not
        // needed.
        widget.completion(c.name);
        EXPECT_EQ(widget.calls(c.name), c.calls) << c.name;
    }

    // The blob is made with an explicit type, which becomes its Content-Type. A blob made from a
    // string rather than bytes answers with length 0 and no Content-Type.
    widget.run(
        "globalThis.blobURL = native.createObjectURL(new Uint8Array([104, 105]), 'text/x-greeting'); "
        "request('blob', {url: blobURL}); request('untyped', {url: native.createObjectURL('not bytes')})");
    // The generated URL is read back, since the expected response line must contain it.
    const std::string blobURL = widget.text("blobURL");
    EXPECT_EQ(widget.completion("blob"), "null");
    EXPECT_EQ(widget.calls("blob"),
              (Lines{responseLine(200, "OK", blobURL, false,
                                  "[[\"Content-Length\",\"2\"],[\"Content-Type\",\"text/x-greeting\"]]"),
                     "data 2 \"hi\"", "complete null"}));
    EXPECT_EQ(widget.completion("untyped"), "null");
    EXPECT_THAT(widget.calls("untyped").front(),
                testing::EndsWith("\"headers\":[[\"Content-Length\",\"0\"]]}"));
}

// The loop runs once without and once with the domain check configured. The observer records any
// URL handed to the network, and at the end neither the observer nor the resolver has been used.
TEST(VLNetworkJSBinding, DataURLsNeedNoPermissionAndNoCheck) {
    std::mutex lock;
    std::vector<std::string> asked;
    VLScopedTableHostResolver resolver;
    for (const bool checking : {false, true}) {
        // `checking` is captured by value so each widget keeps the flag for its own pass.
        VLNetworkTestWidget widget([&, checking](VLLocalPathLaunchPayload& payload) {
            if (checking)
                VLNetworkAccess({{"fixture.test"}})(payload);
            payload.setNetworkRequestObserver([&](const std::string& url, const auto&) {
                std::lock_guard guard(lock);
                asked.push_back(url);
            });
        });
        // "text" percent-decodes to the 8 bytes "hi there". "default" has no media type. "bad" has
        // invalid base64. The 12,000,000-byte URL is counted across data calls. The fragment in
        // "cut" leaves an empty body.
        widget.run(
            "request('text', {url: 'data:text/plain;charset=utf-8,hi%20there'}); "
            "request('default', {url: 'data:;base64,aGk='}); "
            "request('bad', {url: 'data:image/png;base64,a'}); "
            "native.request({url: 'data:,' + 'a'.repeat(12000000)}, {data(b) { this.n = (this.n || 0) + "
            "b.byteLength; }, complete(e) { console.log('large complete', this.n, e); }}); "
            "request('cut', {url: 'data:,#x'})");
        EXPECT_EQ(widget.completion("text"), "null");
        EXPECT_EQ(widget.calls("text"),
                  (Lines{responseLine(200, "OK", "data:text/plain;charset=utf-8,hi%20there", false,
                                      "[[\"Content-Type\",\"text/plain;charset=utf-8\"]]"),
                         "data 8 \"hi there\"", "complete null"}));
        EXPECT_EQ(widget.completion("default"), "null");
        // A data URL with no media type answers as text/plain;charset=US-ASCII.
        EXPECT_EQ(widget.calls("default").front(),
                  responseLine(200, "OK", "data:;base64,aGk=", false,
                               "[[\"Content-Type\",\"text/plain;charset=US-ASCII\"]]"));
        EXPECT_EQ(widget.completion("bad"), typeError("bad URL"));
        EXPECT_EQ(widget.completion("cut"), "null");
        // Only response and complete are heard, since "#x" is a fragment and the body is empty.
        EXPECT_EQ(widget.calls("cut").size(), 2u) << "no data";
        // The count reaches the full 12,000,000 bytes, whatever size the chunks have.
        EXPECT_EQ(widget.completion("large"), "12000000 null");
    }
    std::lock_guard guard(lock);
    EXPECT_EQ(asked, Lines{});
    EXPECT_EQ(resolver->lookups("fixture.test"), 0);
}

// The data listener aborts on its first chunk and then starts another request. Once that request
// completes, the aborted one must have heard nothing further, not even `complete`.
TEST(VLNetworkJSBinding, AnAbortedRequestHearsNothingMore) {
    Server server;
    server.route("/endless", endlessBody());
    // The other request's connection closes too, so that only an open transfer would keep one.
    Server::Response hello = Server::Response::text("hello");
    // Once the hello connection closes too, an open connection could only be left by the aborted
    // transfer.
    hello.headers = {{"Connection", "close"}};
    server.route("/hello", hello);
    VLNetworkTestWidget widget(VLNetworkAccess());
    widget.run(
        "globalThis.endless = native.request({url: " + quoted(server.url("/endless")) +
        "}, {data() { if (!this.done) { this.done = true; native.abort(endless); console.log('e aborted'); "
        "request('after', {url: " +
        quoted(server.url("/hello")) + "}); } }, complete(e) { console.log('e complete'); }})");
    EXPECT_EQ(widget.completion("after"), "null");
    widget.widget().settle();
    // Only the listener's own "e aborted" line is present; `complete` never ran.
    EXPECT_EQ(widget.calls("e"), Lines{"aborted"});
    EXPECT_TRUE(VLMainQueue::runUntil([&] { return server.openConnectionCount() == 0; }));
    // The aborted request no longer counts among the binding's requests.
    widget.withBinding([](VLNetworkJSBinding& binding) { EXPECT_EQ(binding.requestCount(), 0u); });
}

TEST(VLNetworkJSBinding, APausedRequestHearsNothingUntilResumed) {
    Server server;
    Server::Response held;
    // The server sends 10,000 of the 20,000 bytes, then waits for the signal before sending the
    // rest.
    held.generatedLength = 20000;
    held.hold = std::make_shared<VLTestSignal>();
    held.holdAfterBytes = 10000;
    server.route("/held", held);
    VLNetworkTestWidget widget(VLNetworkAccess());
    // The returned identifier is later spliced in with `std::to_string`, for example "1.000000",
    // which the script reads as the number 1.
    const double identifier = widget.number("request('p', {url: " + quoted(server.url("/held")) + "})");
    const auto received = [&] {
        size_t bytes = 0;
        // Sums the byte counts from the data lines. `stoul` on "5 \"hello\"" stops at the space
        // and yields 5.
        for (const std::string& call : widget.calls("p")) {
            if (call.starts_with("data "))
                bytes += std::stoul(call.substr(5));
        }
        return bytes;
    };
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return received() == 10000; }));

    // The pause comes after the first half has arrived but while the server still holds the rest.
    widget.run("native.pause(" + std::to_string(identifier) + ")");
    const Lines beforeRest = widget.calls("p");
    held.hold->raise();
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return server.responsesSent() == 1; }));
    widget.widget().settle();
    // The server has sent everything, yet a paused request delivers nothing more.
    EXPECT_EQ(widget.calls("p"), beforeRest);

    widget.run("native.resume(" + std::to_string(identifier) + ")");
    EXPECT_EQ(widget.completion("p"), "null");
    // After resuming, the held bytes arrive and the total comes to 20,000.
    EXPECT_EQ(received(), 20000u);
}

// While the address check runs, the task waits: a resume then does nothing, and a pause holds after the
// check. Every connection is judged too: the name answers a public address to the check, then the
// server's, which the connection's own check refuses.
TEST(VLNetworkJSBinding, TheAddressCheckHoldsTheTaskAndEveryConnectionIsJudged) {
    Server server;
    server.route("/hello", Server::Response::text("hello"));
    VLScopedTableHostResolver resolver;
    // The first answer goes to the address check, the second to the connection's lookup.
    resolver->answerInTurn("fixture.test", {{"203.0.113.9"}, {"127.0.0.1"}});
    auto lookups = std::make_shared<VLTestSignal>();
    resolver->holdLookups("fixture.test", lookups);
    VLNetworkTestWidget widget(VLNetworkAccess({{"fixture.test"}}));
    const std::string url = "http://fixture.test:" + std::to_string(server.port()) + "/hello";
    const double identifier = widget.number("request('c', {url: " + quoted(url) + "})");
    const std::string id = std::to_string(identifier);
    // While the lookup is held, the resume does nothing and the pause is remembered, so the task
    // must still be suspended.
    widget.run("native.resume(" + id + "); native.pause(" + id + ")");
    const std::shared_ptr<VLHTTPDataTask> task = widget.task(identifier);
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isSuspended());

    lookups->raise();
    // Starts at true so that, if the binding is not reached, the wait keeps going rather than
    // passing.
    const auto checking = [&] {
        bool result = true;
        widget.withBinding(
            [&](VLNetworkJSBinding& binding) { result = binding.isCheckingAddress(identifier); });
        return result;
    };
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return !checking(); }));
    // The check has finished, but the earlier pause still holds the task and no listener has run.
    EXPECT_TRUE(task->isSuspended());
    EXPECT_EQ(widget.calls("c"), Lines{});

    widget.run("native.resume(" + id + ")");
    // On resume, the connection resolves to the second answer, the loopback address, and its own
    // check refuses it before connecting.
    EXPECT_EQ(
        widget.completion("c"),
        typeError("Can't reach " + url +
                  ": \\\"fixture.test\\\" resolves to a local network address, which content can't reach"));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(VLNetworkJSBinding, ABodyWaitsInTheTransferWhileTheScriptIsBusy) {
    Server server;
    server.route("/endless", endlessBody());
    VLNetworkTestWidget widget(VLNetworkAccess());
    const double identifier =
        widget.number("globalThis.received = 0; native.request({url: " + quoted(server.url("/endless")) +
                      "}, {data(b) { received += b.byteLength; }})");
    const std::shared_ptr<VLHTTPDataTask> task = widget.task(identifier);
    ASSERT_TRUE(task);

    VLTestSignal busy;
    // Blocks the widget's script side until the signal is raised, so no body can be delivered
    // meanwhile.
    widget.widget().performLater([&busy] { EXPECT_TRUE(busy.wait()); });
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return task->waitsForRoom(); }));
    // While the script is busy, the transfer stops for lack of room, holding no more than the
    // binding's limit of unconsumed bytes.
    EXPECT_LE(task->unconsumedBodyBytes(), VLNetworkJSBinding::kMaximumBodyBytesInFlight);
    busy.raise();

    // Once the script is free again, delivery resumes past 32 MiB (33,554,432 bytes). Then the
    // endless request is aborted.
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return widget.number("received") > 32 * 1024 * 1024; }));
    widget.run("native.abort(" + std::to_string(identifier) + ")");
}

TEST(VLNetworkJSBinding, CookiesStayWithTheirRuntime) {
    Server server;
    Server::Response setting = Server::Response::text("set");
    setting.headers = {{"Set-Cookie", "session=abc; Path=/"}};
    server.route("/set", setting);
    server.route("/hello", Server::Response::text("hello"));
    // Two widgets, each with its own runtime, so each holds its own cookies.
    VLNetworkTestWidget first(VLNetworkAccess());
    VLNetworkTestWidget second(VLNetworkAccess());

    first.run("request('set', {url: " + quoted(server.url("/set")) + "})");
    EXPECT_EQ(first.completion("set"), "null");
    first.run("request('again', {url: " + quoted(server.url("/hello")) + "})");
    EXPECT_EQ(first.completion("again"), "null");
    // The cookie set by /set goes back on the same runtime's next request.
    EXPECT_EQ(server.requests().back().header("Cookie"), "session=abc");

    second.run("request('other', {url: " + quoted(server.url("/hello")) + "})");
    EXPECT_EQ(second.completion("other"), "null");
    // The other runtime sends no Cookie field at all.
    EXPECT_EQ(server.requests().back().header("Cookie"), std::nullopt);
}

TEST(VLNetworkJSBinding, RequestsCarryTheDefaultFieldsUnlessTheScriptSetsItsOwn) {
    Server server;
    server.route("/hello", Server::Response::text("hello"));
    VLNetworkTestWidget widget(VLNetworkAccess());

    widget.run("request('plain', {url: " + quoted(server.url("/hello")) + "})");
    EXPECT_EQ(widget.completion("plain"), "null");
    Server::Request sent = server.requests().back();
    EXPECT_EQ(sent.header("User-Agent"), kVLUserAgent);
    EXPECT_EQ(sent.header("Accept"), "*/*");
    // Accept-Language begins with the first preferred language; only the prefix is checked.
    EXPECT_THAT(sent.header("Accept-Language").value_or(""), StartsWith(VLWebLanguages().front()));
    EXPECT_THAT(sent.header("Accept-Encoding").value_or(""), testing::HasSubstr("gzip"));

    // User-Agent is given twice under different case, so the last one, "mine", wins. A pair
    // without a value and an entry that is not an array are skipped. A byte body adds no
    // Content-Type.
    widget.run("request('own', {url: " + quoted(server.url("/hello")) +
               ", method: 'PUT', body: new Uint8Array([104, 105]), headers: [['User-Agent', 'first'], "
               "['user-agent', 'mine'], ['X-Skipped'], 'junk', ['X-Kept', 'yes']]})");
    EXPECT_EQ(widget.completion("own"), "null");
    sent = server.requests().back();
    EXPECT_EQ(sent.method + " " + sent.body, "PUT hi");
    int agents = 0;
    // Counts both spellings, so a duplicate sent under either case would fail the test.
    for (const auto& [name, value] : sent.headers)
        agents += name == "User-Agent" || name == "user-agent";
    EXPECT_EQ(agents, 1);
    EXPECT_EQ(sent.header("User-Agent"), "mine");
    EXPECT_EQ(sent.header("X-Kept"), "yes");
    EXPECT_EQ(sent.header("X-Skipped"), std::nullopt);
    EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
    // A PUT with a body goes out without an Expect field.
    EXPECT_EQ(sent.header("Expect"), std::nullopt);
}

// What a broken server sends ends the request with the session's description of it.
TEST(VLNetworkJSBinding, BrokenResponsesEndInTypeErrors) {
    // "hello gzip", compressed.
    const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\x48\xaf\xca\x2c"
                           "\x00\x00\x19\x6a\xd2\xdf\x0a\x00\x00\x00",
                           30);
    // 20,000 interim 100 responses with no final one, to flood the parser.
    std::string informational;
    for (int i = 0; i < 20000; ++i)
        informational += "HTTP/1.1 100 Continue\r\n\r\n";
    struct Case {
        const char* name;
        std::string raw;
        std::string completion;
    };
    const Case cases[] = {
        {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 30\r\n\r\n" + gzip, "null"},
        {"bad gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 9\r\n\r\nnot gzip!",
         "{\"name\":\"TypeError\",\"message\":\"Error while processing content unencoding: incorrect header "
         "check\"}"},
        {"status line", "HTTP/1.1 abc\r\n\r\n", "{\"name\":\"TypeError\""},
        {"informational flood", informational, "{\"name\":\"TypeError\""},
        {"header flood", "HTTP/1.1 200 OK\r\n" + std::string(300000, 'x') + "\r\n\r\n",
         "{\"name\":\"TypeError\""},
    };
    Server server;
    VLNetworkTestWidget widget(VLNetworkAccess());
    for (const Case& c : cases) {
        // Each case gets its own route, named after its index in the array.
        server.route(std::string("/") + std::to_string(&c - cases), Server::Response::rawBytes(c.raw));
        widget.run(std::string("request('") + c.name +
                   "', {url: " + quoted(server.url("/" + std::to_string(&c - cases))) + "})");
        // Prefixes are compared because most error texts come from the session and are not fixed
        // here.
        EXPECT_THAT(widget.completion(c.name), StartsWith(c.completion)) << c.name;
    }
    // The compressed body arrives decoded, as the 10 bytes of "hello gzip".
    EXPECT_THAT(widget.calls("gzip"), testing::Contains("data 10 \"hello gzip\""));
}

TEST(VLNetworkJSBinding, EncodesAndDecodesText) {
    VLNetworkTestWidget widget;
    // Maps a decoded string to its code points in hex, or to 'null' when decoding returned null.
    const std::string codes =
        "(s) => s === null ? 'null' : Array.from(s, (c) => c.codePointAt(0).toString(16)).join()";
    widget.run("globalThis.codes = " + codes);
    // Encoding gives UTF-8, turning a lone surrogate into the bytes of U+FFFD and turning a number
    // into its text. Without a buffer, decoding gives the empty string. A subarray decodes from
    // its own offset. The third argument makes invalid input return null instead of U+FFFD. An
    // unknown label falls back to UTF-8. Object URLs have the form blob:null/ followed by 36 hex
    // digits and hyphens.
    const std::pair<std::string, std::string> cases[] = {
        {"native.encode('')", "null"},
        {"native.encode()", "null"},
        {"new Uint8Array(native.encode('h\\u00e9\\ud83d\\ude00')).join()", "104,195,169,240,159,152,128"},
        {"new Uint8Array(native.encode('\\ud800')).join()", "239,191,189"},
        {"new Uint8Array(native.encode(12)).join()", "49,50"},
        {"native.decode()", ""},
        {"native.decode(new ArrayBuffer(0))", ""},
        {"native.decode('text')", ""},
        {"codes(native.decode(new Uint8Array([0x20, 0x68, 0xc3, 0xa9]).subarray(1)))", "68,e9"},
        {"codes(native.decode(new Uint8Array([0xff, 0x41]), 'utf-8', true))", "null"},
        {"codes(native.decode(new Uint8Array([0xf0, 0x9f, 0x41, 0xe2, 0x82]), ''))", "fffd,41,fffd"},
        {"codes(native.decode(new Uint8Array([0xed, 0xa0, 0x80]), 'UTF8'))", "fffd,fffd,fffd"},
        {"codes(native.decode(new Uint8Array([0xe9, 0x41]), 'ISO-8859-1'))", "e9,41"},
        {"codes(native.decode(new Uint8Array([0x41, 0, 0x3d, 0xd8, 0, 0xde]), 'UTF-16LE'))", "41,1f600"},
        {"codes(native.decode(new Uint8Array([0x41, 0, 0x42]), 'utf-16le'))", "41,fffd"},
        {"codes(native.decode(new Uint8Array([0x41, 0, 0x42]), 'utf-16le', true))", "null"},
        {"codes(native.decode(new Uint8Array([0x82, 0xa0]), 'Shift_JIS'))", "3042"},
        {"codes(native.decode(new Uint8Array([0x41, 0xc3, 0xa9]), 'no-such-label'))", "41,e9"},
        {"native.isBindingObject(native) + ' ' + native.isBindingObject({}) + ' ' + native.isBindingObject()",
         "true false false"},
        {"/^blob:null\\/[0-9a-f-]{36}$/.test(native.createObjectURL(new Uint8Array(2), 'a/b'))", "true"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(widget.text(expression), expected) << expression;
}

// Terminating the runtime must drop every request and task, close the server connection, and stop
// all listener output.
TEST(VLNetworkJSBinding, TerminationForgetsEveryRequestAndEndsTheSession) {
    Server server;
    server.route("/endless", endlessBody());
    VLNetworkTestWidget widget(VLNetworkAccess());
    widget.run("request('e', {url: " + quoted(server.url("/endless")) +
               "}); request('f', {url: 'index.js'})");
    // The endless request is open and delivering before termination. The file request holds no
    // server connection.
    ASSERT_TRUE(widget.waitForCall("e", "data"));
    ASSERT_EQ(server.openConnectionCount(), 1);
    std::weak_ptr<VLNetworkJSBinding> weakBinding;
    // A weak pointer observes the binding without keeping it alive.
    widget.withBinding([&](VLNetworkJSBinding& binding) { weakBinding = binding.sharedFromThis(); });

    widget.runtime()->terminate();
    widget.widget().settle();
    // Records the console length once output has settled after termination, to prove nothing is
    // heard later.
    const size_t heard = widget.widget().console().size();
    EXPECT_TRUE(VLMainQueue::runUntil([&] { return server.openConnectionCount() == 0; }));
    widget.widget().perform([&] {
        std::shared_ptr<VLNetworkJSBinding> binding = weakBinding.lock();
        // The binding is still alive here, so its state can be read after termination.
        ASSERT_TRUE(binding);
        EXPECT_TRUE(binding->isTerminated());
        EXPECT_EQ(binding->requestCount(), 0u);
        EXPECT_EQ(binding->taskCount(), 0u);
    });
    // No listener ran after termination, and the endless request ended on a data call without ever
    // completing.
    EXPECT_EQ(widget.widget().console().size(), heard);
    EXPECT_EQ(widget.calls("e").back().substr(0, 4), "data");
}
