/*
 * Exercises a connection that reads length-prefixed frames from a test application over a socket,
 * decodes their bodies into dictionaries, hands them to the main queue and writes messages back.
 * The fixture's open() builds the application, gives its host socket to a new connection, installs
 * handlers that append to `received` and count `closes`, then starts the connection; handlers must
 * be set before start(). Tests pump the main queue with runUntil so that handlers posted there run
 * on the test thread. The tests cover splitting, size limits, undecodable bodies, request and
 * reply matching, closing, read and write backlogs, SIGPIPE, encoding failures and send ordering.
 */
#include "ContentHost/ContentHostConnection.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLKeyedArchiveTemplate.h"
#include "Platform/Foundation/VLKeyedArchiver.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLMainQueueHolding.h"
#include "Platform/Foundation/VLPropertyListSerialization.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Support/VLTestMainApplication.h"
#include "Tests/Support/VLTestSignal.h"
#include "Tests/Support/VLValuePrinter.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace {

// A small message whose "n" lets a test check order or match a reply by its number.
VLDictionary numbered(const char* op, int64_t number) {
    return VLDictionary{{"op", op}, {"n", number}};
}

// The frame of a message that carries `size` bytes of data.
VLDictionary withData(const char* op, size_t size) {
    return VLDictionary{{"op", op}, {"data", VLData(size, 0x42)}};
}

// The whole frame is the 4-byte length header plus the keyed archive of the message, so
// subtracting 4 gives the body length the connection limits and weighs.
size_t frameLength(const VLDictionary& message) {
    return 4 + VLKeyedArchiver::archivedData(message)->size();
}

// A message whose body is exactly `length` bytes long: data grows the body byte for byte once its count
// takes the same width.
VLDictionary withBodyLength(size_t length) {
    // The archive's fixed cost is measured with a payload half the target, which already has a
    // count as wide as the final one. For 16777215 the probe carries 8388607 bytes, and the final
    // data is 16777215 minus that overhead.
    const size_t overhead = frameLength(withData("big", length / 2)) - 4 - length / 2;
    return withData("big", length - overhead);
}

