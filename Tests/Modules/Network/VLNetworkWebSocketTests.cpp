/*
 * Drives the native WebSocket binding from script through native.connect, send, close and
 * bufferedAmount, against a local test server whose behaviour each test chooses. SocketWidget
 * loads a script whose listener logs every open, message, error and close under the connection's
 * name, and its helpers run a connect and wait on those logs. Each test therefore reads its
 * outcome as lines from calls. The cases cover URL and subprotocol checks, round trips, close
 * codes on the wire and as heard, buffered amounts, broken servers, the message size limit,
 * local-address refusal, termination, back-pressure on received messages and certificate trust.
 */
#include "Modules/Network/VLNetworkJSBinding.h"

#include "Core/Runtime/VLRuntime.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Network/VLWebSocketSession.h"
#include "Platform/Network/VLWebSocketTask.h"
#include "Tests/Modules/Network/VLNetworkTestWidget.h"
#include "Tests/Support/VLTableHostResolver.h"
#include "Tests/Support/VLTestCertificate.h"
#include "Tests/Support/VLTestSignal.h"
#include "Tests/Support/VLWebSocketTestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using WSServer = VLWebSocketTestServer;
using Behaviour = VLWebSocketTestServer::Behaviour;

// `socket(name, url, protocols)` connects with a listener that prints each call as "name open …",
// "name message text N TEXT" / "binary N" / "null", "name error TEXT" and "name close CODE REASON CLEAN".
constexpr const char* kSocketScript = R"(
globalThis.socket = (name, url, protocols) => native.connect(url, protocols, {
    open(protocol, extensions) { console.log(name, 'open', JSON.stringify(protocol), JSON.stringify(extensions)); },
    message(m) {
        console.log(name, 'message', m === null ? 'null' : typeof m === 'string'
            ? 'text ' + m.length + ' ' + m.slice(0, 32) : 'binary ' + m.byteLength);
    },
    error(text) { console.log(name, 'error', text); },
    close(code, reason, clean) { console.log(name, 'close', code, JSON.stringify(reason), clean); },
});
globalThis.open = (name, url, protocols) => { const r = socket(name, url, protocols); globalThis[name] = r.id; return r; };
)";

// Puts the text between single quotes as it is, with no escaping, so it only serves text holding
// no quote, backslash or line break, such as the test server's URLs.
std::string jsText(const std::string& text) {
    return "'" + text + "'";
}

// A widget with network access by default that runs the socket script when constructed, so socket
// and open exist before any test code runs.
struct SocketWidget : VLNetworkTestWidget {
    explicit SocketWidget(const VLTestWidget::Configure& configure = VLNetworkAccess())
        : VLNetworkTestWidget(configure) {
        run(kSocketScript);
    }
    // Connects under the name and waits for its open.
    bool opened(const std::string& name, const std::string& url, const std::string& protocols = "[]") {
        // open stores the connection's id in a global of the same name, which later scripts pass
        // to native.send and native.close. The result is false if no line starting with "open "
        // comes in time.
        run("open('" + name + "', " + jsText(url) + ", " + protocols + ")");
        return waitForCall(name, "open ");
    }
    // Waits for the close of the connection named, and gives its line.
    std::string closed(const std::string& name) {
        // Gives "no close" when the wait times out, so a comparison fails on a readable value
        // instead of reading from an empty list.
        if (!waitForCall(name, "close "))
            return "no close";
        return calls(name).back();
    }
};

} // namespace

