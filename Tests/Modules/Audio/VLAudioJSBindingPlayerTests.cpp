/*
 * Drives the audio binding's player calls from script in a launched test widget, and checks ids,
 * load errors, settings, permission, suspension, volume and termination. Each test calls
 * launchPlayers, which packages the tone.wav fixture and installs a script helper. The helper's
 * listeners append "<name>:<event>" lines to a global events array, which the tests read joined by
 * "|". Script runs on the widget's JavaScript thread through evaluate, and C++ checks on the
 * binding run there through perform. settle or waitFor lets queued deliveries land before events
 * are read, and a player's reported time moves only when a test advances the manual clock.
 */
#include "Tests/Modules/Audio/VLAudioBindingTest.h"

#include "Core/Runtime/VLRuntime.h"
#include "Modules/Audio/Player/VLAudioPlayer.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Tests/Support/VLMediaPlayback.h"
#include "Tests/Support/VLTableHostResolver.h"
#include "Tests/Support/VLTestThreads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Reads a fixture from the media fixtures directory whole, as raw bytes; a file that can't be
// opened yields an empty string, since the iterator range is then empty.
std::string playerFixtureBytes(const std::string& name) {
    std::ifstream file(std::string(VELTO_MEDIA_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// `player(name)` makes a player whose events land in `events` as "<name>:<event>", an error with its
// code and message, another value by its type.
constexpr const char* kPlayerScript = R"(
globalThis.events = [];
globalThis.heard = name => (type, value) => events.push(name + ':' + type + (value === null ? ''
    : type === 'error' ? ' ' + value.code + ' ' + value.message : '=' + typeof value));
globalThis.player = (name, listener = { event: heard(name) }) => audio.createPlayer(listener);
'')";

} // namespace

// Players on memory outputs, with the clock of the reported time in the test's hands.
class VLAudioJSBindingPlayerTest : public VLAudioJSBindingTest {
protected:
    // Launches with tone.wav as the one extra package file, then installs kPlayerScript; configure
    // can change the launch payload first, for example to add files or network hosts.
    std::unique_ptr<VLTestWidget> launchPlayers(bool allowsAudio = true,
                                                const VLTestWidget::Configure& configure = {}) {
        std::unique_ptr<VLTestWidget> widget =
            launch(allowsAudio, {{"tone.wav", playerFixtureBytes("tone.wav")}}, configure);
        // The helpers must exist before any test script calls player or heard.
        widget->evaluate(kPlayerScript);
        return widget;
    }
    // An empty string means no event was delivered.
    std::string events(VLTestWidget& widget) { return widget.evaluate("events.join('|')"); }
    // Whether the player's reported time moves with the clock.
    bool advances(VLTestWidget& widget, int id) {
        // String() makes evaluate answer the time as text that stod can read; both readings use
        // the same expression.
        const std::string time = "String(audio.playerTime(" + std::to_string(id) + "))";
        const double before = std::stod(widget.evaluate(time));
        // Moves only the manual clock, by 0.125 s: a playing player's time then rises, while a
        // paused or held one stays put.
        _playback.scheduler()->clock()->advance(0.125);
        return std::stod(widget.evaluate(time)) > before;
    }

    // Holds the manual scheduler whose clock advances() moves.
    VLMediaPlayback _playback;
};

// Player 'a' takes id 1, the context 2 and player 'b' 3; createPlayer with no listener object, or
// with 5, answers 0 and takes no id.
TEST_F(VLAudioJSBindingPlayerTest, IdsComeFromTheOneCounterAndBadIdsNameNothing) {
    std::unique_ptr<VLTestWidget> widget = launchPlayers();
    EXPECT_EQ(
        widget->evaluate("[player('a'), audio.createContext({}, {}).id, player('b'), audio.createPlayer(), "
                         "audio.createPlayer(5)].join()"),
        "1,2,3,0,0");
    // After 1 is released the next player gets 4 and the buffer 5, so a released id is never
    // handed out again.
    widget->evaluate("audio.releasePlayer(1); ''");
    EXPECT_EQ(widget->evaluate("[player('c'), audio.createBuffer(1, 10, 8000).id].join()"), "4,5");

    // Gives player 3 a known time, 2.5, so the loop can show that no bad id reached it.
    widget->evaluate("audio.seekPlayer(3, 2.5); ''");
    // The ids cover a missing one, a string, a negative, a fraction, an unknown one, a released
    // player and a context's id. Each of the six calls must answer undefined, and playerTime must
    // answer 0.
    for (const char* id : {"undefined", "'3'", "-3", "3.5", "99", "1", "2"}) {
        const std::string calls = std::string(
            "[audio.loadPlayer(ID, 'tone.wav'), audio.playPlayer(ID), audio.pausePlayer(ID), "
            "audio.seekPlayer(ID, 7), audio.setPlayer(ID, 'volume', 0.5), audio.releasePlayer(ID)]"
            ".every(result => result === undefined) && audio.playerTime(ID) === 0");
        std::string call = calls;
        // Replaces every "ID" in the template with the id under test.
        for (size_t at; (at = call.find("ID")) != std::string::npos;)
            call.replace(at, 2, id);
        EXPECT_EQ(widget->evaluate("String(" + call + ")"), "true") << id;
    }
    // Player 3 still reports 2.5 and volume 1, so the seek to 7 and the volume 0.5 sent as '3' or
    // 3.5 never reached it.
    EXPECT_EQ(widget->evaluate("String(audio.playerTime(3))"), "2.5");
    widget->perform([&] { EXPECT_EQ(_binding->playerWithId(3)->volume(), 1); });
    widget->settle();
    // No bad call queued an event either.
    EXPECT_EQ(events(*widget), "");
}

// A player takes no thread until it loads, and a released one goes; its id is not given again.
TEST_F(VLAudioJSBindingPlayerTest, PlayersMadeAndReleasedLeaveNothing) {
    std::unique_ptr<VLTestWidget> widget = launchPlayers();
    // Baselines are taken first, so the checks compare against whatever the fixture already holds.
    const size_t players = VLAudioPlayer::liveCount();
    const size_t threads = VLTestThreadsNamed("app.velto.media");
    widget->evaluate("globalThis.kept = Array.from({ length: 100 }, () => player('a')); ''");
    // Making 100 players starts no media thread, because none of them has loaded.
    EXPECT_EQ(VLTestThreadsNamed("app.velto.media"), threads);
    // Releases the 100 kept players, then makes and releases 10000 more one at a time.
    widget->evaluate("kept.forEach(id => audio.releasePlayer(id)); for (let i = 0; i < 10000; ++i) "
                     "audio.releasePlayer(player('b')); ''");
    widget->settle();
    // After settling, every released player is gone.
    EXPECT_EQ(VLAudioPlayer::liveCount(), players);
    // Ids 1 to 100 went to the kept players and 101 to 10100 to the loop, so the next is 10101.
    EXPECT_EQ(widget->evaluate("String(player('c'))"), "10101");
}

// Each bad source makes loadPlayer return at once, and its error event, with the quoted text,
// comes only on a later delivery.
TEST_F(VLAudioJSBindingPlayerTest, LoadFailuresArriveAfterTheCallWithTheirTexts) {
    // Both files are written into the launched package's local path, after its digests were taken.
    std::unique_ptr<VLTestWidget> widget = launchPlayers(true, [](VLLocalPathLaunchPayload& payload) {
        // Neither matches the package's digests.
        std::ofstream(payload.localPath() + "/unlisted.wav") << playerFixtureBytes("tone.wav");
        std::ofstream(payload.localPath() + "/tone.wav", std::ios::app) << "more";
    });
    // 22 characters of prefix plus 78 make a 100-character URL; the message keeps the first 64
    // characters and adds an ellipsis.
    const std::string data100 = "data:audio/wav;base64," + std::string(78, 'A');
    const std::string unsupported = ": only package files and http(s) URLs are supported";
    // The megabyte-long URL is cut the same way: "data:," plus 58 x's is 64 characters. The NUL
    // case builds its expected text with an explicit length of 44, so the embedded NUL is kept: 19
    // characters up to the name, the NUL, then 24 more.
    const struct {
        std::string source; // a script expression
        std::string message;
    } cases[] = {
        {"'" + data100 + "'", "Can't load " + data100.substr(0, 64) + "…" + unsupported},
        {"'data:,' + 'x'.repeat(1048576)", "Can't load data:," + std::string(58, 'x') + "…" + unsupported},
        {"'blob:velto/1234'", "Can't load blob:velto/1234" + unsupported},
        {"'missing.wav'", "Can't load missing.wav: the file doesn't exist"},
        {"'vlfile://usr/missing.wav'", "Can't load vlfile://usr/missing.wav: the file doesn't exist"},
        {"'ftp://host/tone.wav'", "Can't load ftp://host/tone.wav: the file doesn't exist"},
        {"'../tone.wav'", "Can't load ../tone.wav: the file doesn't exist"},
        {"'tone.wav\\0'", std::string("Can't load tone.wav\0: the file doesn't exist", 44)},
        {"'unlisted.wav'", "Can't load unlisted.wav: Not a file of the package: unlisted.wav"},
    };
    for (const auto& entry : cases) {
        widget->evaluate("events.length = 0; ''");
        // Right after the call, events is still empty, which shows the error is queued rather than
        // sent from inside loadPlayer.
        EXPECT_EQ(
            widget->evaluate("audio.loadPlayer(player('a'), " + entry.source + "); String(events.length)"),
            "0")
            << entry.source;
        // Delivers the queued error.
        widget->settle();
        EXPECT_EQ(events(*widget), "a:error 4 " + entry.message) << entry.source;
    }

    // Released before delivery, or unloaded: nothing arrives.
    widget->evaluate("events.length = 0; const r = player('r'); audio.loadPlayer(r, 'blob:x'); "
                     "audio.releasePlayer(r); const u = player('u'); audio.loadPlayer(u, ''); "
                     "audio.loadPlayer(u, 5); ''");
    // Releasing the player before delivery drops its error; an empty string or a non-string source
    // produces no event at all.
    widget->settle();
    EXPECT_EQ(events(*widget), "");

    // A listed file whose bytes changed fails in the engine, unusable from the start.
    widget->evaluate("audio.loadPlayer(player('c'), 'tone.wav'); ''");
    // This failure comes from loading, not from the source check, so the test waits for it; only
    // the name, type and code are compared.
    waitFor(*widget, "events.length === 1");
    EXPECT_EQ(widget->evaluate("events[0].split(' ').slice(0, 2).join(' ')"), "c:error 4");
}

// Two loads in a row on one player leave only the second one's address check with an effect; a
// host with no addresses fails later, at loading.
TEST_F(VLAudioJSBindingPlayerTest, OnlyTheLatestAddressCheckOfAPlayerActs) {
    // The scoped resolver answers both names with a loopback address.
    VLScopedTableHostResolver resolver;
    resolver->answer("one.example", {"127.0.0.1"});
    resolver->answer("two.example", {"127.0.0.1"});
    // Network access is allowed for three hosts; nowhere.example has no answer in the resolver.
    std::unique_ptr<VLTestWidget> widget = launchPlayers(true, [](VLLocalPathLaunchPayload& payload) {
        payload.setAllowsNetworkAccess(true);
        payload.setAllowedNetworkHosts(
            std::vector<std::string>{"one.example", "two.example", "nowhere.example"});
    });
    // The second load replaces the first while the first's address check may still be pending.
    widget->evaluate("const a = player('a'); audio.loadPlayer(a, 'http://one.example/a.wav'); "
                     "audio.loadPlayer(a, 'http://two.example/b.wav'); ''");
    waitFor(*widget, "events.length === 1");
    // Settling after the first event shows that no second error, for one.example, follows.
    widget->settle();
    EXPECT_EQ(events(*widget), "a:error 4 Can't load http://two.example/b.wav: \"two.example\" resolves to a "
                               "local network address, which content can't reach");

    // A name without addresses passes the check and fails to load; the play asked meanwhile never starts.
    widget->evaluate("events.length = 0; const b = player('b'); audio.loadPlayer(b, "
                     "'http://nowhere.example/c.wav'); audio.playPlayer(b); ''");
    // Only the first event's name, type and code are compared.
    waitFor(*widget, "events.length === 1");
    widget->settle();
    EXPECT_EQ(widget->evaluate("events[0].split(' ').slice(0, 2).join(' ')"), "b:error 2");
}

// Without the permission, play is refused at the call and warned about once, while loading still
// proceeds.
TEST_F(VLAudioJSBindingPlayerTest, WithoutThePermissionPlayingIsRefusedAndLoadingWorks) {
    // false launches without the audio permission.
    std::unique_ptr<VLTestWidget> widget = launchPlayers(false);
    // Both plays answer the same error object; audioSettings({}) answers undefined, which join
    // renders empty, hence the trailing "|".
    EXPECT_EQ(widget->evaluate("const a = player('a'); [JSON.stringify(audio.playPlayer(a)), "
                               "JSON.stringify(audio.playPlayer(a)), audio.audioSettings({})].join('|')"),
              R"({"error":"NotAllowedError","message":"Playing sound needs the \"audio\" permission in )"
              R"(manifest.json"}|{"error":"NotAllowedError","message":"Playing sound needs the \"audio\" )"
              R"(permission in manifest.json"}|)");
    // Counts the warning across both refusals; one is expected.
    const auto warnings =
        std::count_if(widget->console().begin(), widget->console().end(), [](const auto& line) {
            return line.find("Playing sound needs the \"audio\" permission in manifest.json") !=
                   std::string::npos;
        });
    EXPECT_EQ(warnings, 1);
    // The load delivers durationchange, loadedmetadata and canplay in that order, as with the
    // permission.
    widget->evaluate("audio.loadPlayer(a, 'tone.wav'); ''");
    waitFor(*widget, "events.includes('a:canplay')");
    EXPECT_EQ(widget->evaluate("events.slice(0, 3).join('|')"),
              "a:durationchange=number|a:loadedmetadata|a:canplay");
}