VLData joined(std::initializer_list<VLData> parts) {
    VLData bytes;
    for (const VLData& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Counts exact matches only, so a log line with any other wording is not counted.
size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

// Each test calls open(), or builds the connection itself, before using `application` or
// `connection`. open() does not reset `closes` or `received`, so tests that open twice clear them
// by hand.
class ContentHostConnectionTest : public testing::Test {
protected:
    // Collects the log lines that tests compare against exact texts.
    VLLogCapture log{0};
    std::unique_ptr<VLTestMainApplication> application;
    std::shared_ptr<ContentHostConnection> connection;
    // The main queue's.
    std::vector<VLDictionary> received;
    // Counts close-handler calls, which lets tests check that the handler runs only once.
    int closes = 0;

    void open(ContentHostConnectionLimits limits = {}, bool applicationReads = true) {
        application = std::make_unique<VLTestMainApplication>(applicationReads);
        connection = ContentHostConnection::create(application->takeHostSocket(), limits);
        connection->setMessageHandler([this](const VLDictionary& message) { received.push_back(message); });
        connection->setCloseHandler([this] { ++closes; });
        connection->start();
    }

    // Closing here stops the connection from reading or writing on a socket whose application is
    // being destroyed.
    void TearDown() override {
        if (connection)
            connection->close();
    }

    // Pumps the main queue until a message with the op arrives.
    bool receive(const std::string& op) {
        // runUntil keeps running main-queue blocks, so the message handler can push into
        // `received` while the predicate is checked.
        return VLMainQueue::runUntil([&] {
            return std::any_of(received.begin(), received.end(),
                               [&](const VLDictionary& message) { return message.get("op") == VLValue(op); });
        });
    }

    bool waitForClose() {
        return VLMainQueue::runUntil([&] { return closes > 0; });
    }
};

} // namespace

// The same three frames are cut at different points: inside the 4-byte length, inside a body, and
// across frame boundaries. The reader must buffer partial headers and bodies and must not lose the
// bytes after a frame that ends mid-read.
TEST_F(ContentHostConnectionTest, DeliversEachFrameOnceHoweverItIsSplitOrMerged) {
    const VLData first = VLTestMainApplication::frame(numbered("first", 1));
    const VLData second = VLTestMainApplication::frame(withData("second", 70000));
    const VLData third = VLTestMainApplication::frame(numbered("third", 3));
    // The end is clamped to the frame's size, so SIZE_MAX means "to the end".
    auto piece = [](const VLData& bytes, size_t from, size_t to) {
        return VLData(bytes.begin() + long(from), bytes.begin() + long(std::min(to, bytes.size())));
    };
    struct Case {
        const char* name;
        // Each piece is written once the host has read the one before.
        std::vector<VLData> pieces;
    };
    const Case cases[] = {
        {"byte by byte through the length, then in pieces",
         {piece(first, 0, 1), piece(first, 1, 2), piece(first, 2, 3), piece(first, 3, 4), piece(first, 4, 9),
          piece(first, 9, SIZE_MAX), piece(second, 0, 40000), piece(second, 40000, SIZE_MAX), third}},
        {"all in one write", {joined({first, second, third})}},
        {"a frame and a half, then the rest",
         {joined({first, piece(second, 0, 2)}), joined({piece(second, 2, SIZE_MAX), third})}},
    };
    // Every case opens a new application and connection, and the old connection is closed at the
    // bottom of the loop.
    for (const Case& c : cases) {
        open();
        for (const VLData& bytes : c.pieces) {
            application->sendRaw(bytes);
            // Waiting until the host has read each piece makes sure the pieces arrive in separate
            // reads, not merged by the socket.
            ASSERT_TRUE(application->waitUntilRead()) << c.name;
        }
        ASSERT_TRUE(receive("third")) << c.name;
        ASSERT_EQ(3u, received.size()) << c.name;
        EXPECT_EQ(VLValue(numbered("first", 1)), VLValue(received[0])) << c.name;
        EXPECT_EQ(VLValue(withData("second", 70000)), VLValue(received[1])) << c.name;
        EXPECT_EQ(VLValue(numbered("third", 3)), VLValue(received[2])) << c.name;
        connection->close();
        received.clear();
    }
}

// 16777215 is the longest body accepted. A frame of exactly that size must come through whole, and
// the next message must still follow it.
TEST_F(ContentHostConnectionTest, TakesTheLongestFrameAndEndsOnALongerOne) {
    open();
    const VLDictionary longest = withBodyLength(16777215);
    const VLData frame = VLTestMainApplication::frame(longest);
    // Checks that withBodyLength hit the exact size, or the test would not probe the boundary.
    ASSERT_EQ(4u + 16777215u, frame.size());
    application->sendRaw(frame); // the host reads it meanwhile on its read queue
    application->send(numbered("after", 1));
    ASSERT_TRUE(receive("after"));
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ(VLValue(longest), VLValue(received[0]));
    EXPECT_EQ(0, closes);

    // A header declaring 16777216 bytes, one more than the limit, ends the connection before any
    // body is read, as the log line shows.
    application->sendRaw(VLData{0x01, 0x00, 0x00, 0x00});
    ASSERT_TRUE(waitForClose());
    EXPECT_TRUE(application->waitForEndOfStream());
    EXPECT_EQ(1u,
              count(log.lines(), "A content host message is too long (16777216 bytes): the connection ends"));
}

// Each body is framed correctly but is not a keyed archive of a dictionary: it is empty, plain
// text, a plain property list, an archived array, or an archive whose root object is a set. Each
// one must be logged and skipped.
TEST_F(ContentHostConnectionTest, SkipsUndecodableBodiesAndReadsOn) {
    open();
    const VLData bodies[] = {
        {},
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'},
        *VLPropertyListSerialization::dataWithPropertyList(VLDictionary{{"op", "plain"}}),
        *VLKeyedArchiver::archivedData(VLArray{"op", "array"}),
        *VLPropertyListSerialization::dataWithPropertyList(VLDictionary{
            {"$version", 100000},
            {"$archiver", "NSKeyedArchiver"},
            {"$top", VLDictionary{{"root", VLDictionary{{"CF$UID", 1}}}}},
            {"$objects",
             VLArray{"$null",
                     VLDictionary{{"NS.objects", VLArray{}}, {"$class", VLDictionary{{"CF$UID", 2}}}},
                     VLDictionary{{"$classname", "NSSet"}, {"$classes", VLArray{"NSSet", "NSObject"}}}}}}),
    };
    for (const VLData& body : bodies)
        application->sendRaw(VLTestMainApplication::frame(body));
    // The trailing message proves that reading goes on after all five failures; it is the only one
    // delivered.
    application->send(numbered("after", 1));
    ASSERT_TRUE(receive("after"));
    EXPECT_EQ(1u, received.size());
    EXPECT_EQ(std::size(bodies), count(log.lines(), "A content host message couldn't be decoded"));
    EXPECT_FALSE(connection->isClosed());
}

// Requests get ids 1, 2 and 3 in the order sent. A reply is matched only by an integer "to" equal
// to a pending id, and it is used once. Requests still pending when the connection closes are
// answered with null.
TEST_F(ContentHostConnectionTest, MatchesRepliesToRequestsAndClosesOnce) {
    open();
    std::vector<std::pair<int, VLValue>> answers;
    for (int index = 0; index < 3; ++index)
        connection->request(VLDictionary{{"op", "userFiles"}, {"action", "list"}},
                            [&answers, index](const VLDictionary* reply) {
                                answers.emplace_back(index, reply ? VLValue(*reply) : VLValue());
                            });
    // Waiting for id 3 means all three requests have reached the application.
    ASSERT_TRUE(application->waitForMessage(
        [](const VLDictionary& message) { return message.get("id") == VLValue(3); }));
    std::vector<VLValue> ids;
    for (const VLDictionary& message : application->messages())
        ids.push_back(message.get("id"));
    EXPECT_EQ((std::vector<VLValue>{1, 2, 3}), ids);

    const VLDictionary reply{{"op", "reply"}, {"to", 2}, {"files", VLArray{}}};
    // An unknown id, a string id and a missing "to" must all be dropped, and so must the second
    // reply to id 2. None of them reaches the message handler.
    application->send(VLDictionary{{"op", "reply"}, {"to", 99}});
    application->send(VLDictionary{{"op", "reply"}, {"to", "2"}});
    application->send(VLDictionary{{"op", "reply"}});
    application->send(reply);
    application->send(reply);
    application->send(numbered("after", 1));
    ASSERT_TRUE(receive("after"));
    EXPECT_EQ(1u, received.size()); // no "reply" reaches the message handler
    ASSERT_EQ(1u, answers.size());
    // Index 1 sent id 2, so only that callback is answered.
    EXPECT_EQ(1, answers[0].first);
    EXPECT_EQ(VLValue(reply), answers[0].second);

    // A second close must not run the close handler again or answer anything twice.
    connection->close();
    connection->close();
    EXPECT_EQ(1, closes);
    ASSERT_EQ(3u, answers.size());
    // The leftover requests, indexes 0 and 2, get a null reply, in the order their ids were given.
    EXPECT_EQ(0, answers[1].first);
    EXPECT_TRUE(answers[1].second.isNil());
    EXPECT_EQ(2, answers[2].first);
    EXPECT_TRUE(answers[2].second.isNil());
    EXPECT_TRUE(application->waitForEndOfStream());

    bool answeredAtOnce = false;
    // After closing, a request is answered with null at once, before request() returns, and a send
    // changes nothing.
    connection->request(VLDictionary{{"op", "userFiles"}},
                        [&](const VLDictionary* reply) { answeredAtOnce = reply == nullptr; });
    EXPECT_TRUE(answeredAtOnce);
    connection->send(numbered("dropped", 1));
    EXPECT_EQ(1, closes);
}

// reply() answers only a message that carried an id. The reply's "op" and "to" are set by the
// connection and override the "ignored" and 0 given here.
TEST_F(ContentHostConnectionTest, AnswersOnlyRequestsThatCarryAnId) {
    open();
    connection->setMessageHandler([this](const VLDictionary& message) {
        received.push_back(message);
        connection->reply(message, VLDictionary{{"op", "ignored"}, {"to", 0}, {"handled", true}});
    });
    // Sent without an id, so the handler's reply to it must be dropped.
    application->send(VLDictionary{{"op", "parameters"}});
    const int64_t identifier = application->request(VLDictionary{{"op", "parameters"}});
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return received.size() == 2; }));
    const auto answer = application->waitForReply(identifier);
    ASSERT_TRUE(answer);
    EXPECT_EQ(VLValue(VLDictionary{{"op", "reply"}, {"to", identifier}, {"handled", true}}),
              VLValue(*answer));
    // The single message is the reply to the request; the unanswered plain message produced
    // nothing.
    EXPECT_EQ(1u, application->messages().size());
}

