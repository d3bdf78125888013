/*
 * Exercises VLHTTPSession end to end against a local VLHTTPTestServer, with host names answered by
 * a table resolver. Each test routes canned or raw responses on the server, runs requests through
 * a session whose delegate is a Recorder, then checks what the delegate was told and what the
 * server received. Recorder callbacks run on the session's thread, so the test thread reads the
 * recorder's fields under its lock or after waitCompleted, which didComplete and
 * didReceiveAvailableData wake through the condition variable. Flow-control tests stall a transfer
 * with heldBody or maximumUnconsumedBodyBytes and release it later; the gzip tests compress with
 * zlib and use a second, counting delegate.
 */
#include "Platform/Network/VLHTTPSession.h"

#include "Platform/Network/VLHTTPDataTask.h"
#include "Platform/Network/VLHTTPSessionDelegate.h"
#include "Platform/Network/VLURLError.h"
#include "Tests/Support/VLHTTPTestServer.h"
#include "Tests/Support/VLTableHostResolver.h"
#include "Tests/Support/VLTestSignal.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <zlib.h>

namespace {

using Server = VLHTTPTestServer;

// Builds count copies of text back to back, for example 50000 header lines for the "many headers"
// case.
std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// A generated body whose server stops after the first bytes until the response's signal is raised.
Server::Response heldBody(uint64_t length, uint64_t holdAfter) {
    Server::Response held;
    held.generatedLength = length;
    // A shared_ptr, so the copy handed to server.route and the test's own copy raise one and the
    // same signal.
    held.hold = std::make_shared<VLTestSignal>();
    held.holdAfterBytes = holdAfter;
    return held;
}

// Records what the session tells, and follows redirects as told.
class Recorder final : public VLHTTPSessionDelegate {
public:
    // Passed to each redirect's decide callback; false makes the task end as cancelled.
    bool followsRedirects = true;
    // Returned from didReceiveResponse; false refuses the response, and the task ends cancelled
    // with no body.
    bool acceptsResponses = true;
    // Called with each piece of data, and at the end of each pass that brought some (before it is
    // counted), on the session's thread.
    std::function<void(VLHTTPDataTask&)> onData;
    std::function<void(VLHTTPDataTask&)> onAvailableData;

    // Guards every field below it except the condition variable, which waits on this lock.
    std::mutex lock;
    std::vector<std::string> redirects;
    std::optional<VLHTTPResponse> response;
    std::string body;
    VLErrorRef error;
    // Counted rather than flagged, so a test can check that a task completes exactly once.
    int completions = 0;
    // Incremented after onAvailableData returns, so inside that callback the current call's number
    // is availableDataCalls + 1.
    int availableDataCalls = 0;
    std::condition_variable changed;

    // Clears one request's results so a test can fetch again; availableDataCalls and the callbacks
    // are left as they are.
    void reset() {
        std::lock_guard guard(lock);
        redirects.clear();
        response.reset();
        body.clear();
        error = nullptr;
        completions = 0;
    }
    bool waitCompleted() {
        std::unique_lock guard(lock);
        // Returns false after 20 seconds instead of blocking forever, so the caller's ASSERT can
        // fail the test.
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return completions > 0; });
    }

    void willPerformRedirection(VLHTTPDataTask& task, const VLHTTPResponse&, const VLURL& location,
                                std::function<void(bool)> decide) override {
        // The task already knows the URL it is on when it is asked about a redirect.
        EXPECT_EQ(task.currentURL().absoluteString().empty(), false);
        {
            std::lock_guard guard(lock);
            redirects.push_back(location.absoluteString());
        }
        // Answered after the lock is released.
        decide(followsRedirects);
    }
    bool didReceiveResponse(VLHTTPDataTask&, const VLHTTPResponse& head) override {
        std::lock_guard guard(lock);
        response = head;
        return acceptsResponses;
    }
    void didReceiveData(VLHTTPDataTask& task, std::span<const uint8_t> data) override {
        {
            std::lock_guard guard(lock);
            body.append(reinterpret_cast<const char*>(data.data()), data.size());
        }
        // Runs outside the lock, so the callback may cancel or suspend the task it is given.
        if (onData)
            onData(task);
    }
    void didReceiveAvailableData(VLHTTPDataTask& task) override {
        // Runs before the count is raised and without the lock held, so the callback can take the
        // lock itself and see only the earlier calls.
        if (onAvailableData)
            onAvailableData(task);
        {
            std::lock_guard guard(lock);
            ++availableDataCalls;
        }
        // Wakes waiters that watch availableDataCalls as well as completions.
        changed.notify_all();
    }
    void didComplete(VLHTTPDataTask&, const VLErrorRef& failure) override {
        {
            std::lock_guard guard(lock);
            error = failure;
            ++completions;
        }
        changed.notify_all();
    }
};

