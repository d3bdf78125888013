#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSExportSingleton.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Modules/Audio/Binding/VLAudioContextRecord.h"
#include "Modules/Audio/Binding/VLAudioPlayerRecord.h"
#include "Modules/Audio/Player/VLAudioPlayerDelegate.h"
#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Platform/Foundation/VLValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class VLAudioSampleStorage;
class VLJSBindingContext;
class VLRuntime;

namespace VLAudio {
struct BufferData;
class Node;
class Param;
struct PropertyValue;
} // namespace VLAudio

// VeltoRuntime.Audio, one per runtime: the native side of the "audio" script. It keeps the script's audio
// contexts (each with its device once resumed), buffers and sound players under one counter of ids,
// delivers what the render threads and players report to the listener objects, renders offline contexts
// on the global queue, and follows its runtime: suspension stops the devices and players and brings them
// back, the volume reaches every context's output gain, every player and the settings listener, and
// termination closes everything without a further call.
//
// Threads: every method, the records and every listener call belong to the JavaScript thread. The render
// threads only wake the binding through each context's signal; the wake-ups and offline renderings come
// back through _performOnJSThread, which holds the binding weakly.
class VLAudioJSBinding final : public VLJSBinding<VLAudioJSBinding>,
                               public VLJSExportSingleton,
                               public VLAudioPlayerDelegate {
public:
    using Block = std::function<void(VLAudioJSBinding& binding)>;

    // The way back to the JavaScript thread from other threads, holding the binding weakly: a block is
    // skipped when the binding is gone or terminated by the time it runs. Copyable; any thread.
    class Hop {
    public:
        Hop() = default;
        Hop(std::weak_ptr<VLAudioJSBinding> binding, std::weak_ptr<VLJSBindingContext> bindingContext)
            : _binding(std::move(binding)), _bindingContext(std::move(bindingContext)) {}

        // At once when on the JavaScript thread, else posted.
        void now(Block block) const;
        // Always posted, to run after the calling method has returned.
        void later(Block block) const;

    private:
        std::function<void()> guarded(Block block) const;

        std::weak_ptr<VLAudioJSBinding> _binding;
        std::weak_ptr<VLJSBindingContext> _bindingContext;
    };

    VLAudioJSBinding() = default;
    ~VLAudioJSBinding() override;

    void didCreateJSObject(JSObjectRef object,
                           const std::shared_ptr<VLJSBindingContext>& bindingContext) override;
    void willCollectGarbage() override;
    static void describe(VLJSClassBuilder<VLAudioJSBinding>& b);

    // Contexts (VLAudioJSBindingContexts.cpp).
    JSValueRef createContext(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef resumeContext(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef suspendContext(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef closeContext(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef currentTime(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef outputLatency(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef startRendering(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // Buffers (VLAudioJSBindingBuffers.cpp).
    JSValueRef createBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef releaseBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // Decoding (VLAudioJSBindingDecoding.cpp).
    JSValueRef decode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // Nodes and connections (VLAudioJSBindingNodes.cpp).
    JSValueRef createNode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef releaseNode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef connect(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef connectParam(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef disconnect(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef disconnectParam(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef setChannels(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef setProperty(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef start(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef stop(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // Parameters (VLAudioJSBindingParams.cpp).
    JSValueRef paramValue(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef setParamValue(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef automate(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef cancelParam(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef setParamRate(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // Analysis (VLAudioJSBindingQueries.cpp).
    JSValueRef analyserData(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef compressorReduction(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                   JSValueRef* exception);
    JSValueRef biquadResponse(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef iirResponse(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // Sound players and the audio settings (VLAudioJSBindingPlayers.cpp).
    JSValueRef createPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef loadPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef playPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef pausePlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef seekPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef setPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef playerTime(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef releasePlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef canPlayType(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef audioSettings(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // The function made from a deferred script of the prelude (VLAudioJSBindingRuntime.cpp): the classes
    // and the player wait there until a script first reaches for them.
    JSValueRef deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // Main queue: hops to the JavaScript thread.
    void audioPlayerDidSendEvent(const std::shared_ptr<VLAudioPlayer>& player, const std::string& name,
                                 const VLValue& value) override;

    // The graph of a context and a registered buffer, by id; null when there is none. For native code
    // that builds on the script's objects (tests, benchmarks).
    std::shared_ptr<VLAudio::Context> contextWithId(double id) const;
    std::shared_ptr<VLAudio::BufferData> bufferWithId(double id) const;
    bool isTerminated() const { return _isTerminated(); }
    // The sound player of an id, null when there is none; for tests and benchmarks.
    std::shared_ptr<VLAudioPlayer> playerWithId(double id) const;

private:
    // What _registerBuffer hands back: the buffer's id and its channels' storage.
    struct BufferDescription {
        uint32_t id = 0;
        double sampleRate = 0;
        uint64_t length = 0;
        std::vector<std::shared_ptr<VLAudioSampleStorage>> channels;
    };

    std::shared_ptr<VLRuntime> _runtime() const;
    bool _isTerminated() const;
    JSGlobalContextRef _globalContext() const;
    // nullptr when the widget may play sound, else the error to throw (warned of once).
    JSValueRef _permissionRefusal(JSContextRef ctx);
    VLAudioContextRecord* _record(size_t argc, const JSValueRef argv[]) const;
    bool _startDevice(VLAudioContextRecord& record, VLErrorRef* error);
    void _stopDevice(VLAudioContextRecord& record);
    void _closeContext(VLAudioContextRecord& record);
    void _deliverNotifications(uint32_t id);
    // Installs the wake-up through which the context's render thread reaches _deliverNotifications.
    void _installSignal(VLAudio::Context& context, uint32_t id);
    void _render(uint32_t id, const std::shared_ptr<VLAudio::Context>& context);
    void _finishRendering(uint32_t id, const std::shared_ptr<VLAudio::Context>& context,
                          std::vector<std::shared_ptr<VLAudioSampleStorage>> channels);

    // Performs the change with the nodes that arguments 1 and 3 name and arguments 2 and 4 (defaults
    // `outputDefault` and 0); nothing unless both nodes resolve. The command holds both nodes.
    using PairChange =
        std::function<void(VLAudio::Node& source, VLAudio::Node& other, double output, double last)>;
    void _changeBetween(JSContextRef ctx, size_t argc, const JSValueRef argv[], double outputDefault,
                        PairChange change);
    // Performs the change on the parameter that arguments 1 and 2 name, the command holding its owner;
    // nothing when it does not resolve.
    void _changeParam(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                      std::function<void(VLAudio::Param& param)> change);
    // The parameter that arguments 1 and 2 name, its owner in `node`; null when either does not resolve.
    VLAudio::Param* _param(const VLAudioContextRecord* record, std::shared_ptr<VLAudio::Node>& node,
                           JSContextRef ctx, size_t argc, const JSValueRef argv[]) const;
    // What setProperty sends for the name and value: the name the node hears and the value; nothing to send.
    std::optional<std::pair<std::string, VLAudio::PropertyValue>>
    _propertyValue(JSContextRef ctx, const VLAudioContextRecord& record, VLAudio::Node& node,
                   const std::string& name, JSValueRef value) const;

    // Listeners: the method is looked up at each call and skipped when it is not a function.
    void _callListener(JSObjectRef listener, const char* method, const VLArray& arguments);
    void _callListener(JSObjectRef listener, const char* method, std::span<const JSValueRef> arguments);
    void _callFunction(JSObjectRef function, JSObjectRef thisObject, std::span<const JSValueRef> arguments);
    void _protect(JSObjectRef object) const;
    void _unprotect(JSObjectRef object) const;

    Hop _hop() { return Hop(sharedFromThis(), bindingContext()); }
    void _performOnJSThread(Block block) { _hop().now(std::move(block)); }
    void _performOnJSThreadLater(Block block) { _hop().later(std::move(block)); }

    // Buffers.
    BufferDescription _registerBuffer(std::vector<std::shared_ptr<VLAudioSampleStorage>> channels,
                                      uint64_t length, double sampleRate);
    JSValueRef _bufferObject(JSContextRef ctx, const BufferDescription& description) const;
    uint32_t _nextId() { return ++_lastId; }

    // Sound players (VLAudioJSBindingPlayers.cpp, the sources in VLAudioJSBindingPlayerSources.cpp).
    // The record of argument 0, and its id.
    VLAudioPlayerRecord* _player(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                 uint32_t* id = nullptr) const;
    void _releasePlayer(VLAudioPlayerRecord& record);
    void _play(VLAudioPlayerRecord& record);
    // Counts a load and hands the URL to the player (nothing unloads); what the player still sends of the
    // older source is dropped from now on.
    void _load(uint32_t id, VLAudioPlayerRecord& record, const std::optional<VLURL>& url,
               std::shared_ptr<VLPackageFile> packageFile = nullptr);
    // The URL that the source names, or nothing with the failure's message; a file of the package comes
    // with its package file.
    std::optional<VLURL> _resolveSource(const std::string& source,
                                        std::shared_ptr<VLPackageFile>& packageFile,
                                        std::string& failure) const;
    void _checkAddressThenLoad(uint32_t id, VLAudioPlayerRecord& record, const VLURL& given, const VLURL& url,
                               const std::string& source);
    // The "error" event of a source that could not be loaded, always after the calling method returned.
    void _sendLoadFailure(uint32_t id, const VLAudioPlayerRecord& record, const std::string& message);
    void _playerDidSendEvent(const VLAudioPlayer* player, const std::string& name, const VLValue& value);
    VLJSEngine::PendingWork _beginWork(bool lasting) const;
    // Six decimals, halves away from zero: the volume as scripts read it.
    static double _settingsVolume(float volume);

    // Following the runtime (VLAudioJSBindingRuntime.cpp).
    void _observeRuntime();
    void _runtimeDidChangeSuspended(bool suspended);
    void _runtimeVolumeDidChange(float outputVolume, bool mutedByUser, double volume);
    void _invalidate();
    void _removeObservers();

    // JavaScript thread.
    std::map<uint32_t, std::unique_ptr<VLAudioContextRecord>> _contexts;
    std::unordered_map<uint32_t, std::shared_ptr<VLAudio::BufferData>> _buffers;
    std::unordered_map<uint32_t, JSObjectRef> _pendingCallbacks; // protected until their decode answers
    std::map<uint32_t, std::unique_ptr<VLAudioPlayerRecord>> _players;
    JSObjectRef _settingsListener = nullptr; // protected while held
    uint32_t _lastId = 0;
    bool _terminated = false;
    bool _observing = false;
    bool _warnedPermission = false;
    std::shared_ptr<VLNotificationCenter::Observer> _terminationObserver;
    std::shared_ptr<VLNotificationCenter::Observer> _suspensionObserver;
    std::shared_ptr<VLNotificationCenter::Observer> _volumeObserver;
    // Set when the object is made; the termination notice names the runtime by it.
    JSGlobalContextRef _observedGlobalContext = nullptr;
    // Stopped at termination (JavaScript thread); the offline renderings and decodes on the global queue
    // hold its tokens and end within a quantum or a packet once it is.
    std::stop_source _backgroundWork;
};

// The argument at the index when it is a number, else the fallback; a numeric string counts as missing.
double VLAudioNumber(JSContextRef ctx, size_t argc, const JSValueRef argv[], size_t index, double fallback);
// {error: name, message} as a script object.
JSValueRef VLAudioError(JSContextRef ctx, const std::string& name, const std::string& message);
// The refusal of a rate outside 3000 to 768000 Hz, which names it as printf's %g does ("nan" for any NaN).
JSValueRef VLAudioSampleRateError(JSContextRef ctx, double sampleRate);
// The refusals of a channel count outside 1 to 32 and of a length below 1, for contexts and buffers alike.
JSValueRef VLAudioChannelCountError(JSContextRef ctx);
JSValueRef VLAudioLengthError(JSContextRef ctx);
// The stored id that a script's number names: only a whole number that fits in 32 bits names one.
std::optional<uint32_t> VLAudioIdKey(double id);