TEST_F(ContentHostConnectionTest, ClosesWhenEitherSideEnds) {
    // The application goes away: the connection closes without a line.
    open();
    // The peer closing is a normal end, so no log line is expected.
    application->closeSocket();
    ASSERT_TRUE(waitForClose());
    EXPECT_TRUE(log.lines().empty());

    // close() from another thread shuts the socket down at once and finishes on the main queue.
    closes = 0;
    open();
    // close() shuts the socket down from the calling thread, but the close handler runs on the
    // main queue, so waitForClose is needed to see it.
    std::thread([this] { connection->close(); }).join();
    EXPECT_TRUE(application->waitForEndOfStream());
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(1, closes);
}

TEST_F(ContentHostConnectionTest, ReadingWaitsAtTheBacklogLimitAndGoesOnBelowHalfOfIt) {
    const VLData frames = joined({VLTestMainApplication::frame(numbered("message", 1)),
                                  VLTestMainApplication::frame(numbered("message", 2)),
                                  VLTestMainApplication::frame(numbered("message", 3)),
                                  VLTestMainApplication::frame(numbered("message", 4)),
                                  VLTestMainApplication::frame(numbered("marker", 5))});
    // All four "message" frames carry small numbers and are taken to have bodies of this same
    // length, so the backlog grows by one weight per message.
    const int64_t weight = int64_t(frameLength(numbered("message", 1)) - 4);
    struct Case {
        int64_t limit;
        bool waits;
    };
    // With the limit equal to four weights, the four queued messages reach it and reading is
    // suspended. One more byte of limit keeps it below, and reading never stops.
    for (const Case& c : {Case{4 * weight, true}, Case{4 * weight + 1, false}}) {
        ContentHostConnectionLimits limits;
        limits.readBacklogLimit = c.limit;
        application = std::make_unique<VLTestMainApplication>();
        // Built by hand, not with open(), so the read-queue handler can be installed before
        // start().
        connection = ContentHostConnection::create(application->takeHostSocket(), limits);
        // The marker comes in the same read as the four messages and is consumed on the read queue, after
        // they were handed to the main queue.
        VLTestSignal markerSeen;
        bool waitedAtMarker = false;
        // Returning true consumes the marker on the read queue, so it never reaches the main queue
        // and `received` ends with four messages.
        connection->setReadQueueHandler([&](const VLDictionary& message) {
            if (message.get("op") != VLValue("marker"))
                return false;
            waitedAtMarker = connection->isReadingSuspended();
            markerSeen.raise();
            return true;
        });
        std::vector<bool> waitingWhileHandled;
        connection->setMessageHandler([&](const VLDictionary& message) {
            received.push_back(message);
            // Records whether reading is suspended while each message is handled. Traced for the
            // limit of four weights, the backlog is 4, 3, 2 and 1 weights as the messages are
            // handled.
            waitingWhileHandled.push_back(connection->isReadingSuspended());
        });
        connection->start();
        application->sendRaw(frames);
        ASSERT_TRUE(markerSeen.wait());
        EXPECT_EQ(c.waits, waitedAtMarker) << c.limit;

        ASSERT_TRUE(VLMainQueue::runUntil([&] { return received.size() == 4; }));
        if (c.waits) // 4, 3 and 2 weights wait; below half of the limit reading goes on
            EXPECT_EQ((std::vector<bool>{true, true, true, false}), waitingWhileHandled);
        else
            EXPECT_EQ((std::vector<bool>{false, false, false, false}), waitingWhileHandled);
        // Shows that reading resumed and the connection still delivers messages.
        application->send(numbered("after", 6));
        ASSERT_TRUE(receive("after"));
        connection->close();
        received.clear();
    }
}