// Settings apply script conversions to their value; an unknown name or a missing value changes
// nothing.
TEST_F(VLAudioJSBindingPlayerTest, SettingsConvertTheirValueAsScriptsDo) {
    std::unique_ptr<VLTestWidget> widget = launchPlayers();
    // Player 1, whose state each row below builds on.
    widget->evaluate("player('a'); ''");
    // The state is muted, volume, loop and playbackRate, with bools printed as 0 or 1. Each row
    // starts from the previous row's state, so a row equal to the one before, like bare 'loop' or
    // 'speed', changed nothing.
    const struct {
        const char* arguments;
        const char* state; // muted, volume, loop, rate
    } cases[] = {
        {"'muted', true", "1 1 0 1"},      {"'muted', false", "0 1 0 1"},
        {"'muted', undefined", "1 1 0 1"}, {"'muted', null", "0 1 0 1"},
        {"'volume', 2", "0 2 0 1"},        {"'volume', '0.5'", "0 0.5 0 1"},
        {"'loop'", "0 0.5 0 1"},           {"'loop', 1", "0 0.5 1 1"},
        {"'speed', 0", "0 0.5 1 1"},       {"'playbackRate', 0.25", "0 0.5 1 0.25"},
        {"'loop', '0'", "0 0.5 0 0.25"},
    };
    for (const auto& entry : cases) {
        widget->evaluate(std::string("audio.setPlayer(1, ") + entry.arguments + "); ''");
        // Reads the player on the JavaScript thread, after the set call has returned.
        widget->perform([&] {
            const VLAudioPlayer& player = *_binding->playerWithId(1);
            std::ostringstream state;
            state << player.muted() << ' ' << player.volume() << ' ' << player.loop() << ' '
                  << player.playbackRate();
            EXPECT_EQ(state.str(), entry.state) << entry.arguments;
        });
    }
}