class VLHTTPSessionTest : public testing::Test {
protected:
    // Cancels anything a test left running before the fixture's members are destroyed.
    void TearDown() override { session->invalidateAndCancel(); }

    // Runs a request to its end.
    void fetch(const std::string& url, std::vector<std::pair<std::string, std::string>> headers = {},
               VLHTTPRequest::ConnectionFilter filter = nullptr) {
        VLHTTPRequest request{VLURL(url)};
        request.headers = std::move(headers);
        request.connectionFilter = std::move(filter);
        fetch(std::move(request));
    }
    void fetch(VLHTTPRequest request) {
        // Tasks are created suspended, so nothing is sent until resume.
        session->dataTaskWithRequest(std::move(request))->resume();
        ASSERT_TRUE(recorder->waitCompleted());
    }

    // "" on success, else the code and the description, which tell more than a pointer when a test fails.
    std::string errorText() const {
        return recorder->error
                   ? std::to_string(recorder->error->code()) + " " + recorder->error->localizedDescription()
                   : "";
    }
    // 0 when the task succeeded.
    int64_t errorCode() const { return recorder->error ? recorder->error->code() : 0; }
    std::string failingURL() const {
        // The URL the session recorded in the error's user info as the one that failed.
        return recorder->error ? recorder->error->userInfo().get(VLURLErrorFailingURLErrorKey).stringValue()
                               : "";
    }

    // Members are destroyed in reverse order, so the session goes before the recorder, the
    // resolver and the server it talks to.
    Server server;
    VLScopedTableHostResolver resolver;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<VLHTTPSession> session = VLHTTPSession::create("app.velto.test-session", recorder);
};

TEST_F(VLHTTPSessionTest, DeliversTheHeadAndTheBody) {
    Server::Response answer;
    answer.body = "hello";
    answer.headers = {{"Content-Type", "Text/Plain; charset=utf-8"}, {"X-Extra", "1"}};
    server.route("/a", answer);
    fetch(server.url("/a?q=1"), {{"X-Asked", "yes"}});

    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(recorder->completions, 1);
    ASSERT_TRUE(recorder->response);
    EXPECT_EQ(recorder->response->statusCode(), 200);
    // Taken from the server's Content-Length of 5.
    EXPECT_EQ(recorder->response->expectedContentLength(), 5);
    // Lowercased and stripped of its parameters; the charset is not part of it.
    EXPECT_EQ(recorder->response->MIMEType(), "text/plain");
    // Header lookup ignores the name's case.
    EXPECT_EQ(recorder->response->valueForHeader("x-extra"), "1");
    EXPECT_EQ(recorder->body, "hello");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/a?q=1");
    EXPECT_EQ(server.requests()[0].header("X-Asked"), "yes");
    // The default session sends no cookies.
    EXPECT_FALSE(server.requests()[0].header("Cookie"));
}

// libcurl splits the head at LF only (and refuses a NUL itself): a lone CR within a line must not reach a
// field.
TEST_F(VLHTTPSessionTest, ALoneCRInAHeadLineBecomesASpace) {
    // The first line ends in a bare LF; within lines a lone CR turns into a space, so "a\rb" reads
    // "a b" and "c\r\rd" reads "c  d" once the trailing space and CRs are trimmed.
    server.route("/odd", Server::Response::rawBytes("HTTP/1.1 200 OK\nX-Odd: a\rb\r\nX-Two: c\r\rd \r\r\n"
                                                    "Content-Length: 2\r\n\r\nhi"));
    fetch(server.url("/odd"));

    EXPECT_EQ(errorText(), "");
    ASSERT_TRUE(recorder->response);
    const VLHTTPResponse::Headers expected = {{"X-Odd", "a b"}, {"X-Two", "c  d"}, {"Content-Length", "2"}};
    EXPECT_EQ(recorder->response->headers(), expected);
    EXPECT_EQ(recorder->body, "hi");
}