TEST(VLNetworkWebSocket, ConnectReturnsTheWebSocketURLOrARefusal) {
    WSServer server;
    VLScopedTableHostResolver resolver;
    // Maps the host h to loopback so that the URLs below reach the local server.
    resolver->answer("h", {"127.0.0.1"});
    const std::string port = std::to_string(server.port());
    SocketWidget widget;
    // An empty configuration lacks the network permission, so this widget gets a SecurityError
    // instead of a connection.
    SocketWidget denied(VLTestWidget::Configure{});

    struct Case {
        std::string script;
        std::string result;
    };
    // Accepted URLs give the next id and the URL with http turned into ws and https into wss,
    // keeping the path and query. Refused ones give an error name and message without connecting,
    // so the listener for c never logs anything. A connect without a listener object gives null.
    const Case cases[] = {
        {"socket('a', 'http://h:" + port + "/x?q', [])", "{\"id\":1,\"url\":\"ws://h:" + port + "/x?q\"}"},
        {"socket('b', 'HTTPS://h:" + port + "/x', [])", "{\"id\":2,\"url\":\"wss://h:" + port + "/x\"}"},
        {"socket('c', '', [])", "{\"error\":\"SyntaxError\",\"message\":\"Invalid URL: \"}"},
        {"socket('c', 'ws:///x', [])", "{\"error\":\"SyntaxError\",\"message\":\"Invalid URL: ws:///x\"}"},
        {"socket('c', 'FTP://h/x', [])", "{\"error\":\"SyntaxError\",\"message\":\"The URL's scheme must be "
                                         "\\\"ws\\\" or \\\"wss\\\", not \\\"FTP\\\"\"}"},
        {"socket('c', 'ws://h/x#', [])",
         "{\"error\":\"SyntaxError\",\"message\":\"The URL can't have a fragment\"}"},
        // Checked natively too: a subprotocol is a token, with no line of its own for the handshake.
        {"socket('c', 'ws://h/', ['chat\\r\\nX-Evil: 1'])",
         "{\"error\":\"SyntaxError\",\"message\":\"The subprotocol \\\"chat\\r\\nX-Evil: 1\\\" is not "
         "valid\"}"},
        {"socket('c', 'ws://h/', ['a b'])",
         "{\"error\":\"SyntaxError\",\"message\":\"The subprotocol \\\"a b\\\" is not valid\"}"},
        {"native.connect('ws://h/', [], 1)", "null"},
        {"native.connect('ws://h/', [])", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(widget.text("JSON.stringify(" + c.script + ")"), c.result) << c.script;
    EXPECT_EQ(denied.text("JSON.stringify(socket('d', 'ws://h/', []))"),
              "{\"error\":\"SecurityError\",\"message\":\"Can't reach ws://h/: network access needs the "
              "\\\"network\\\" permission in manifest.json\"}");

    // The http URL reached the server as ws; the https one tried TLS with a plain server.
    EXPECT_TRUE(widget.waitForCall("a", "open "));
    // The https attempt ran TLS against the plain server, so b hears an error first and then an
    // unclean 1006 close.
    EXPECT_THAT(widget.closed("b"), testing::StartsWith("close 1006 \"\" false"));
    EXPECT_THAT(widget.calls("b").front(), testing::StartsWith("error "));
    // Every attempt under c was refused synchronously, before any listener call.
    EXPECT_TRUE(widget.calls("c").empty());

    // A port past 65535 reaches no server on the default port.
    widget.run("socket('e', 'ws://h:70000/', [])");
    // Port 70000 passes the connect call but fails afterwards with "bad URL", followed by an
    // unclean 1006 close.
    EXPECT_EQ(widget.closed("e"), "close 1006 \"\" false");
    EXPECT_EQ(widget.calls("e").front(), "error bad URL");
}

TEST(VLNetworkWebSocket, MessagesGoBothWaysAndCloseEndsCleanOnce) {
    // The server accepts chat, so the open reports chat with an empty extensions string. The
    // number 5 in the offered list is left out of the handshake, which offers only x and chat.
    WSServer server({.subprotocol = "chat"});
    SocketWidget widget;
    ASSERT_TRUE(widget.opened("s", server.url("/"), "['x', 5, 'chat']"));
    EXPECT_EQ(server.offeredProtocols(), "x, chat");
    EXPECT_EQ(widget.calls("s").front(), "open \"chat\" \"\"");

    // The subarray sends only its two bytes, and both the empty ArrayBuffer and {} go out as empty
    // binary messages, which the server records as "b:". The listener hears empty binary messages
    // as null. héllo counts 5 because the JavaScript length is used.
    widget.run("native.send(s, 'héllo'); native.send(s, new Uint8Array([1, 2, 3]).subarray(1)); "
               "native.send(s, new ArrayBuffer(0)); native.send(s, ''); native.send(s, {})");
    // Waits for the open plus the five messages the listener hears back.
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return widget.calls("s").size() == 6; }));
    EXPECT_EQ(widget.calls("s"), (Lines{"open \"chat\" \"\"", "message text 5 héllo", "message binary 2",
                                        "message null", "message text 0 ", "message null"}));
    EXPECT_EQ(server.messages(), (Lines{"t:héllo", std::string("b:\x02\x03", 4), "b:", "t:", "b:"}));

    // The first close wins and sends 1000 with no reason. The second close, with 4000, is ignored,
    // so one close frame reaches the server.
    widget.run("native.close(s); native.close(s, 4000, 'again')");
    EXPECT_EQ(widget.closed("s"), "close 1000 \"\" true");
    EXPECT_TRUE(VLMainQueue::runUntil([&] { return server.closeFrames().size() == 1; }));
    EXPECT_EQ(server.closeFrames().front(), WSServer::CloseFrame(1000, ""));
    // A close or send after the close does nothing. settle lets pending work run, so any stray
    // call would be logged before the count is taken.
    widget.run("native.close(s); native.send(s, 'late')");
    widget.widget().settle();
    // Seven lines: the open, five messages and the single close. bufferedAmount is 0 both for the
    // closed id and for the unknown id 'x'.
    EXPECT_EQ(widget.calls("s").size(), 7u);
    EXPECT_EQ(widget.number("native.bufferedAmount(s) + native.bufferedAmount('x')"), 0);
}