// The write backlog is the total length of frames not yet written. Hitting the limit exactly is
// allowed, passing it ends the connection once and logs one line.
TEST_F(ContentHostConnectionTest, EndsWhenTheWriteBacklogWouldPassItsLimit) {
    // The application reads nothing: the first frame fills the socket and stays queued with the rest.
    const VLDictionary stuck = withData("stuck", 4 << 20);
    const VLDictionary fits = withData("fits", 1000);
    // With a limit equal to this total, both sends fit; one byte less makes the second send end
    // the connection.
    const int64_t backlog = int64_t(frameLength(stuck) + frameLength(fits));
    size_t lines = 0;
    for (int64_t limit : {backlog, backlog - 1}) {
        closes = 0;
        ContentHostConnectionLimits limits;
        limits.writeBacklogLimit = limit;
        open(limits, false);
        connection->send(stuck);
        connection->send(fits);
        EXPECT_EQ(limit < backlog, connection->isClosed()) << limit;
        EXPECT_EQ(limit < backlog ? 1 : 0, closes) << limit;
        // Passing the limit in the first case, or sending after the close in the second, must
        // leave `closes` at 1.
        connection->send(numbered("over", 1));
        EXPECT_TRUE(connection->isClosed());
        EXPECT_EQ(1, closes);
        // The log keeps lines from earlier iterations, so the expected count grows by one each
        // time.
        EXPECT_EQ(++lines,
                  count(log.lines(), "A content host doesn't read what's sent to it: the connection ends"));
        // Destroying the application before the next open() releases its socket.
        application.reset();
    }
}