TEST_F(VLHTTPSessionTest, BodiesWithoutALengthHaveAnUnknownExpectedLength) {
    // The second pass is neither chunked nor sized, so its body can only end where the connection
    // closes.
    for (const bool chunked : {true, false}) {
        Server::Response answer;
        answer.generatedLength = 300000;
        answer.chunked = chunked;
        answer.sendsContentLength = false;
        server.route("/big", answer);
        recorder->reset();
        fetch(server.url("/big"));
        EXPECT_EQ(errorText(), "") << chunked;
        // -1 marks an unknown length in both framings.
        EXPECT_EQ(recorder->response->expectedContentLength(), -1) << chunked;
        EXPECT_EQ(recorder->body, Server::patternBytes(0, 300000)) << chunked;
    }
}

TEST_F(VLHTTPSessionTest, AsksAboutEachRedirectWithTheLocationResolved) {
    // A relative Location, which must be resolved against "/one" to give "/two?x=1".
    server.route("/one", Server::Response::redirect(302, "two?x=1"));
    server.route("/two", Server::Response::redirect(307, server.url("/three")));
    Server::Response three;
    three.body = "here";
    server.route("/three", three);
    // The dot segments are removed before sending, so the server sees "/one".
    fetch(server.url("/dir/../one"));

    EXPECT_EQ(errorText(), "");
    // Each redirect is reported with an absolute location, in the order it happened.
    EXPECT_EQ(recorder->redirects, (std::vector<std::string>{server.url("/two?x=1"), server.url("/three")}));
    EXPECT_EQ(recorder->response->url().absoluteString(), server.url("/three"));
    EXPECT_EQ(recorder->body, "here");
    EXPECT_EQ(server.requests().back().target, "/three");
}

