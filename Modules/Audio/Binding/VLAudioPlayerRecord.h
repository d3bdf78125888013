#pragma once

#include "Core/Engine/JS/VLJSEngine.h"
#include "Platform/Foundation/VLURL.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <memory>

class VLAudioPlayer;
class VLPackageFile;

// One script sound player of the audio binding: whether the script wants it playing and whether the
// runtime's suspension holds it paused, the player, the listener object (protected while held) whose
// "event" hears everything, the package file of the last file source (its bytes are read through it),
// and the URL whose network address is being checked. JavaScript thread.
struct VLAudioPlayerRecord {
    bool playing = false;
    bool pausedBySuspension = false;
    std::shared_ptr<VLAudioPlayer> player;
    JSObjectRef listener = nullptr;
    std::shared_ptr<VLPackageFile> packageFile;
    // Compared by identity: a completion acts only for the load that asked.
    std::shared_ptr<const VLURL> pendingURL;
    // Every load and unload counts. A load's fence comes back through the main queue after everything
    // the player sent before it: until the latest has come, what the player sends is of an older source
    // and is dropped. A load failure is dropped too once a newer load counted.
    uint64_t loads = 0;
    uint64_t fencedLoads = 0;
    // Held from a load until its item is ready or failed, so a tool running the widget waits for it.
    VLJSEngine::PendingWork loading;
    // Something is loaded, or waits for its address check.
    bool hasSource = false;
    // Held from a play of a loaded source until the pause, the end, a failure or the next load.
    VLJSEngine::PendingWork sounding;
    // Held from a seek in a loaded source until "seeked".
    VLJSEngine::PendingWork seeking;

    // Nothing more to wait for: the source failed or the player went.
    void endWork() {
        loading = nullptr;
        sounding = nullptr;
        seeking = nullptr;
    }
};
