/*
 * Backs the script's sound players. Each player gets a record under a numeric id, holding the
 * player, a protected listener object and the work handles that make a tool running the widget
 * wait. createPlayer stores the record and returns its id, or 0 when it refuses. Later calls name
 * the player by that id in their first argument, which _player looks up, and releasePlayer drops
 * the record. Playback keeps two flags apart: what the script asked for (playing) and what
 * suspension imposed (pausedBySuspension), so a resumption restarts only players the script still
 * wants. Player events hop to the JavaScript thread and are dropped while a newer load's fence is
 * still outstanding; the rest reach the listener's "event".
 */
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Audio/Binding/VLAudioJSArguments.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Player/VLAudioPlayer.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <cmath>

// Creation and release

JSValueRef VLAudioJSBinding::createPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef*) {
    // A missing or non-object listener, or a terminated binding, gets 0 instead of an id, and no
    // record is made.
    if (argc < 1 || !JSValueIsObject(ctx, argv[0]) || _isTerminated())
        return JSValueMakeNumber(ctx, 0);
    // The first call registers the runtime observers; every later call returns at once.
    _observeRuntime();
    auto record = std::make_unique<VLAudioPlayerRecord>();
    record->player = VLAudioPlayer::create();
    // The binding itself is the delegate, so player events come back through
    // audioPlayerDidSendEvent.
    record->player->setDelegate(std::shared_ptr<VLAudioPlayerDelegate>(sharedFromThis()));
    if (std::shared_ptr<VLRuntime> runtime = _runtime())
        record->player->setMasterVolume(runtime->outputVolume());
    record->listener = JSValueToObject(ctx, argv[0], nullptr);
    // Protected so the listener stays alive while the record holds it; _releasePlayer unprotects
    // it.
    _protect(record->listener);
    const uint32_t id = _nextId();
    _players[id] = std::move(record);
    return JSValueMakeNumber(ctx, id);
}

JSValueRef VLAudioJSBinding::releasePlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    uint32_t id = 0;
    if (VLAudioPlayerRecord* record = _player(ctx, argc, argv, &id)) {
        // The cleanup runs before the erase, while the record is still alive; the erase then
        // destroys it.
        _releasePlayer(*record);
        _players.erase(id);
    }
    return nullptr;
}

void VLAudioJSBinding::_releasePlayer(VLAudioPlayerRecord& record) {
    // Without its delegate the player reaches nobody, whatever it was about to send.
    record.player->setDelegate(nullptr);
    record.player->invalidate();
    _unprotect(record.listener);
    record.listener = nullptr;
    record.packageFile = nullptr;
    record.pendingURL = nullptr;
    // Dropping the work handles means a tool running the widget stops waiting on this player.
    record.endWork();
}

VLAudioPlayerRecord* VLAudioJSBinding::_player(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                               uint32_t* id) const {
    // An argument that VLAudioIdKey turns into no key is treated like an unknown id: both give
    // null, and *id is left untouched.
    const std::optional<uint32_t> key = VLAudioIdKey(VLAudioNumber(ctx, argc, argv, 0, 0));
    const auto found = key ? _players.find(*key) : _players.end();
    if (found == _players.end())
        return nullptr;
    if (id)
        *id = found->first;
    return found->second.get();
}

std::shared_ptr<VLAudioPlayer> VLAudioJSBinding::playerWithId(double id) const {
    const std::optional<uint32_t> key = VLAudioIdKey(id);
    const auto found = key ? _players.find(*key) : _players.end();
    return found == _players.end() ? nullptr : found->second->player;
}

// Playback

JSValueRef VLAudioJSBinding::playPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    VLAudioPlayerRecord* record = _player(ctx, argc, argv);
    if (!record)
        return nullptr;
    // A refusal goes back to the script as the call's result, and the playing flag stays
    // unchanged.
    if (JSValueRef refusal = _permissionRefusal(ctx))
        return refusal;
    // Set before the suspension check, because a resumption restarts only records that are still
    // marked playing.
    record->playing = true;
    std::shared_ptr<VLRuntime> runtime = _runtime();
    // The runtime's resumption starts it.
    if (runtime && runtime->isSuspended()) {
        record->pausedBySuspension = true;
        return nullptr;
    }
    _play(*record);
    return nullptr;
}

void VLAudioJSBinding::_play(VLAudioPlayerRecord& record) {
    // play() runs even without a source; only the lasting work depends on hasSource, and a
    // sounding handle already held is kept.
    record.player->play();
    // A tool running the widget waits for the sound; a player without a source plays nothing.
    if (record.hasSource && !record.sounding)
        record.sounding = _beginWork(true);
}

JSValueRef VLAudioJSBinding::pausePlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    if (VLAudioPlayerRecord* record = _player(ctx, argc, argv)) {
        record->playing = false;
        // Clearing pausedBySuspension here stops a later resumption from restarting a player the
        // script paused.
        record->pausedBySuspension = false;
        record->sounding = nullptr;
        record->player->pause();
    }
    return nullptr;
}

JSValueRef VLAudioJSBinding::seekPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    if (VLAudioPlayerRecord* record = _player(ctx, argc, argv)) {
        // The time comes from argument 1 and defaults to 0; without a source no seeking work is
        // held, because no "seeked" would release it.
        record->player->seekToTime(VLAudioNumber(ctx, argc, argv, 1, 0));
        if (record->hasSource)
            record->seeking = _beginWork(false);
    }
    return nullptr;
}