TEST_F(VLHTTPSessionTest, ARefusedRedirectEndsTheTaskAsCancelled) {
    server.route("/one", Server::Response::redirect(301, "/two"));
    recorder->followsRedirects = false;
    fetch(server.url("/one"));
    // A refused redirect delivers no response and sends no second request.
    EXPECT_EQ(errorCode(), VLURLErrorCancelled);
    EXPECT_FALSE(recorder->response);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(VLHTTPSessionTest, ARedirectLoopEndsAfterSixteenHops) {
    server.route("/loop", Server::Response::redirect(302, "/loop"));
    fetch(server.url("/loop"));
    // The seventeenth Location is not followed; the loop URL is reported as the failing one.
    EXPECT_EQ(errorCode(), VLURLErrorHTTPTooManyRedirects);
    EXPECT_EQ(recorder->error->localizedDescription(), "too many HTTP redirects");
    EXPECT_EQ(failingURL(), server.url("/loop"));
    EXPECT_EQ(recorder->redirects.size(), 16u);
}

TEST_F(VLHTTPSessionTest, NamesResolveThroughTheProcessResolverOnly) {
    server.route("/a", Server::Response::text("named"));
    resolver->answer("fixture.test", {"127.0.0.1"});
    const std::string port = std::to_string(server.port());
    // Mixed case and a trailing dot still reach the table as "fixture.test", and it is looked up
    // only once.
    fetch("http://Fixture.Test.:" + port + "/a");
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(recorder->body, "named");
    EXPECT_EQ(resolver->lookups("fixture.test"), 1);

    recorder->reset();
    fetch("http://nowhere.test:" + port + "/a");
    // A name the table does not answer fails, with the full URL as the failing one.
    EXPECT_EQ(errorCode(), VLURLErrorCannotFindHost);
    EXPECT_EQ(failingURL(), "http://nowhere.test:" + port + "/a");
}

TEST_F(VLHTTPSessionTest, TheConnectionFilterSeesTheAddressAndCanRefuseIt) {
    server.route("/a", Server::Response::text("x"));
    std::vector<std::string> seen;
    // The filter is given the URL and the resolved address; returning false refuses the
    // connection.
    fetch(server.url("/a"), {}, [&](const VLURL& url, const VLNetworkAddress& address) {
        seen.push_back(url.absoluteString() + " " + address.text());
        return false;
    });
    EXPECT_EQ(errorCode(), VLURLErrorCannotConnectToHost);
    EXPECT_EQ(seen, std::vector<std::string>{server.url("/a") + " 127.0.0.1"});
    // Refused before connecting, so the server never sees a connection.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(VLHTTPSessionTest, ConnectionsAreReusedUnlessFiltered) {
    server.route("/a", Server::Response::text("x"));
    for (int i = 0; i < 2; ++i) {
        recorder->reset();
        fetch(server.url("/a"));
    }
    // Two plain fetches share a single connection.
    EXPECT_EQ(server.connectionCount(), 1);
    recorder->reset();
    // A request with a filter, even one that allows everything, does not reuse the pooled
    // connection.
    fetch(server.url("/a"), {}, [](const VLURL&, const VLNetworkAddress&) { return true; });
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST_F(VLHTTPSessionTest, CancellingEndsTheTransferAndTheData) {
    Server::Response endless;
    endless.endless = true;
    server.route("/endless", endless);
    std::shared_ptr<VLHTTPDataTask> task =
        session->dataTaskWithRequest(VLHTTPRequest{VLURL(server.url("/endless"))});
    size_t bodyAtCancel = 0;
    recorder->onData = [&](VLHTTPDataTask& running) {
        // Cancels from inside didReceiveData once past 1 MB; bodyAtCancel being zero makes this
        // happen only once.
        if (recorder->body.size() > 1000000 && !bodyAtCancel) {
            bodyAtCancel = recorder->body.size();
            running.cancel();
        }
    };
    task->resume();
    ASSERT_TRUE(recorder->waitCompleted());
    EXPECT_EQ(errorCode(), VLURLErrorCancelled);
    // No data is handed on after the cancel.
    EXPECT_EQ(recorder->body.size(), bodyAtCancel);
    EXPECT_EQ(recorder->completions, 1);
    // A second cancel changes nothing.
    task->cancel();
    session->invalidateAndCancel();
    // Neither a second cancel nor invalidating the session completes the task again.
    EXPECT_EQ(recorder->completions, 1);
}

TEST_F(VLHTTPSessionTest, RefusingTheResponseCancels) {
    server.route("/a", Server::Response::text("x"));
    recorder->acceptsResponses = false;
    fetch(server.url("/a"));
    EXPECT_EQ(errorCode(), VLURLErrorCancelled);
    EXPECT_EQ(recorder->body, "");
}

TEST_F(VLHTTPSessionTest, TransportFailuresBecomeURLErrors) {
    struct Case {
        const char* name;
        std::string raw;
        int64_t code;
    };
    const Case cases[] = {
        {"not HTTP", "garbage\r\n\r\n", VLURLErrorBadServerResponse},
        // libcurl lets this status line through.
        {"no status code",
         "HTTP/\xa2"
         "Encoding: chunked OK\r\nContent-Length: 0\r\n\r\n",
         VLURLErrorBadServerResponse},
        {"nothing", "", VLURLErrorNetworkConnectionLost},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", VLURLErrorNetworkConnectionLost},
        // libcurl refuses a giant header line itself, as if out of memory; ours refuses too many lines.
        {"endless header", "HTTP/1.1 200 OK\r\n" + std::string(400000, 'x'), VLURLErrorNetworkConnectionLost},
        {"many headers", "HTTP/1.1 200 OK\r\n" + repeated("X-A: b\r\n", 50000), VLURLErrorBadServerResponse},
        // Which length holds is anyone's guess: such a response is no response.
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhello!!",
         VLURLErrorBadServerResponse},
        {"a list of two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 7, 5\r\n\r\nhello!!",
         VLURLErrorBadServerResponse},
        {"two lengths on a redirect",
         "HTTP/1.1 302 Found\r\nLocation: /a\r\nContent-Length: 0\r\nContent-Length: 3\r\n\r\nabc",
         VLURLErrorBadServerResponse},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello",
         VLURLErrorBadServerResponse},
    };
    for (const Case& c : cases) {
        // Replaces the route on each pass, so every case is served from "/bad".
        server.route("/bad", Server::Response::rawBytes(c.raw));
        recorder->reset();
        fetch(server.url("/bad"));
        EXPECT_EQ(errorCode(), c.code) << c.name << " " << errorText();
        EXPECT_EQ(failingURL(), server.url("/bad")) << c.name;
        // Every transport failure carries a description as well as a code.
        EXPECT_FALSE(recorder->error && recorder->error->localizedDescription().empty()) << c.name;
    }

    // The same length twice is one length.
    for (const char* lengths : {"Content-Length: 5\r\nContent-Length: 5\r\n", "Content-Length: 5, 5\r\n"}) {
        server.route("/twice",
                     Server::Response::rawBytes("HTTP/1.1 200 OK\r\n" + std::string(lengths) + "\r\nhello"));
        recorder->reset();
        fetch(server.url("/twice"));
        EXPECT_EQ(errorText(), "") << lengths;
        EXPECT_EQ(recorder->body, "hello") << lengths;
    }

    recorder->reset();
    // HTTPS to a server that speaks plain HTTP fails the handshake.
    fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/a");
    EXPECT_EQ(errorCode(), VLURLErrorSecureConnectionFailed);

    // A port that nobody listens on: the server's, once it is gone.
    const std::string closed = [] { return Server().url("/a"); }();
    recorder->reset();
    fetch(closed);
    EXPECT_EQ(errorCode(), VLURLErrorCannotConnectToHost);
}

