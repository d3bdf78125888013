#pragma once

#include "Platform/Foundation/VLValue.h"

#include <memory>
#include <string>

class VLAudioPlayer;

// Who hears a sound player's media-element events: "durationchange" (the duration in seconds),
// "loadedmetadata", "canplay", "canplaythrough", "playing", "waiting", "seeked", "looped", "ended" (no
// value), and "error" ({"code", "message"}). Called on the main queue; the delegate hops to its own thread.
class VLAudioPlayerDelegate {
public:
    virtual ~VLAudioPlayerDelegate() = default;

    virtual void audioPlayerDidSendEvent(const std::shared_ptr<VLAudioPlayer>& player,
                                         const std::string& name, const VLValue& value) = 0;
};