// The runtime's suspension holds the players that play and plays them again; the script's own pause
// and play during it are kept.
TEST_F(VLAudioJSBindingPlayerTest, TheRuntimesSuspensionPausesAndResumesWhatPlays) {
    std::unique_ptr<VLTestWidget> widget = launchPlayers();
    widget->evaluate("const a = player('a'); audio.loadPlayer(a, 'tone.wav'); audio.playPlayer(a); ''");
    waitFor(*widget, "events.includes('a:playing')");
    // While playing, the time moves with the clock.
    EXPECT_TRUE(advances(*widget, 1));
    // Settling makes the binding act on the change before the next reading.
    const auto suspend = [&](bool suspended) {
        widget->runtime()->setSuspended(suspended);
        widget->settle();
    };
    suspend(true);
    EXPECT_FALSE(advances(*widget, 1));
    suspend(false);
    EXPECT_TRUE(advances(*widget, 1));

    suspend(true);
    // The pause is kept, so the resumption below leaves the player paused.
    widget->evaluate("audio.pausePlayer(a); ''");
    suspend(false);
    EXPECT_FALSE(advances(*widget, 1)) << "paused by the script meanwhile";

    suspend(true);
    widget->evaluate("audio.playPlayer(a); ''");
    // Settling first shows the player stays held, so the result does not depend on delivery
    // timing.
    widget->settle();
    EXPECT_FALSE(advances(*widget, 1)) << "a play during the suspension only marks";
    suspend(false);
    EXPECT_TRUE(advances(*widget, 1));
}