TEST_F(VLHTTPSessionTest, SendsMethodsAndBodiesAndChangesThemOnRedirectsAsHTTPDoes) {
    struct Case {
        const char* method;
        int status;
        const char* arrives; // the method, body and Content-Type the redirect's target receives
    };
    // A 303 turns any method but HEAD into GET; a 301 or 302 turns only POST into GET; a 307 or
    // 308 keeps the method and body. Whenever GET replaces the method, the body and its
    // Content-Type are dropped.
    const Case cases[] = {
        {"POST", 303, "GET  -"},           {"PUT", 303, "GET  -"},
        {"HEAD", 303, "HEAD  text/x"},     {"POST", 302, "GET  -"},
        {"POST", 301, "GET  -"},           {"PUT", 302, "PUT body text/x"},
        {"POST", 307, "POST body text/x"}, {"PATCH", 308, "PATCH body text/x"},
    };
    server.route("/target", Server::Response::text("t"));
    for (const Case& c : cases) {
        server.route("/from", Server::Response::redirect(c.status, "/target"));
        VLHTTPRequest request{VLURL(server.url("/from"))};
        request.method = c.method;
        // HEAD is sent without a body, so its expected first request reads "HEAD " with an empty
        // body.
        if (std::string(c.method) != "HEAD")
            request.body = std::make_shared<const VLData>(VLData{'b', 'o', 'd', 'y'});
        request.setHeader("content-type", "text/x");
        recorder->reset();
        fetch(std::move(request));
        EXPECT_EQ(errorText(), "") << c.method << c.status;
        // The redirecting request is the second-to-last one the server received.
        const Server::Request first = server.requests()[server.requests().size() - 2];
        const Server::Request last = server.requests().back();
        // The first request always carries the method as given, with the body unless it is HEAD.
        EXPECT_EQ(first.method + " " + first.body,
                  std::string(c.method) + (first.method == "HEAD" ? " " : " body"));
        EXPECT_EQ(last.method + " " + last.body + " " + last.header("Content-Type").value_or("-"), c.arrives)
            << c.method << c.status;
    }

    // Without a body, a method other than GET and HEAD sends a length of 0, and nothing else of a body.
    VLHTTPRequest empty{VLURL(server.url("/target"))};
    // A method other than GET and HEAD, with no body at all.
    empty.method = "DELETE";
    recorder->reset();
    fetch(std::move(empty));
    EXPECT_EQ(server.requests().back().method, "DELETE");
    EXPECT_EQ(server.requests().back().header("Content-Length"), "0");
    EXPECT_EQ(server.requests().back().header("Content-Type"), std::nullopt);
    EXPECT_EQ(server.requests().back().header("Expect"), std::nullopt);
}

TEST_F(VLHTTPSessionTest, ARedirectNotFollowedIsTheResponse) {
    server.route("/from", Server::Response::redirect(301, "/target"));
    VLHTTPRequest request{VLURL(server.url("/from"))};
    // Set on the request itself, so the delegate is never asked and the 301 is handed on as the
    // response.
    request.followsRedirects = false;
    fetch(std::move(request));
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(recorder->redirects, std::vector<std::string>{});
    EXPECT_EQ(recorder->response->statusCode(), 301);
    // The redirect response's own body.
    EXPECT_EQ(recorder->body, "moved");
}

