/*
 * Ties the audio binding to its runtime's lifecycle. The termination, suspension and volume
 * notifications are observed once, carried onto the JavaScript thread and applied to the contexts
 * and players. Suspension stops context devices and pauses players, marking each so that
 * resumption restarts only what it stopped. A volume change is pushed to every output and reported
 * to the settings listener. Termination runs _invalidate, which closes contexts, releases players
 * and unprotects the script objects held.
 */
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Device/VLAudioDevice.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Player/VLAudioPlayer.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <utility>
#include <vector>

void VLAudioJSBinding::_observeRuntime() {
    // Only the first call registers observers; the flag stays set afterwards.
    if (std::exchange(_observing, true))
        return;
    VLNotificationCenter& center = VLNotificationCenter::defaultCenter();
    std::shared_ptr<VLRuntime> runtime = _runtime();
    // Posted on the JavaScript thread of the runtime that ends: this binding's when the context is its own.
    _terminationObserver =
        center.addObserver(VLRuntimeWillTerminateNotification, nullptr,
                           [binding = std::weak_ptr(sharedFromThis()),
                            globalContext = _observedGlobalContext](const VLNotification& notification) {
                               const auto* context =
                                   notification.userInfoValue<JSGlobalContextRef>(VLRuntimeGlobalContextKey);
                               // Other runtimes post the same notification; only the one for this
                               // binding's global context acts.
                               if (!context || *context != globalContext)
                                   return;
                               // Held weakly, so the observer does not keep the binding alive.
                               if (std::shared_ptr<VLAudioJSBinding> strong = binding.lock())
                                   strong->_invalidate();
                           });
    // Without a runtime, only termination is observed.
    if (!runtime)
        return;
    // The other two are posted on the main thread, where the runtime's state is read before the hop.
    _suspensionObserver =
        center.addObserver(VLRuntimeSuspendedDidChangeNotification, runtime.get(),
                           [hop = _hop(), weakRuntime = std::weak_ptr(runtime)](const VLNotification&) {
                               if (std::shared_ptr<VLRuntime> runtime = weakRuntime.lock())
                                   hop.now([suspended = runtime->isSuspended()](VLAudioJSBinding& binding) {
                                       binding._runtimeDidChangeSuspended(suspended);
                                   });
                           });
    _volumeObserver = center.addObserver(
        VLRuntimeVolumeDidChangeNotification, runtime.get(),
        [hop = _hop(), weakRuntime = std::weak_ptr(runtime)](const VLNotification&) {
            std::shared_ptr<VLRuntime> runtime = weakRuntime.lock();
            if (!runtime)
                return;
            hop.now([output = runtime->outputVolume(), mutedByUser = runtime->isMutedByUser(),
                     volume = _settingsVolume(runtime->volume())](VLAudioJSBinding& binding) {
                binding._runtimeVolumeDidChange(output, mutedByUser, volume);
            });
        });
}

void VLAudioJSBinding::_removeObservers() {
    VLNotificationCenter& center = VLNotificationCenter::defaultCenter();
    for (std::shared_ptr<VLNotificationCenter::Observer>* observer :
         {&_terminationObserver, &_suspensionObserver, &_volumeObserver}) {
        // All three registrations are removed and their handles dropped.
        center.removeObserver(*observer);
        observer->reset();
    }
}

void VLAudioJSBinding::_runtimeDidChangeSuspended(bool suspended) {
    // The ids are copied first, because listener calls below may change _contexts.
    std::vector<uint32_t> ids;
    for (const auto& [id, record] : _contexts)
        ids.push_back(id);
    // Listeners may close contexts as they hear of others: each is looked up again.
    for (const uint32_t id : ids) {
        const auto found = _contexts.find(id);
        // Contexts that are not running are neither interrupted nor resumed.
        if (found == _contexts.end() || !found->second->running)
            continue;
        VLAudioContextRecord& record = *found->second;
        if (suspended && !record.interrupted) {
            _stopDevice(record);
            record.interrupted = true;
            _callListener(record.listener, "interrupted", VLArray{true});
        } else if (!suspended && record.interrupted) {
            VLErrorRef error;
            if (_startDevice(record, &error)) {
                record.interrupted = false;
                _callListener(record.listener, "interrupted", VLArray{false});
                continue;
            }
            // Still interrupted: the next resumption tries again.
            const bool described = error && error->userInfo().contains(VLLocalizedDescriptionKey);
            _callListener(record.listener, "error",
                          VLArray{described ? error->localizedDescription()
                                            : VLStringWithFormat("The audio output failed")});
        }
    }
    // The script hears of its players only through their own events.
    for (const auto& [id, record] : _players) {
        if (suspended && record->playing && !record->pausedBySuspension) {
            record->pausedBySuspension = true;
            record->player->pause();
        } else if (!suspended && std::exchange(record->pausedBySuspension, false) && record->playing) {
            _play(*record);
        }
    }
}

void VLAudioJSBinding::_runtimeVolumeDidChange(float outputVolume, bool mutedByUser, double volume) {
    // The output volume goes to every context and player alike.
    for (const auto& [id, record] : _contexts)
        record->context->setOutputGain(outputVolume);
    for (const auto& [id, record] : _players)
        record->player->setMasterVolume(outputVolume);
    // The runtime's own mute acts through the output volume only.
    _callListener(_settingsListener, "change", VLArray{mutedByUser, volume});
}

void VLAudioJSBinding::_invalidate() {
    _terminated = true;
    // Nobody will hear what they make.
    _backgroundWork.request_stop();
    for (auto& [id, record] : _contexts)
        _closeContext(*record);
    _contexts.clear();
    for (auto& [id, record] : _players)
        _releasePlayer(*record);
    _players.clear();
    // The field is cleared before the listener is unprotected.
    _unprotect(std::exchange(_settingsListener, nullptr));
    _buffers.clear();
    // Decodes still running find no callback when they answer.
    for (const auto& [id, callback] : _pendingCallbacks)
        _unprotect(callback);
    _pendingCallbacks.clear();
}

JSValueRef VLAudioJSBinding::deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef* exception) {
    // The script is loaded under the name "Audio" through the binding context.
    return VLJSBindingContext::deferredScriptMethod(bindingContext(), ctx, "Audio", argc, argv, exception);
}