TEST_F(ContentHostConnectionTest, AnApplicationGoingAwayMidWriteCostsNoSignal) {
    // The test would die of SIGPIPE if a write raised it, even after an earlier test's launch ignored it.
    struct sigaction fatal {};
    fatal.sa_handler = SIG_DFL;
    struct sigaction previous {};
    // SIGPIPE is set to its default action, which terminates the process, so a write on the closed
    // socket that raises it would fail the run.
    ASSERT_EQ(0, sigaction(SIGPIPE, &fatal, &previous));
    // The deleter restores the earlier action when the test leaves, including early returns from a
    // failed ASSERT.
    const std::unique_ptr<struct sigaction, void (*)(struct sigaction*)> restore(
        &previous, [](struct sigaction* action) { sigaction(SIGPIPE, action, nullptr); });

    open({}, false);
    connection->send(withData("large", 4 << 20));
    // Bytes waiting unread in the application's socket show the large write is under way when the
    // peer goes away.
    ASSERT_TRUE(VLWaitUntil([&] { return application->unreadByteCount() > 0; }));
    application->closeSocket();
    ASSERT_TRUE(waitForClose());
    // The connection must drop its queued bytes after the failed write, not keep them.
    EXPECT_TRUE(VLWaitUntil([&] { return connection->pendingWriteByteCount() == 0; }));
}