// Runtime volume and mute changes reach each player's master volume and the script's settings
// listener.
TEST_F(VLAudioJSBindingPlayerTest, TheVolumeReachesEveryPlayerAndTheSettingsListener) {
    std::unique_ptr<VLTestWidget> widget = launchPlayers();
    // Before any change the settings answer unmuted at volume 1.
    EXPECT_EQ(widget->evaluate("player('a'); JSON.stringify(audio.audioSettings())"),
              R"({"muted":false,"volume":1})");
    // Only the first listener's lines appear below; the second listener is never heard.
    widget->evaluate("audio.audioSettings({ change: (muted, volume) => events.push(muted + ' ' + volume) }); "
                     "audio.audioSettings({ change: () => events.push('second') }); ''");
    // Reads player 1's master volume on the JavaScript thread; -1 remains only if the block never
    // ran.
    const auto masterVolume = [&] {
        double volume = -1;
        widget->perform([&] { volume = _binding->playerWithId(1)->masterVolume(); });
        return volume;
    };
    widget->runtime()->setVolume(0.1234567f);
    widget->settle();
    // The player gets the float widened exactly to double, while the script sees it rounded to six
    // digits, 0.123457.
    EXPECT_EQ(masterVolume(), double(0.1234567f));
    widget->runtime()->setMutedByUser(true);
    widget->settle();
    EXPECT_EQ(masterVolume(), 0);
    widget->runtime()->setMutedByUser(false);
    // setMuted silences the players as the user's mute does, yet the listener's last line still
    // reports muted as false.
    widget->runtime()->setMuted(true);
    widget->settle();
    EXPECT_EQ(masterVolume(), 0);
    // One line per change: the volume, the user's mute, its release, and setMuted.
    EXPECT_EQ(events(*widget), "false 0.123457|true 0.123457|false 0.123457|false 0.123457");
    EXPECT_EQ(widget->evaluate("player('b'); JSON.stringify(audio.audioSettings())"),
              R"({"muted":false,"volume":0.123457})");
    // A player made while muted starts with master volume 0.
    widget->perform([&] { EXPECT_EQ(_binding->playerWithId(2)->masterVolume(), 0); });
}