TEST_F(VLHTTPSessionTest, AConfiguredSessionSendsItsFieldsKeepsCookiesAndDecodesBodies) {
    // "hello gzip", compressed.
    const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\x48\xaf\xca\x2c"
                           "\x00\x00\x19\x6a\xd2\xdf\x0a\x00\x00\x00",
                           30);
    Server::Response compressed = Server::Response::text(gzip);
    compressed.headers = {{"Content-Encoding", "gzip"}, {"Set-Cookie", "kept=1; Path=/"}};
    server.route("/gzip", compressed);
    VLHTTPSessionConfiguration configuration;
    // Cookies, decoding and the additional headers are enabled only for this configured session.
    configuration.keepsCookies = true;
    configuration.decodesContent = true;
    configuration.additionalHeaders = {{"User-Agent", "session"}, {"X-Default", "d"}};
    auto configured = VLHTTPSession::create("app.velto.test-configured", recorder, configuration);

    // Two passes, so the second request carries the cookie set by the first response.
    for (int i = 0; i < 2; ++i) {
        recorder->reset();
        VLHTTPRequest request{VLURL(server.url("/gzip"))};
        // A header set on the request wins over the session's, whatever the case of its name.
        request.setHeader("user-agent", "mine");
        configured->dataTaskWithRequest(std::move(request))->resume();
        ASSERT_TRUE(recorder->waitCompleted());
        EXPECT_EQ(errorText(), "");
        EXPECT_EQ(recorder->body, "hello gzip");
    }
    configured->invalidateAndCancel();
    const Server::Request sent = server.requests().back();
    EXPECT_EQ(sent.header("User-Agent"), "mine");
    EXPECT_EQ(sent.header("X-Default"), "d");
    EXPECT_EQ(sent.header("Cookie"), "kept=1");
    // Decoding makes the session advertise gzip in Accept-Encoding.
    EXPECT_THAT(sent.header("Accept-Encoding").value_or(""), testing::HasSubstr("gzip"));

    // The plain session keeps no cookie and hands the body on as it came.
    recorder->reset();
    // The fixture's plain session, with none of those settings.
    fetch(server.url("/gzip"));
    EXPECT_EQ(server.requests().back().header("Cookie"), std::nullopt);
    EXPECT_EQ(recorder->body, gzip);
}

TEST_F(VLHTTPSessionTest, DataURLsAreReadWithoutTheNetwork) {
    // Read without the network: the fragment is dropped and "%20" decoded, leaving three bytes.
    fetch("data:text/plain;charset=utf-8,a%20b#ignored");
    EXPECT_EQ(errorText(), "");
    // A data: URL gives a response that is not HTTP.
    EXPECT_FALSE(recorder->response->isHTTP());
    EXPECT_EQ(recorder->response->MIMEType(), "text/plain");
    EXPECT_EQ(recorder->response->textEncodingName(), "utf-8");
    EXPECT_EQ(recorder->response->expectedContentLength(), 3);
    EXPECT_EQ(recorder->body, "a b");

    VLHTTPRequest head{VLURL("data:,abc")};
    head.method = "HEAD";
    recorder->reset();
    // HEAD reads the head only, so no body is handed on.
    fetch(std::move(head));
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(recorder->body, "");

    recorder->reset();
    fetch("data:no comma");
    EXPECT_EQ(errorCode(), VLURLErrorBadURL);

    VLHTTPRequest cached{VLURL("data:,abc")};
    // A data: URL is never cached, so a request that may only use the cache fails.
    cached.cachePolicy = VLHTTPRequest::CachePolicy::returnCacheDataDontLoad;
    recorder->reset();
    fetch(std::move(cached));
    EXPECT_EQ(errorCode(), VLURLErrorResourceUnavailable);
    EXPECT_EQ(recorder->error->localizedDescription(), "resource unavailable");
}

TEST_F(VLHTTPSessionTest, ASuspendedTaskHandsOnNothingUntilResumed) {
    // 20000 bytes, with the server stopping after the first 10000 until the signal is raised.
    const Server::Response held = heldBody(20000, 10000);
    server.route("/held", held);
    std::shared_ptr<VLHTTPDataTask> task =
        session->dataTaskWithRequest(VLHTTPRequest{VLURL(server.url("/held"))});
    EXPECT_TRUE(task->isSuspended());
    // The task holds itself only once the test has seen it resumed.
    VLTestSignal resumeSeen;
    VLTestSignal holding;
    recorder->onData = [&](VLHTTPDataTask& running) {
        // Waits for resumeSeen so the test checks isSuspended after resume before the callback
        // suspends the task.
        if (recorder->body.size() == 10000) {
            EXPECT_TRUE(resumeSeen.wait());
            running.suspend();
            holding.raise();
        }
    };
    task->resume();
    EXPECT_FALSE(task->isSuspended());
    resumeSeen.raise();
    ASSERT_TRUE(holding.wait());
    EXPECT_TRUE(task->isSuspended());
    held.hold->raise();
    // The server has sent everything by now, yet the suspended task hands on nothing more and does
    // not complete.
    ASSERT_TRUE(VLWaitUntil([&] { return server.responsesSent() == 1; }));
    task->suspend(); // a second hold changes nothing
    {
        std::lock_guard guard(recorder->lock);
        EXPECT_EQ(recorder->body.size(), 10000u);
        EXPECT_EQ(recorder->completions, 0);
    }
    // Resuming delivers the held bytes, and the task completes with all 20000.
    task->resume();
    ASSERT_TRUE(recorder->waitCompleted());
    EXPECT_EQ(recorder->body, Server::patternBytes(0, 20000));
}