TEST_F(ContentHostConnectionTest, SendsLongMessagesWholeAndDropsOnesTooLongToSend) {
    open();
    // Long data and texts are written from the message itself, between the archive's own bytes.
    VLData pattern(3 << 20);
    // A period of 251 never matches a power-of-two offset, so bytes that are shifted, repeated or
    // dropped would show up in the comparison.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i % 251);
    const VLDictionary longOne{{"op", "long"},
                               {"data", pattern},
                               {"texts", VLArray{std::string(20000, 'a'), "short", std::string(70000, 'b')}},
                               {"more", VLData(16384, 7)}};
    // The expected text is built from the real archive size of the 17 MiB message, so it stays
    // right if the archive format's overhead changes.
    const std::string tooLong = "A content host message (script) couldn't be encoded: The archive is " +
                                std::to_string(frameLength(withData("script", 17 << 20)) - 4) +
                                " bytes long, more than the 16777215 bytes a message may hold";
    const std::string unencodable = "A content host message (nil) couldn't be encoded: Nil can't be archived";
    // Each message in a frame of its own, then all in one block of the main queue, whose messages share
    // frames: what is dropped leaves nothing of itself in the frame.
    for (const bool inOneBlock : {false, true}) {
        // The oversized and the nil message are each dropped with a log line, and the two messages
        // around them must still arrive whole.
        const auto sendAll = [&] {
            connection->send(longOne);
            connection->send(withData("script", 17 << 20));
            connection->send({{"op", "nil"}, {"value", VLValue()}});
            // The bool becomes 0 or 1, which tells the two rounds apart in `expected`.
            connection->send(numbered("after", inOneBlock));
        };
        if (inOneBlock)
            VLMainQueue::async(sendAll);
        else
            sendAll();
        // Two messages arrive per round, so the count is 2 after the first round and 4 after the
        // second.
        ASSERT_TRUE(
            VLMainQueue::runUntil([&] { return application->messages().size() == 2u * (1 + inOneBlock); }));
    }
    const std::vector<VLDictionary> expected{longOne, numbered("after", 0), longOne, numbered("after", 1)};
    // Compared without printing: the long message would fill the log.
    EXPECT_TRUE(expected == application->messages());
    EXPECT_FALSE(connection->isClosed());
    // Each round logs the size failure and then the nil failure, in the order they were sent.
    EXPECT_EQ((std::vector<std::string>{tooLong, unencodable, tooLong, unencodable}), log.lines());
}