// What a listener does inside an event: throw (later events still come), release its own player
// (nothing more comes), or load anew after an error (only the new source is heard).
TEST_F(VLAudioJSBindingPlayerTest, ListenersMayThrowReleaseOrReloadInsideAnEvent) {
    std::unique_ptr<VLTestWidget> widget = launchPlayers();
    widget->evaluate(R"(
        const thrower = player('t', { event(type, value) {
            heard('t')(type, value);
            if (type === 'durationchange') throw new Error('listener failed');
        } });
        const releaser = player('r', { event(type, value) {
            heard('r')(type, value);
            if (type === 'loadedmetadata') audio.releasePlayer(releaser);
        } });
        const reloader = player('l', { event(type, value) {
            heard('l')(type, value);
            if (type === 'error') audio.loadPlayer(reloader, 'tone.wav');
        } });
        audio.loadPlayer(thrower, 'tone.wav');
        audio.loadPlayer(releaser, 'tone.wav');
        audio.loadPlayer(reloader, 'missing.wav'); '')");
    // Waits for the last event each listener should cause: canplaythrough for the thrower and
    // reloader, loadedmetadata for the releaser.
    waitFor(*widget, "['t:canplaythrough', 'l:canplaythrough', 'r:loadedmetadata'].every(line => "
                     "events.includes(line))");
    // Settling gives any later stray event time to land before the filters run.
    widget->settle();
    const auto of = [&](const std::string& name) {
        return widget->evaluate("events.filter(line => line.startsWith('" + name + ":')).join('|')");
    };
    // The throw on durationchange stopped none of the thrower's later events.
    EXPECT_EQ(of("t"), "t:durationchange=number|t:loadedmetadata|t:canplay|t:canplaythrough");
    // Nothing follows the releaser's self-release in loadedmetadata.
    EXPECT_EQ(of("r"), "r:durationchange=number|r:loadedmetadata");
    // The reloader hears the failed load, then the full sequence of the new source.
    EXPECT_EQ(of("l"), "l:error 4 Can't load missing.wav: the file doesn't exist|l:durationchange=number|"
                       "l:loadedmetadata|l:canplay|l:canplaythrough");
    // Only the thrower's exception was reported.
    EXPECT_EQ(exceptions().size(), 1u);
}

