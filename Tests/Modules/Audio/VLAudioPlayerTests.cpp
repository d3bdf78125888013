/*
 * Tests VLAudioPlayer through a fixture that swaps in an item factory, so "memory:" and "held:"
 * URLs yield items over in-memory test waves. The fixture also records every delegate event and
 * steps the main queue and a manual clock through VLMediaPlayback. Tests call the player, run the
 * queue until an event arrives, pull rendered frames or advance only the clock, then check the
 * reported time, heard gain or the events' order and values. The source class lets a test hold
 * reads back and make them fail at any moment, which drives the waiting and error paths.
 */
#include "Modules/Audio/Player/VLAudioPlayer.h"

#include "Core/Runtime/VLCheckedFile.h"
#include "Modules/Audio/Player/VLAudioPlayerDelegate.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Foundation/VLSHA256.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"
#include "Tests/Support/VLAudioSignal.h"
#include "Tests/Support/VLMediaPlayback.h"
#include "Tests/Support/VLTestWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>

namespace {

const std::string kPlayerFixtures = VELTO_MEDIA_FIXTURES;

VLURL playerFixtureURL(const std::string& name) {
    return VLURL("file://" + kPlayerFixtures + "/" + name);
}

// Reads the whole file as binary. If the file cannot be opened, the iterator range is empty and so
// is the result.
VLData playerFixtureBytes(const std::string& name) {
    std::ifstream file(kPlayerFixtures + "/" + name, std::ios::binary);
    return VLData((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Bytes in memory that a test can hold back (answering Later, as a remote source does) and make fail
// from any moment on.
class VLAudioPlayerTestSource final : public VLMediaByteSource {
public:
    // A held source is a remote one: it tells what it has at hand.
    VLAudioPlayerTestSource(VLData bytes, bool held) : _bytes(std::move(bytes)), _remote(held), _held(held) {}

    // Lets reads succeed from now on and calls the readable handler. The handler is copied under
    // the lock but called after the lock is released, so it can call read or availableBytesAt
    // without deadlocking on the same mutex.
    void release() {
        std::function<void()> handler;
        {
            std::lock_guard guard(_lock);
            _held = false;
            handler = _readable;
        }
        if (handler)
            handler();
    }
    // The error sticks: from here on, every length, read and error call reports it. Sources made
    // while _loadFailure is set fail this way before their first read.
    void failFromNowOn(VLErrorRef error) {
        std::lock_guard guard(_lock);
        _failure = std::move(error);
    }

    // Gives the full size even on failure; only the status tells the difference.
    Status length(std::optional<uint64_t>& length) override {
        std::lock_guard guard(_lock);
        length = _bytes.size();
        return _failure ? Status::Failed : Status::Ready;
    }
    // Failure wins over holding, and holding wins over reading. A held read writes nothing and
    // returns Later until release.
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override {
        std::lock_guard guard(_lock);
        if (_failure)
            return Status::Failed;
        if (_held)
            return Status::Later;
        // Bytes left from the offset, capped by the buffer. With 10 bytes, offset 8 and a 4-byte
        // buffer, count is 2; an offset at or past the end gives 0.
        count = offset < _bytes.size() ? std::min<size_t>(into.size(), _bytes.size() - offset) : 0;
        // The start is clamped to the end, so the iterator stays in range when count is 0.
        std::copy_n(_bytes.begin() + long(std::min<uint64_t>(offset, _bytes.size())), count, into.begin());
        return Status::Ready;
    }
    VLErrorRef error() const override {
        std::lock_guard guard(_lock);
        return _failure;
    }
    // Cancelling is a failure with domain VLTestCancelled and code 1, so later reads fail too.
    void cancel() override { failFromNowOn(VLError::make("VLTestCancelled", 1)); }
    bool isLocal() const override { return !_remote; }
    // Nothing is at hand while the source is held, or at and past the end; otherwise everything
    // from the offset to the end is.
    uint64_t availableBytesAt(uint64_t offset) const override {
        std::lock_guard guard(_lock);
        return _held || offset >= _bytes.size() ? 0 : _bytes.size() - offset;
    }
    void setReadableHandler(std::function<void()> handler) override {
        std::lock_guard guard(_lock);
        _readable = std::move(handler);
    }

private:
    const VLData _bytes;
    const bool _remote;
    mutable std::mutex _lock; // guards the members below; the decode thread reads while the test steers
    bool _held;
    VLErrorRef _failure;
    std::function<void()> _readable;
};

struct VLAudioPlayerRecordedEvent {
    std::string name;
    VLValue value;
};

class VLAudioPlayerEventRecorder final : public VLAudioPlayerDelegate {
public:
    // Keeps every event with its value, in order of arrival; the player argument is not used.
    void audioPlayerDidSendEvent(const std::shared_ptr<VLAudioPlayer>&, const std::string& name,
                                 const VLValue& value) override {
        events.push_back({name, value});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const VLAudioPlayerRecordedEvent& event : events)
            list.push_back(event.name);
        return list;
    }
    size_t count(const std::string& name) const {
        return size_t(
            std::count_if(events.begin(), events.end(),
                          [&](const VLAudioPlayerRecordedEvent& event) { return event.name == name; }));
    }

    std::vector<VLAudioPlayerRecordedEvent> events; // main queue
};

// The code is always 7, but the failure test expects the player to report 2, 3 or 4 in its place.
VLErrorRef playerTestError(const char* domain, const char* description) {
    VLDictionary info;
    // Without a description, the info has no localized description key.
    if (description)
        info.set(VLLocalizedDescriptionKey, description);
    return VLError::make(domain, 7, info);
}

// The test's thread is the main queue, so every call of the player runs there at once.
class VLAudioPlayerTest : public ::testing::Test {
protected:
    VLAudioPlayerTest() {
        // "memory:<seconds>" is a test wave of that length, "held:<seconds>" the same held back.
        VLAudioPlayer::setItemFactoryForTesting([this](const VLURL& url) -> std::shared_ptr<VLMediaItem> {
            const std::string scheme = url.lowercaseScheme();
            if (scheme != "memory" && scheme != "held")
                return nullptr;
            // The seconds follow the scheme and colon: "memory:10" drops "memory:" and parses 10,
            // giving a 10 s test wave. The newest source is kept in _source, so a test steers the
            // item made last.
            _source = std::make_shared<VLAudioPlayerTestSource>(
                VLTestWave::bytes(std::stod(url.absoluteString().substr(scheme.size() + 1))),
                scheme == "held");
            // Sources made while _loadFailure is set fail on every call from the start.
            if (_loadFailure)
                _source->failFromNowOn(_loadFailure);
            return VLMediaItem::create(_source);
        });
        _player->setDelegate(_recorder);
    }
    ~VLAudioPlayerTest() override {
        // Invalidates first, so no decode or event outlives the test. Then it clears the factory,
        // whose lambda captures this, before the fixture is destroyed.
        _player->invalidate();
        VLAudioPlayer::setItemFactoryForTesting(nullptr);
    }

    // Runs what the main queue holds so far.
    void drainMainQueue() {
        bool ran = false;
        // Queues a marker and runs the queue until the marker has run, so the work queued ahead of
        // it has run too.
        VLMainQueue::async([&] { ran = true; });
        _playback.runUntil([&] { return ran; });
    }
    bool runUntilEvent(const std::string& name, size_t count = 1) {
        return _playback.runUntil([&] { return _recorder->count(name) >= count; });
    }
    // Loads and waits until the item is ready (or failed).
    void load(const VLURL& url) {
        _player->loadURL(url);
        // An ASSERT inside a helper returns only from the helper; the calling test carries on
        // after a failure.
        ASSERT_TRUE(_playback.runUntil(
            [&] { return _recorder->count("canplaythrough") + _recorder->count("error") > 0; }));
    }
    // Needs a current item; pulls rendered frames through the playback harness.
    std::vector<float> pull(size_t frames) { return _playback.pull(*_player->currentItem(), frames); }
    // Moves the clock that the reported time runs on, without firing the engine's timers.
    void advanceClockOnly(double seconds) { _playback.scheduler()->clock()->advance(seconds); }

    // Declared first, so it is built before and destroyed after the player and recorder.
    VLMediaPlayback _playback;
    std::shared_ptr<VLAudioPlayer> _player = VLAudioPlayer::create();
    std::shared_ptr<VLAudioPlayerEventRecorder> _recorder = std::make_shared<VLAudioPlayerEventRecorder>();
    std::shared_ptr<VLAudioPlayerTestSource> _source;
    VLErrorRef _loadFailure; // of the sources made from now on
};

} // namespace

TEST_F(VLAudioPlayerTest, ANewPlayerHasItsDefaultsAndReportsSeeksAtOnce) {
    EXPECT_EQ(_player->currentTime(), 0);
    EXPECT_EQ(_player->volume(), 1);
    EXPECT_EQ(_player->masterVolume(), 1);
    EXPECT_EQ(_player->playbackRate(), 1);
    EXPECT_FALSE(_player->muted());
    EXPECT_FALSE(_player->loop());
    // Playing with nothing loaded leaves the time at 0, however far the clock moves.
    _player->play();
    advanceClockOnly(1);
    EXPECT_EQ(_player->currentTime(), 0);
    EXPECT_EQ(_player->currentItem(), nullptr);

    // Nothing loaded: no duration caps the report.
    const struct {
        double seek, reported;
    } seeks[] = {{12.5, 12.5}, {-3, 0}, {NAN, 0}, {-INFINITY, 0}, {INFINITY, INFINITY}, {0.25, 0.25}};
    // Negative, −∞ and NaN seeks report 0. +∞ is kept because no duration caps it, and none of
    // these seeks sends an event.
    for (const auto& seek : seeks) {
        _player->seekToTime(seek.seek);
        advanceClockOnly(1);
        EXPECT_EQ(_player->currentTime(), seek.reported) << "seek to " << seek.seek;
    }
    EXPECT_TRUE(_recorder->events.empty());
}

TEST_F(VLAudioPlayerTest, TheReportedTimeStaysWithinTheDuration) {
    load(VLURL("memory:10"));
    // 12.5 past the 10 s wave is reported as 10 at once, before the engine seeks.
    _player->seekToTime(12.5);
    EXPECT_EQ(_player->currentTime(), 10);
    _player->seekToTime(-3);
    EXPECT_EQ(_player->currentTime(), 0) << "before the seek completes";
    // The second seek started before the first finished, so only one seeked event arrives.
    ASSERT_TRUE(runUntilEvent("seeked"));
    EXPECT_EQ(_recorder->count("seeked"), 1u) << "the first seek was cut short by the second";
    EXPECT_EQ(_player->currentTime(), 0);

    // +∞ reports the known duration, and the engine goes to the end.
    _player->seekToTime(INFINITY);
    EXPECT_EQ(_player->currentTime(), 10);
    ASSERT_TRUE(runUntilEvent("seeked", 2));
    EXPECT_EQ(_player->currentTime(), 10);

    // NaN is the start, in the report and in the engine alike.
    _player->seekToTime(NAN);
    EXPECT_EQ(_player->currentTime(), 0);
    ASSERT_TRUE(runUntilEvent("seeked", 3));
    EXPECT_EQ(_player->currentTime(), 0);

    // Once playing, the time runs on the clock: 4 s after play it reads 4, and 8 s more would make
    // 12, capped at the duration 10.
    _player->play();
    ASSERT_TRUE(runUntilEvent("playing"));
    advanceClockOnly(4);
    EXPECT_DOUBLE_EQ(_player->currentTime(), 4);
    advanceClockOnly(8);
    EXPECT_EQ(_player->currentTime(), 10) << "extrapolated past the end";
}

TEST_F(VLAudioPlayerTest, ARateSetWhilePausedWaitsForTheNextPlay) {
    load(VLURL("memory:10"));
    // Rate 2 is kept but nothing plays, so one second on the clock leaves the time at 0.
    _player->setPlaybackRate(2);
    drainMainQueue();
    advanceClockOnly(1);
    EXPECT_EQ(_recorder->count("playing"), 0u);
    EXPECT_EQ(_player->currentTime(), 0);

    _player->play();
    ASSERT_TRUE(runUntilEvent("playing"));
    advanceClockOnly(1);
    // One second at rate 2 moves the time by 2.
    EXPECT_DOUBLE_EQ(_player->currentTime(), 2);

    // Stored as given, played within the engine's bounds: at most 16 times, and not at all for NaN.
    _player->setPlaybackRate(1e300);
    EXPECT_EQ(_player->playbackRate(), 1e300);
    const double before = _player->currentTime();
    advanceClockOnly(0.25);
    // 1e300 plays at the cap of 16, so 0.25 s on the clock moves the time 16 × 0.25 = 4.
    EXPECT_DOUBLE_EQ(_player->currentTime(), before + 4);
    _player->setPlaybackRate(NAN);
    EXPECT_TRUE(std::isnan(_player->playbackRate()));
    const double held = _player->currentTime();
    advanceClockOnly(1);
    // NaN plays not at all, so the time holds.
    EXPECT_EQ(_player->currentTime(), held);
}

TEST_F(VLAudioPlayerTest, VolumesOfAnySizeReachTheEngineWithinItsBounds) {
    load(VLURL("memory:4"));
    _player->play();
    size_t first = 0;
    // The heard gain is the RMS of 4800 frames of the left channel over the RMS of the same span
    // of the test wave. `first` follows the play position, so each call compares against the
    // frames that were due.
    const auto gainHeard = [&] {
        const std::vector<float> left = VLAudioSignal::channel(pull(4800), 2, 0);
        const std::vector<float> expected = VLTestWave::played(first, 4800);
        first += 4800;
        // The first render call ramps from the previous gain.
        const size_t ramp = 128;
        return VLAudioSignal::rms(std::span(left).subspan(ramp)) /
               VLAudioSignal::rms(std::span(expected).subspan(ramp));
    };
    const struct {
        double volume, master;
        bool muted;
        double gain;
    } cases[] = {{1, 1, false, 1},        {1e300, 1, false, 1},  {NAN, 1, false, 0}, {-2, 1, false, 0},
                 {0.5, 0.5, false, 0.25}, {2, 0.25, false, 0.5}, {0.5, 1, true, 0},  {0.5, 1, false, 0.5}};
    // The heard gain is volume × master clamped to 0..1, with NaN as 0. So 1e300 gives 1 and −2
    // gives 0, while 2 × 0.25 gives 0.5, showing the volume is not capped at 1 before the product.
    // Muting gives 0 whatever the volume.
    for (const auto& entry : cases) {
        _player->setVolume(entry.volume);
        _player->setMasterVolume(entry.master);
        _player->setMuted(entry.muted);
        EXPECT_NEAR(gainHeard(), entry.gain, 0.01) << entry.volume << " × " << entry.master;
    }
    // Stored as given; a muted player keeps its volume.
    _player->setVolume(NAN);
    _player->setMuted(true);
    EXPECT_TRUE(std::isnan(_player->volume()));
    EXPECT_TRUE(_player->muted());
}

TEST_F(VLAudioPlayerTest, ALocalFileTellsItsReadinessInOrder) {
    for (const char* name : {"tone.wav", "tone.mp3"}) {
        // Both files go through the same player, so the second load is also a reload.
        SCOPED_TRACE(name);
        _recorder->events.clear();
        load(playerFixtureURL(name));
        // The four readiness events come in this order, with nothing else between them.
        EXPECT_EQ(_recorder->names(), (std::vector<std::string>{"durationchange", "loadedmetadata", "canplay",
                                                                "canplaythrough"}));
        // durationchange carries the duration, about 1 s for both files.
        EXPECT_NEAR(_recorder->events[0].value.doubleValue(), 1.0, 0.06);
        _player->play();
        ASSERT_TRUE(runUntilEvent("playing"));
        // Readiness is told once per item.
        pull(4800);
        // Rendering further does not repeat them.
        EXPECT_EQ(_recorder->count("canplaythrough"), 1u);
        EXPECT_EQ(_recorder->count("durationchange"), 1u);
    }
}

TEST_F(VLAudioPlayerTest, PlayingAfterTheEndStartsOver) {
    load(playerFixtureURL("tone.wav"));
    _player->play();
    // At 48000 frames a second, this is the 1 s tone plus 0.05 s more, which passes its end.
    pull(48000 + 2400);
    ASSERT_TRUE(runUntilEvent("ended"));
    // At the end, the time reads the duration, 1.
    EXPECT_EQ(_player->currentTime(), 1);

    _player->play();
    // Playing after the end resets the reported time to 0 at once, before the engine has seeked.
    EXPECT_EQ(_player->currentTime(), 0);
    ASSERT_TRUE(runUntilEvent("playing", 2));
    // The engine goes back to the start before it plays on.
    ASSERT_TRUE(_playback.runUntil([&] { return _player->currentItem()->currentTime() == 0; }));
    pull(4800);
    // 4800 more frames move the engine about 0.1 s from the start.
    EXPECT_NEAR(_player->currentItem()->currentTime(), 0.1, 0.01);
}

TEST_F(VLAudioPlayerTest, ALoopWrapsAtEachEndAndGoesOnAtTheSetRate) {
    load(playerFixtureURL("tone.wav"));
    _player->setLoop(true);
    _player->setPlaybackRate(2);
    _player->play();
    for (size_t wrap = 1; wrap <= 2; ++wrap) {
        // The engine took the seek to the start; then 1 s of the medium at twice the speed, and a little
        // more.
        ASSERT_TRUE(_playback.runUntil([&] { return _player->currentItem()->currentTime() == 0; }));
        // At rate 2 the 1 s tone fills 24000 output frames; 2400 more pass the end, so the wrap
        // happens.
        pull(24000 + 2400);
        ASSERT_TRUE(runUntilEvent("looped", wrap));
        // After each wrap the time starts from 0 and runs at rate 2, so 0.25 s on the clock gives
        // 0.5.
        EXPECT_EQ(_player->currentTime(), 0);
        advanceClockOnly(0.25);
        EXPECT_DOUBLE_EQ(_player->currentTime(), 0.5);
    }
    EXPECT_EQ(_recorder->count("ended"), 0u);
}

TEST_F(VLAudioPlayerTest, AReloadResetsTimeFlagsAndDuration) {
    load(VLURL("memory:4"));
    _player->play();
    // Plays 0.2 s and seeks to 2 s. The record is then cleared, so only the next load's events
    // count.
    pull(9600);
    _player->seekToTime(2);
    _recorder->events.clear();

    load(playerFixtureURL("tone.wav"));
    EXPECT_EQ(_player->currentTime(), 0);
    EXPECT_EQ(_recorder->names(),
              (std::vector<std::string>{"durationchange", "loadedmetadata", "canplay", "canplaythrough"}))
        << "no seek or playing of the old item";
    // The WAV fixture's duration comes out as exactly 1.0, not just near it.
    EXPECT_EQ(_recorder->events[0].value.doubleValue(), 1.0);
    drainMainQueue();
    EXPECT_EQ(_recorder->count("playing"), 0u) << "a load does not play";

    // Unloading forgets the duration: the same one is told again for the next item.
    _player->loadURL(std::nullopt);
    EXPECT_EQ(_player->currentItem(), nullptr);
    _recorder->events.clear();
    load(playerFixtureURL("tone.wav"));
    // The same 1 s duration is told once more after the unload.
    EXPECT_EQ(_recorder->count("durationchange"), 1u);
}

TEST_F(VLAudioPlayerTest, ASourceThatKeepsPlaybackWaitingIsTold) {
    // "held:2" is a 2 s wave whose reads answer Later until release.
    _player->loadURL(VLURL("held:2"));
    _player->play();
    // The play call sends waiting at once, and it is the only event so far.
    EXPECT_EQ(_recorder->names(), std::vector<std::string>{"waiting"});
    // Release calls the readable handler, and decoding goes on.
    _source->release();
    ASSERT_TRUE(runUntilEvent("playing"));
    EXPECT_EQ(_recorder->count("loadedmetadata"), 1u);
    EXPECT_EQ(_recorder->count("canplaythrough"), 1u);
    // Until enough is decoded ahead, playback may wait again: each time is told.
    ASSERT_TRUE(_playback.runUntil([&] { return _recorder->events.back().name == "playing"; }));
    const size_t waited = _recorder->count("waiting");
    _player->pause();
    drainMainQueue();
    EXPECT_EQ(_recorder->count("waiting"), waited) << "pausing is not waiting";
}

TEST_F(VLAudioPlayerTest, FailuresCarryTheirCodeAndMessage) {
    const struct {
        const char* name;
        const char* domain;
        const char* description;
        bool afterMetadata;
        int64_t code;
        const char* message;
    } cases[] = {
        {"network, at load", VLURLErrorDomain, "Can't reach it", false, 2, "Can't reach it"},
        {"network, while playing", VLURLErrorDomain, "Can't reach it", true, 2, "Can't reach it"},
        {"media, while playing", VLPOSIXErrorDomain, "Broken", true, 3, "Broken"},
        {"source, at load", VLPOSIXErrorDomain, "Broken", false, 4, "Broken"},
        {"without a description", "VLTestErrorDomain", nullptr, false, 4, "The audio can't be played"},
        {"without a description, while playing", "VLTestErrorDomain", "", true, 3,
         "The audio can't be played"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        _recorder->events.clear();
        const VLErrorRef error = playerTestError(entry.domain, entry.description);
        // For load failures the source fails from its creation; for the others it fails only after
        // metadata.
        _loadFailure = entry.afterMetadata ? nullptr : error;
        _player->loadURL(VLURL("memory:4"));
        if (entry.afterMetadata) {
            ASSERT_TRUE(runUntilEvent("loadedmetadata"));
            // From here on, every read of this source fails.
            _source->failFromNowOn(error);
            // A seek far from what is decoded makes the engine read again.
            _player->seekToTime(3);
        }
        // The codes follow the table: the URL domain gives 2 at either stage. A POSIX error gives
        // 4 at load and 3 while playing, and the test domain does the same. Without a usable
        // description, the message is the fixed fallback sentence.
        ASSERT_TRUE(runUntilEvent("error"));
        const VLValue& details = _recorder->events.back().value;
        EXPECT_EQ(details["code"].integerValue(), entry.code);
        EXPECT_EQ(details["message"].stringValue(), entry.message);
        // No seeked event arrives, not even for the seek made after metadata.
        EXPECT_EQ(_recorder->count("seeked"), 0u);
    }
}

TEST_F(VLAudioPlayerTest, FilesThatCantBeReadFailToLoad) {
    // A package file whose bytes are not the ones installed, and a file that is not there.
    const VLData other = playerFixtureBytes("tone.mp3");
    const VLSHA256Digest digest = VLSHA256::digest(other);
    const std::shared_ptr<VLCheckedFile> replaced =
        VLCheckedFile::create(kPlayerFixtures + "/tone.wav", VLData(digest.begin(), digest.end()));
    ASSERT_TRUE(replaced);
    _player->loadURL(playerFixtureURL("tone.wav"), replaced);
    ASSERT_TRUE(runUntilEvent("error"));
    EXPECT_EQ(_recorder->events.back().value["code"].integerValue(), 4);

    // A missing file also fails with code 4, before any metadata.
    _player->loadURL(playerFixtureURL("missing.wav"));
    ASSERT_TRUE(runUntilEvent("error", 2));
    EXPECT_EQ(_recorder->events.back().value["code"].integerValue(), 4);
    EXPECT_EQ(_recorder->count("loadedmetadata"), 0u);

    // The same package file with its own digest plays.
    const VLData wave = playerFixtureBytes("tone.wav");
    const VLSHA256Digest own = VLSHA256::digest(wave);
    // The digest of tone.wav's own bytes passes the check, and the item becomes ready.
    _player->loadURL(playerFixtureURL("tone.wav"),
                     VLCheckedFile::create(kPlayerFixtures + "/tone.wav", VLData(own.begin(), own.end())));
    ASSERT_TRUE(runUntilEvent("canplaythrough"));
}

TEST_F(VLAudioPlayerTest, URLsWithoutAnItemLoadNothing) {
    for (const char* url : {"vl-remote://unknown/media.mp3", "http://127.0.0.1:9/tone.mp3"}) {
        // Neither URL gives a current item here, and play with no item sends nothing.
        _player->loadURL(VLURL(url));
        EXPECT_EQ(_player->currentItem(), nullptr) << url;
        _player->play();
    }
    drainMainQueue();
    EXPECT_TRUE(_recorder->events.empty());
}

TEST_F(VLAudioPlayerTest, InvalidateEndsTheDecodeThreadAndEveryEvent) {
    load(playerFixtureURL("tone.wav"));
    _player->play();
    pull(2400);
    // The decode thread's id, nonzero once playback has rendered.
    const pid_t thread = _player->currentItem()->decodeThreadId();
    ASSERT_NE(thread, 0);
    _recorder->events.clear();

    _player->invalidate();
    // On Linux each thread of the process has a /proc/self/task entry. Its absence shows that
    // invalidate ended the thread before returning.
    EXPECT_FALSE(std::filesystem::exists("/proc/self/task/" + std::to_string(thread)));
    // After invalidate every call is ignored: no item is made and no event is sent, and a second
    // invalidate is harmless.
    _player->loadURL(playerFixtureURL("tone.wav"));
    _player->play();
    _player->seekToTime(0.5);
    _player->setPlaybackRate(2);
    _player->setVolume(0.5);
    _player->setMuted(true);
    _player->invalidate();
    drainMainQueue();
    EXPECT_EQ(_player->currentItem(), nullptr);
    EXPECT_TRUE(_recorder->events.empty());
}

TEST(VLAudioPlayerTypesTest, CanPlayType) {
    const struct {
        const char* type;
        const char* answer;
    } cases[] = {
        {"audio/mp3", "maybe"},
        {"  AUDIO/X-WAV \n", "maybe"},
        {"audio/mpeg; codecs=\"mp3\"", "probably"},
        {"audio/mp4; codecs=mp4a.40.2", "probably"},
        {"audio/mp3; codecs=\"nonesuch\"", ""},
        {"audio/ogg; codecs=\"vorbis, opus\"", "probably"},
        {"audio/mpeg; rate=44100", "maybe"},
        {"audio/wave;charset=binary", "maybe"},
        {"audio/x-nonesuch", ""},
        {" \t\n", ""},
        {"", ""},
    };
    // Surrounding whitespace and letter case are ignored. A known type whose codecs are all known
    // answers "probably", and one with an unknown codec gets an empty answer. A known type with
    // other parameters or none answers "maybe", and an unknown, blank or empty type gets an empty
    // answer.
    for (const auto& entry : cases)
        EXPECT_EQ(VLAudioPlayer::canPlayType(entry.type), entry.answer) << '"' << entry.type << '"';
}