JSValueRef VLAudioJSBinding::setPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                       JSValueRef* exception) {
    // Fewer than three arguments, an unknown id or a name that is not a string all do nothing.
    VLAudioPlayerRecord* record = argc >= 3 ? _player(ctx, argc, argv) : nullptr;
    const std::optional<std::string> name = record ? VLAudioString(ctx, argc, argv, 1) : std::nullopt;
    if (!name)
        return nullptr;
    // The script's own conversion: true is 1, undefined NaN, and NaN is not 0.
    const double value = JSValueToNumber(ctx, argv[2], exception);
    // A throwing conversion leaves its exception in *exception for the caller, and nothing is set.
    if (exception && *exception)
        return nullptr;
    VLAudioPlayer& player = *record->player;
    // Unknown names are ignored. For example, "muted" with undefined gives NaN, and NaN != 0 is
    // true, so the player is muted.
    if (*name == "volume")
        player.setVolume(value);
    else if (*name == "muted")
        player.setMuted(value != 0);
    else if (*name == "loop")
        player.setLoop(value != 0);
    else if (*name == "playbackRate")
        player.setPlaybackRate(value);
    return nullptr;
}

JSValueRef VLAudioJSBinding::playerTime(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const VLAudioPlayerRecord* record = _player(ctx, argc, argv);
    // An unknown id reads as time 0.
    return JSValueMakeNumber(ctx, record ? record->player->currentTime() : 0);
}

JSValueRef VLAudioJSBinding::canPlayType(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    // A missing or non-string type is asked about as the empty string.
    const std::string type = VLAudioString(ctx, argc, argv, 0).value_or(std::string());
    return VLJSValueFromNSObject(ctx, VLAudioPlayer::canPlayType(type));
}

// Events

void VLAudioJSBinding::audioPlayerDidSendEvent(const std::shared_ptr<VLAudioPlayer>& player,
                                               const std::string& name, const VLValue& value) {
    // Held weakly: a player that went meanwhile matches no record, nor one made at its address.
    _performOnJSThread([player = std::weak_ptr(player), name, value](VLAudioJSBinding& binding) {
        // Resolved on the JavaScript thread; a player already destroyed gets no event.
        if (std::shared_ptr<VLAudioPlayer> sender = player.lock())
            binding._playerDidSendEvent(sender.get(), name, value);
    });
}

void VLAudioJSBinding::_playerDidSendEvent(const VLAudioPlayer* player, const std::string& name,
                                           const VLValue& value) {
    // A linear search by pointer identity, because the event carries the player and not its id.
    const auto found = std::find_if(_players.begin(), _players.end(), [player](const auto& entry) {
        return entry.second->player.get() == player;
    });
    if (found == _players.end())
        return;
    VLAudioPlayerRecord& record = *found->second;
    // While the latest load's fence is outstanding, every event comes from an older source and is
    // dropped.
    if (record.fencedLoads != record.loads)
        return;
    if (name == "canplay")
        record.loading = nullptr;
    if (name == "seeked")
        record.seeking = nullptr;
    if (name == "ended") {
        record.playing = false;
        record.sounding = nullptr;
    }
    // A failed source plays nothing more.
    if (name == "error") {
        record.hasSource = false;
        record.endWork();
    }
    // A nil value is sent as null; the listener gets the event name and that value.
    _callListener(record.listener, "event", VLArray{name, value.isNil() ? VLValue(VLNull{}) : value});
}

// Without a binding context or an engine, the handle is null and nothing is waited on; lasting
// selects beginLastingWork, otherwise beginPendingWork.
VLJSEngine::PendingWork VLAudioJSBinding::_beginWork(bool lasting) const {
    std::shared_ptr<VLJSBindingContext> context = bindingContext();
    std::shared_ptr<VLJSEngine> engine = context ? context->engine() : nullptr;
    if (!engine)
        return nullptr;
    return lasting ? engine->beginLastingWork() : engine->beginPendingWork();
}

// Settings

JSValueRef VLAudioJSBinding::audioSettings(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    std::shared_ptr<VLRuntime> runtime = _runtime();
    // The script gets null when there is no runtime, audio is not allowed, or the binding has
    // terminated.
    if (!runtime || !runtime->allowsAudio() || _isTerminated())
        return JSValueMakeNull(ctx);
    // The first listener stays until termination.
    if (argc > 0 && !_settingsListener && JSValueIsObject(ctx, argv[0])) {
        _settingsListener = JSValueToObject(ctx, argv[0], nullptr);
        _protect(_settingsListener);
    }
    // Registers the observers, so "change" reaches the settings listener when the volume changes.
    _observeRuntime();
    // The runtime's own mute reaches the sound through the output volume only; scripts hear the user's.
    return VLJSValueFromNSObject(ctx, VLDictionary{{"muted", runtime->isMutedByUser()},
                                                   {"volume", _settingsVolume(runtime->volume())}});
}

double VLAudioJSBinding::_settingsVolume(float volume) {
    // Rounds to six decimals to hide float noise. For example, 0.3f widens to 0.30000001192092896;
    // times 1e6 that is 300000.0119, which rounds to 300000, and dividing by 1e6 gives 0.3.
    return std::round(double(volume) * 1000000) / 1000000;
}