// Termination releases every player; an event on its way is dropped, and nothing is made afterwards.
TEST_F(VLAudioJSBindingPlayerTest, TerminationReleasesEveryPlayerAndDeliversNothingMore) {
    std::unique_ptr<VLTestWidget> widget = launchPlayers();
    // The settings listener makes a volume change after termination visible as 'change'.
    widget->evaluate("audio.audioSettings({ change: () => events.push('change') }); "
                     "audio.loadPlayer(player('a'), 'tone.wav'); ''");
    waitFor(*widget, "events.includes('a:canplaythrough')");
    // Clears the load's events, so only deliveries after termination count.
    widget->evaluate("events.length = 0; ''");
    std::shared_ptr<VLAudioPlayer> player;
    // The event and the termination happen in one block on the JavaScript thread, so termination
    // runs before the queued event can be delivered.
    widget->perform([&] {
        player = _binding->playerWithId(1);
        // Sent from the main queue's side, so it waits in the JavaScript thread's queue.
        std::thread([&] { _binding->audioPlayerDidSendEvent(player, "seeked", VLValue()); }).join();
        VLNotificationCenter::defaultCenter().post(VLRuntimeWillTerminateNotification, nullptr,
                                                   {{VLRuntimeGlobalContextKey, _globalContext}});
    });
    // This change comes after termination; the settings listener must not hear it.
    widget->runtime()->setVolume(0.5f);
    widget->settle();
    EXPECT_EQ(events(*widget), "");
    // Termination left the player with no current item.
    EXPECT_EQ(player->currentItem(), nullptr);
    // After termination createPlayer answers 0 and audioSettings answers undefined, which join
    // renders empty.
    EXPECT_EQ(widget->evaluate("[audio.createPlayer({}), audio.audioSettings({})].join()"), "0,");
    // The binding no longer knows player 1.
    widget->perform([&] { EXPECT_FALSE(_binding->playerWithId(1)); });
}