// A delegate that keeps back what arrived is told again at the time it asks for, though nothing more
// arrives meanwhile.
TEST_F(VLHTTPSessionTest, ADelegateIsToldAgainAtTheTimeItAskedFor) {
    // 2000 bytes, held after the first 1000.
    const Server::Response held = heldBody(2000, 1000);
    server.route("/held", held);
    int askedAt = 0; // the call that asked; guarded by the recorder's lock
    recorder->onAvailableData = [&](VLHTTPDataTask& task) {
        std::lock_guard guard(recorder->lock);
        if (askedAt == 0 && recorder->body.size() == 1000) {
            // Records the number this call will get once it is counted, then asks to be called
            // again 1 ms later.
            askedAt = recorder->availableDataCalls + 1;
            task.callAvailableDataAgainAt(VLHTTPDataTask::Clock::now() + std::chrono::milliseconds(1));
        }
    };
    session->dataTaskWithRequest(VLHTTPRequest{VLURL(server.url("/held"))})->resume();
    {
        std::unique_lock guard(recorder->lock);
        // A call after the asking one while the body is still 1000 bytes can come only from the
        // timer, not from new data.
        ASSERT_TRUE(recorder->changed.wait_for(guard, std::chrono::seconds(20), [&] {
            return askedAt > 0 && recorder->availableDataCalls > askedAt;
        }));
        EXPECT_EQ(recorder->body.size(), 1000u);
        EXPECT_EQ(recorder->completions, 0);
    }
    held.hold->raise();
    ASSERT_TRUE(recorder->waitCompleted());
    EXPECT_EQ(recorder->body, Server::patternBytes(0, 2000));
}

TEST_F(VLHTTPSessionTest, TheBodyWaitsForRoomUntilItsConsumerGivesItBack) {
    Server::Response endless;
    endless.endless = true;
    server.route("/endless", endless);
    for (const char* url : {"endless", "data"}) {
        // One pass reads from the endless server and one from a 4 MiB data: URL, both capped at 1
        // MiB unconsumed.
        VLHTTPRequest request{VLURL(std::string(url) == "data" ? "data:," + std::string(4 << 20, 'a')
                                                               : server.url("/endless"))};
        request.maximumUnconsumedBodyBytes = 1 << 20;
        recorder->reset();
        std::shared_ptr<VLHTTPDataTask> task = session->dataTaskWithRequest(std::move(request));
        task->resume();
        // The task waits once the cap is reached.
        ASSERT_TRUE(VLWaitUntil([&] { return task->waitsForRoom(); })) << url;
        const auto received = [&] {
            std::lock_guard guard(recorder->lock);
            return recorder->body.size();
        };
        EXPECT_LE(received(), size_t(1 << 20)) << url;
        // Nothing has been consumed yet, so all that arrived is still unconsumed.
        EXPECT_EQ(task->unconsumedBodyBytes(), received()) << url;

        // Giving back everything received makes room, and more than the cap then arrives.
        task->consumeBody(received());
        ASSERT_TRUE(VLWaitUntil([&] { return received() > size_t(1 << 20); })) << url;
        task->cancel();
        ASSERT_TRUE(recorder->waitCompleted());
    }
}

TEST_F(VLHTTPSessionTest, InvalidatingCancelsTasksThatWaitForTheirHost) {
    auto hold = std::make_shared<VLTestSignal>();
    resolver->answer("slow.test", {"127.0.0.1"});
    // The lookup blocks until the signal is raised, keeping the task waiting on its host.
    resolver->holdLookups("slow.test", hold);
    session->dataTaskWithRequest(VLHTTPRequest{VLURL("http://slow.test:1/a")})->resume();
    ASSERT_TRUE(VLWaitUntil([&] { return resolver->lookups("slow.test") == 1; }));
    session->invalidateAndCancel();
    ASSERT_TRUE(recorder->waitCompleted());
    EXPECT_EQ(errorCode(), VLURLErrorCancelled);
    // Released only after the task has been cancelled, so the held lookup can finish.
    hold->raise();
}

} // namespace