TEST(VLNetworkWebSocket, OnlyValidCloseFramesReachTheWireButTheListenerHearsWhatWasAsked) {
    WSServer server;
    SocketWidget widget;
    // 200 ASCII bytes, and 'a' followed by 100 two-byte é, 201 bytes in all. Both are longer than
    // the 123 bytes of reason kept on the wire.
    const std::string longReason(200, 'a');
    std::string accented = "a";
    for (int i = 0; i < 100; ++i)
        accented += "é";
    struct Case {
        std::string arguments;
        WSServer::CloseFrame wire;
        std::string heard;
    };
    // wire is the frame the server receives, and heard is what the listener logs. 3000.7 is cut to
    // 3000. The codes 1005, 999 and 5000 go out as 1000, yet the listener hears the code that was
    // asked for. The number 7 given as a reason sends no reason. Reasons are cut to 123 bytes: the
    // accented one keeps 'a' and 61 é, since 1 + 61 × 2 = 123, so it ends on a whole character.
    const Case cases[] = {
        {"4000, 'bye'", {4000, "bye"}, "close 4000 \"bye\" true"},
        {"3000.7", {3000, ""}, "close 3000 \"\" true"},
        {"1005, 'x'", {1000, "x"}, "close 1005 \"x\" true"},
        {"999", {1000, ""}, "close 999 \"\" true"},
        {"5000, 7", {1000, ""}, "close 5000 \"\" true"},
        {"1000, '" + longReason + "'",
         {1000, longReason.substr(0, 123)},
         "close 1000 \"" + longReason + "\" true"},
        {"1000, '" + accented + "'", {1000, accented.substr(0, 123)}, "close 1000 \"" + accented + "\" true"},
    };
    // Each case opens a fresh connection, c0, c1 and so on, on the same server, so after case i
    // the server holds i + 1 close frames and the last one belongs to this case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "c" + std::to_string(i);
        ASSERT_TRUE(widget.opened(name, server.url("/"))) << cases[i].arguments;
        widget.run("native.close(" + name + ", " + cases[i].arguments + ")");
        EXPECT_EQ(widget.closed(name), cases[i].heard) << cases[i].arguments;
        ASSERT_TRUE(VLMainQueue::runUntil([&] { return server.closeFrames().size() == i + 1; }));
        EXPECT_EQ(server.closeFrames().back(), cases[i].wire) << cases[i].arguments;
    }
}

TEST(VLNetworkWebSocket, BufferedAmountCountsSendsUntilTheyAreWritten) {
    WSServer server;
    SocketWidget widget;
    // The send made before open adds nothing: bufferedAmount is 0 at that point, and the server
    // ends up with only the two later messages.
    widget.run("open('s', " + jsText(server.url("/")) +
               ", []); native.send(s, 'early'); "
               "console.log('before open', native.bufferedAmount(s))");
    ASSERT_TRUE(widget.waitForCall("s", "open "));
    widget.run("native.send(s, 'x'.repeat(1 << 20)); native.send(s, new Uint8Array(1000)); "
               "console.log('after send', native.bufferedAmount(s))");
    // console.log's first word becomes the name that calls groups by, so 'before open' lands under
    // before as "open 0".
    EXPECT_EQ(widget.calls("before"), Lines{"open 0"});
    // The 1 << 20 = 1048576 characters plus the 1000 bytes give 1049576, all counted before any of
    // it is written.
    EXPECT_EQ(widget.calls("after"), Lines{"send 1049576"});
    // Waits for the open and the two messages heard back, then for the count to drain to 0.
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return widget.calls("s").size() == 3; }));
    EXPECT_TRUE(VLMainQueue::runUntil([&] { return widget.number("native.bufferedAmount(s)") == 0; }));
    EXPECT_EQ(server.messages().size(), 2u);
}