// A runtime's thread holds its posts during a turn: texts it sends in a row share a block, and anything
// sent between them, from another template, as a dictionary or by another queue it waits for, keeps its
// place among them.
TEST_F(ContentHostConnectionTest, TextsAThreadHoldsArriveInTheOrderSentAmongItsOtherMessages) {
    open();
    // Both templates fill the "text" key of their own dictionary, so messages from them differ
    // only in op and text.
    const auto first = std::make_shared<VLKeyedArchiveTemplate>(VLDictionary{{"op", "first"}}, "text");
    const auto second = std::make_shared<VLKeyedArchiveTemplate>(VLDictionary{{"op", "second"}}, "text");
    const std::shared_ptr<VLDispatchQueue> queue = VLDispatchQueue::create("test.other");
    const std::string longText(40000, 'l');
    std::atomic<bool> returned{false};
    std::thread holder([&] {
        VLMainQueueHolding::begin();
        connection->sendFromMainQueue(first, "1");
        connection->sendFromMainQueue(first, "2");
        connection->sendFromMainQueue(numbered("dictionary", 3));
        connection->sendFromMainQueue(first, "4");
        connection->sendFromMainQueue(second, "5");
        connection->sendFromMainQueue(first, "6");
        // Long texts fill a run: the next starts another.
        for (int i = 0; i < 3; ++i)
            connection->sendFromMainQueue(first, longText);
        // The other queue sends "7" while this thread waits for it in sync, so "7" must follow the
        // long texts and precede "8".
        queue->sync([&] { connection->sendFromMainQueue(first, "7"); });
        connection->sendFromMainQueue(first, "8");
        VLMainQueueHolding::end();
        returned = true;
    });
    // The holder's posts only reach the socket once held blocks run on the main queue, so the main
    // queue is pumped until all 11 have arrived and the thread has ended holding.
    ASSERT_TRUE(
        VLMainQueue::runUntil([&] { return returned.load() && application->messages().size() == 11; }));
    holder.join();
    const auto text = [](const char* op, const std::string& value) {
        return VLDictionary{{"op", op}, {"text", value}};
    };
    const std::vector<VLDictionary> expected{
        text("first", "1"),      text("first", "2"), numbered("dictionary", 3), text("first", "4"),
        text("second", "5"),     text("first", "6"), text("first", longText),   text("first", longText),
        text("first", longText), text("first", "7"), text("first", "8")};
    EXPECT_TRUE(expected == application->messages());
}

// Two thousand messages sent in blocks exceed what the socket takes at once, so most of them wait
// on the write queue. The order must hold both within and across blocks.
TEST_F(ContentHostConnectionTest, WhatMainQueueBlocksSendArrivesInOrderAndBeforeTheyClose) {
    open();
    // A burst larger than the socket holds: what waits goes on through the write queue, in order. Between
    // the blocks, a message made from a template keeps its place.
    constexpr int64_t perBlock = 1000;
    const auto between = std::make_shared<VLKeyedArchiveTemplate>(VLDictionary{{"op", "between"}}, "text");
    for (int64_t block = 0; block < 2; ++block) {
        // Each block captures its own `block` by value, because the loop variable changes before
        // the block runs.
        VLMainQueue::async([&, block] {
            for (int64_t n = 0; n < perBlock; ++n)
                connection->send(numbered("burst", block * perBlock + n));
        });
        // Sent from the test thread after the first block was queued and before the second, so it
        // is expected at index perBlock.
        if (block == 0)
            connection->sendFromMainQueue(between, "the first block is out");
    }
    VLMainQueue::async([&] { connection->send(numbered("last", 2 * perBlock)); });
    // The main queue runs the blocks while the application reads.
    ASSERT_TRUE(
        VLMainQueue::runUntil([&] { return application->messages().size() == size_t(2 * perBlock + 2); }));
    std::vector<VLDictionary> messages = application->messages();
    ASSERT_EQ(size_t(2 * perBlock + 2), messages.size());
    EXPECT_EQ((VLDictionary{{"op", "between"}, {"text", "the first block is out"}}), messages[perBlock]);
    // With the template message removed, the n values must run 0, 1, …, 2000 at matching indexes.
    messages.erase(messages.begin() + perBlock);
    for (int64_t n = 0; n <= 2 * perBlock; ++n)
        ASSERT_EQ(VLValue(n), messages[size_t(n)].get("n")) << n;

    // A few messages that the socket takes at once reach it before a close in the same block.
    VLMainQueue::async([&] {
        for (int64_t n = 0; n < 3; ++n)
            connection->send(numbered("closing", n));
        // close() in the same block comes after the three sends, and their frames must still be
        // written before the socket shuts.
        connection->close();
    });
    ASSERT_TRUE(waitForClose());
    ASSERT_TRUE(application->waitForMessage([](const VLDictionary& message) {
        return message.get("n") == VLValue(int64_t(2)) && message.get("op") == VLValue("closing");
    }));
    messages = application->messages();
    // 2002 earlier messages plus the three "closing" ones.
    ASSERT_EQ(size_t(2 * perBlock + 5), messages.size());
}