namespace {

// The bytes, gzip-compressed.
std::string gzipped(const std::string& bytes) {
    z_stream stream{};
    // Window bits of 15 + 16 make zlib write a gzip header and trailer rather than a zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound is an upper bound on the output, so one Z_FINISH call fits in the buffer.
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Trims the buffer to the bytes actually written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Counts a body's bytes; the test consumes them when it likes.
class CountingRecorder final : public VLHTTPSessionDelegate {
public:
    // Atomic because the callbacks run on the session's thread while the test reads.
    std::atomic<uint64_t> received{0};
    std::atomic<bool> completed{false};
    VLErrorRef error; // written before `completed`

    void willPerformRedirection(VLHTTPDataTask&, const VLHTTPResponse&, const VLURL&,
                                std::function<void(bool)> decide) override {
        // Never follows a redirect.
        decide(false);
    }
    bool didReceiveResponse(VLHTTPDataTask&, const VLHTTPResponse&) override { return true; }
    void didReceiveData(VLHTTPDataTask&, std::span<const uint8_t> data) override { received += data.size(); }
    void didComplete(VLHTTPDataTask&, const VLErrorRef& failure) override {
        error = failure;
        completed = true;
    }
};

} // namespace

// A compressed body decodes to far more than arrived: however late its consumer reads, all of it comes,
// a window at a time (libcurl holds at most 64 MiB of decoded data for a paused transfer).
TEST_F(VLHTTPSessionTest, ACompressedBodyReadLateArrivesWhole) {
    // 100 MiB of one repeated byte compresses to a small body but decodes far past the 1 MiB cap
    // set below.
    constexpr uint64_t size = 100u << 20;
    Server::Response compressed = Server::Response::text(gzipped(std::string(size, 'z')));
    compressed.headers = {{"Content-Encoding", "gzip"}};
    server.route("/zeros", compressed);
    VLHTTPSessionConfiguration configuration;
    configuration.decodesContent = true;
    auto counting = std::make_shared<CountingRecorder>();
    auto decoding = VLHTTPSession::create("app.velto.test-decoding", counting, configuration);
    VLHTTPRequest request{VLURL(server.url("/zeros"))};
    request.maximumUnconsumedBodyBytes = 1 << 20;
    std::shared_ptr<VLHTTPDataTask> task = decoding->dataTaskWithRequest(std::move(request));
    task->resume();
    uint64_t consumed = 0;
    while (!counting->completed) {
        // The consumer comes only once the transfer waits for it.
        ASSERT_TRUE(VLWaitUntil([&] { return task->waitsForRoom() || counting->completed; }));
        const uint64_t arrived = counting->received;
        // Gives back only what arrived since the last round, so the total consumed always equals
        // what was received.
        task->consumeBody(size_t(arrived - consumed));
        consumed = arrived;
    }
    EXPECT_EQ(counting->error, nullptr) << counting->error->localizedDescription();
    EXPECT_EQ(counting->received, size);
    decoding->invalidateAndCancel();
}

// Six connections to a host at most, as the platform's sessions allow: the other requests wait for one,
// in the order they came, however long the first ones take.
TEST_F(VLHTTPSessionTest, RequestsBeyondSixToAHostWaitForAConnection) {
    // Each of the eight responses stops after 10 bytes until the shared signal is raised.
    const Server::Response held = heldBody(1000, 10);
    server.route("/held", held);
    std::vector<std::shared_ptr<VLHTTPDataTask>> tasks;
    for (int index = 0; index < 8; ++index) {
        tasks.push_back(session->dataTaskWithRequest(VLHTTPRequest{VLURL(server.url("/held"))}));
        tasks.back()->resume();
    }
    ASSERT_TRUE(VLWaitUntil([&] { return server.requests().size() == 6; }));
    // Nothing more comes while the six are held.
    EXPECT_FALSE(VLWaitUntil([&] { return server.requests().size() > 6; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(6, server.openConnectionCount());
    // One signal releases all six; the two waiting tasks then get connections and finish.
    held.hold->raise();
    ASSERT_TRUE(VLWaitUntil([&] {
        std::lock_guard guard(recorder->lock);
        return recorder->completions == 8;
    }));
    EXPECT_EQ(nullptr, recorder->error);
    // All eight requests reach the server in the end, and none of them fails.
    EXPECT_EQ(8u, server.requests().size());
}