namespace {

// A binary frame of the size given as a server sends it, its header and its bytes in one piece.
std::string serverFrame(uint64_t size) {
    // The two fixed header bytes are followed by the size as eight bytes, most significant first,
    // then size 'b' bytes of payload. For a size of 258, shifts 56 down to 16 give zeros, shift 8
    // gives 0x01 and shift 0 gives 0x02.
    std::string frame("\x82\x7f", 2);
    for (int shift = 56; shift >= 0; shift -= 8)
        frame += char((size >> shift) & 0xff);
    return frame + std::string(size, 'b');
}

} // namespace

TEST(VLNetworkWebSocket, ServerClosesAndBrokenServersEndWithTheRightReport) {
    // A 101 status line left open in an X-Filler header, whose value the endless-header case keeps
    // extending with repeated text.
    const std::string header = "HTTP/1.1 101 Switching Protocols\r\nX-Filler: ";
    struct Case {
        const char* name;
        WSServer::Script script;
        std::string ending;
        // Whether the connection failed, which the listener hears of through `error` before `close`.
        bool failed;
        // The close frame the client sent back, if any.
        std::optional<uint16_t> answer;
    };
    // A server close frame with a code ends cleanly with that code. An empty close frame is heard
    // as 1005 and answered with 1000. A refusal, garbage or an endless handshake fails with 1006
    // and an error, while a dropped connection gives 1006 without an error. Frames the client
    // rejects fail with 1006 and draw the answer listed: 1009 for the huge frame, 1007 for bad
    // text and 1002 for masked.
    const Case cases[] = {
        {"server close",
         {.behaviour = Behaviour::close, .closeCode = 4001, .closeReason = "done"},
         "close 4001 \"done\" true",
         false,
         std::nullopt},
        {"no code",
         {.behaviour = Behaviour::rawAfterHandshake, .raw = std::string("\x88\x00", 2)},
         "close 1005 \"\" true",
         false,
         1000},
        {"refused", {.behaviour = Behaviour::refuse}, "close 1006 \"\" false", true, std::nullopt},
        // Closed without a close frame: closed, not failed.
        {"dropped", {.behaviour = Behaviour::drop}, "close 1006 \"\" false", false, std::nullopt},
        {"garbage",
         {.behaviour = Behaviour::rawHandshake, .raw = "HELLO\r\n\r\n"},
         "close 1006 \"\" false",
         true,
         std::nullopt},
        {"endless header",
         {.behaviour = Behaviour::rawHandshake, .raw = header, .rawRepeated = std::string(1000, 'a')},
         "close 1006 \"\" false",
         true,
         std::nullopt},
        // One write of a message over the limit, by a server slow to read: it still reads the 1009.
        {"huge frame",
         {.behaviour = Behaviour::rawAfterHandshake,
          .raw = serverFrame(VLWebSocketTask::kMaximumMessageSize + 1),
          .readDelay = std::chrono::milliseconds(300)},
         "close 1006 \"\" false",
         true,
         1009},
        {"bad text",
         {.behaviour = Behaviour::rawAfterHandshake, .raw = "\x81\x02\xc3\x28"},
         "close 1006 \"\" false",
         true,
         1007},
        {"masked",
         {.behaviour = Behaviour::rawAfterHandshake, .raw = std::string("\x81\x81\x00\x00\x00\x00x", 7)},
         "close 1006 \"\" false",
         true,
         1002},
    };
    for (const Case& c : cases) {
        WSServer server(c.script);
        SocketWidget widget;
        widget.run("open('s', " + jsText(server.url("/")) + ", [])");
        EXPECT_EQ(widget.closed("s"), c.ending) << c.name;
        const Lines calls = widget.calls("s");
        // The listener hears open and close when the handshake succeeded, or close alone when it
        // did not, plus one error before the close when the case failed. A refusal therefore gives
        // 2 lines, and a failure after open gives 3.
        EXPECT_EQ(calls.size(), size_t(calls.front().starts_with("open") ? 2 : 1) + (c.failed ? 1 : 0))
            << c.name;
        if (c.failed) {
            EXPECT_THAT(calls[calls.size() - 2], testing::StartsWith("error ")) << c.name;
        }
        // The client's close frame may reach the server after the listener's close, so this waits
        // for it.
        if (c.answer) {
            EXPECT_TRUE(VLMainQueue::runUntil([&] { return !server.closeFrames().empty(); })) << c.name;
            EXPECT_EQ(server.closeFrames().front().first, *c.answer) << c.name;
        }
    }
}

// Close codes that no peer may send fail the connection: the script hears 1006 and an error, and the
// peer gets 1002 (codes past 4999 its own code back, as Beast answers them).
TEST(VLNetworkWebSocket, CloseFramesWithForbiddenCodesFailTheConnection) {
    // Each close frame carries the code as two big-endian bytes after its two header bytes; 1004,
    // for example, becomes 0x03, 0xEC. The listener hears open, error and an unclean 1006 close:
    // three lines.
    for (const uint16_t code : {999, 1004, 1005, 1006, 1015, 2999, 5000, 65535}) {
        WSServer server({.behaviour = Behaviour::rawAfterHandshake,
                         .raw = std::string("\x88\x02", 2) + char(code >> 8) + char(code & 0xff)});
        SocketWidget widget;
        widget.run("open('s', " + jsText(server.url("/")) + ", [])");
        EXPECT_EQ(widget.closed("s"), "close 1006 \"\" false") << code;
        EXPECT_EQ(widget.calls("s").size(), 3u) << code;
        // Only codes below 5000 are checked for the 1002 answer.
        if (code < 5000) {
            EXPECT_TRUE(VLMainQueue::runUntil([&] { return !server.closeFrames().empty(); })) << code;
            EXPECT_EQ(server.closeFrames().front().first, 1002) << code;
        }
    }
}

TEST(VLNetworkWebSocket, AMessageOverTheLimitEndsTheConnectionWith1009) {
    // One message one byte over 16 MiB, which the client refuses: it hears open, error and close,
    // and the server receives 1009.
    WSServer server({.behaviour = Behaviour::flood, .floodCount = 1, .floodSize = 16 * 1024 * 1024 + 1});
    SocketWidget widget;
    widget.run("open('s', " + jsText(server.url("/")) + ", [])");
    EXPECT_EQ(widget.closed("s"), "close 1006 \"\" false");
    EXPECT_EQ(widget.calls("s").size(), 3u);
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return !server.closeFrames().empty(); }));
    EXPECT_EQ(server.closeFrames().front().first, 1009);
}

TEST(VLNetworkWebSocket, LocalAddressesAreRefusedByTheCheckAndAtTheConnection) {
    WSServer server;
    VLScopedTableHostResolver resolver;
    // fixture.test resolves straight to loopback, so it is refused at the check, before any
    // connection.
    resolver->answer("fixture.test", {"127.0.0.1"});
    // A name server that changes its mind between the check and the connection.
    resolver->answerInTurn("turning.test", {{"203.0.113.7"}, {"127.0.0.1"}});
    // Both names are in the access list, so a refusal can only come from the local-address rule.
    // turning.test passes the first lookup and is caught by the second.
    SocketWidget widget(VLNetworkAccess({{"fixture.test", "turning.test"}}));
    const std::string port = std::to_string(server.port());
    for (const std::string host : {"fixture.test", "turning.test"}) {
        const std::string url = "ws://" + host + ":" + port + "/";
        widget.run("open('" + host + "', " + jsText(url) + ", [])");
        EXPECT_EQ(widget.closed(host), "close 1006 \"\" false");
        EXPECT_EQ(widget.calls(host),
                  (Lines{"error Can't reach " + url + ": \"" + host +
                             "\" resolves to a local network address, which content can't reach",
                         "close 1006 \"\" false"}));
    }
    // The server accepted no connection from either host.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(VLNetworkWebSocket, TerminationForgetsEveryConnectionWithoutACall) {
    WSServer server;
    SocketWidget widget;
    ASSERT_TRUE(widget.opened("s", server.url("/")));
    // A weak pointer shows whether the binding outlives termination, without keeping it alive
    // itself.
    std::weak_ptr<VLNetworkJSBinding> weakBinding;
    widget.withBinding([&](VLNetworkJSBinding& binding) { weakBinding = binding.sharedFromThis(); });
    // The console lines so far. Termination must add none, so no close or error is reported to
    // script.
    const size_t heard = widget.widget().console().size();

    widget.runtime()->terminate();
    widget.widget().settle();
    // The binding still exists after termination but holds no socket and no task.
    widget.widget().perform([&] {
        std::shared_ptr<VLNetworkJSBinding> binding = weakBinding.lock();
        ASSERT_TRUE(binding);
        EXPECT_EQ(binding->socketCount(), 0u);
        EXPECT_EQ(binding->socketTaskCount(), 0u);
    });
    EXPECT_EQ(widget.widget().console().size(), heard);
}

TEST(VLNetworkWebSocket, ReceivedMessagesWaitingForABusyScriptAreBounded) {
    constexpr size_t kCount = 64;
    // 64 messages of 1 MiB each, far more than the waiting limit allows, so the task must stop
    // reading once it has no room.
    WSServer server({.behaviour = Behaviour::flood, .floodCount = kCount, .floodSize = 1024 * 1024});
    SocketWidget widget;
    widget.run("open('s', " + jsText(server.url("/")) + ", [])");
    std::shared_ptr<VLWebSocketTask> task;
    // The widget's first connection has id 1.
    widget.withBinding([&](VLNetworkJSBinding& binding) { task = binding.taskForSocket(1); });
    ASSERT_TRUE(task);

    // Tens of megabytes pass through a sanitized build here, which on a busy machine takes far longer than
    // the usual limit: this one only turns a hang into a failure.
    static constexpr auto kLimit = std::chrono::seconds(180);
    // The queued closure blocks the widget until release is raised, so received messages cannot
    // reach the listener and pile up in the task.
    auto release = std::make_shared<VLTestSignal>();
    widget.widget().performLater([release] { (void)release->wait(kLimit); });
    // Once the task waits for room, the bytes it holds are within the limit, and the server has
    // not sent every message because reading stopped.
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return task->waitsForRoom(); }, kLimit));
    EXPECT_LE(task->waitingBytes(), VLWebSocketTask::kMaximumWaitingBytes);
    EXPECT_LT(server.floodSent(), kCount);
    // Unblocks the widget: all 64 messages then reach the listener after the open, 65 lines in
    // all.
    release->raise();
    EXPECT_TRUE(VLMainQueue::runUntil([&] { return widget.calls("s").size() == kCount + 1; }, kLimit));
    // Each message is given back once its listener call has returned.
    EXPECT_TRUE(VLMainQueue::runUntil([&] { return task->waitingBytes() == 0; }, kLimit));
}

TEST(VLNetworkWebSocket, SecureConnectionsTrustOnlyKnownAuthorities) {
    // Two certificates for the same name, of which only the trusted one's authority is installed,
    // so the impostor server fails verification.
    auto trusted = std::make_shared<VLTestCertificate>("wss.test");
    auto stranger = std::make_shared<VLTestCertificate>("wss.test");
    WSServer server({}, trusted);
    WSServer impostor({}, stranger);
    VLScopedTableHostResolver resolver;
    resolver->answer("wss.test", {"127.0.0.1"});
    // Set before the widget connects, and reset to empty at the end so that later tests use the
    // default trust.
    VLWebSocketSession::setTestCertificateAuthorityFile(trusted->authorityFile());
    SocketWidget widget;
    ASSERT_TRUE(widget.opened("s", server.url("/", "wss.test")));
    widget.run("native.send(s, 'secret')");
    EXPECT_TRUE(widget.waitForCall("s", "message text 6 secret"));
    widget.run("open('i', " + jsText(impostor.url("/", "wss.test")) + ", [])");
    EXPECT_EQ(widget.closed("i"), "close 1006 \"\" false");
    EXPECT_THAT(widget.calls("i").front(), testing::StartsWith("error "));
    VLWebSocketSession::setTestCertificateAuthorityFile("");
}
