#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <cstdint>

namespace VLAudio {

// A source node with start and stop times, which tells the script through the context when it has ended.
// Sources have no inputs. Threads as for Node.
class ScheduledSourceNode : public Node {
public:
    enum State : uint32_t { Unscheduled = 0, Scheduled = 1, Playing = 2, Finished = 3 };

    ScheduledSourceNode(Context& context, uint32_t outputs);

    bool canBeRemoved() override;
    // Silent before its start and once it has ended: starting wakes it.
    bool isQuiet() const override { return (_state == Unscheduled || _state == Finished) && outputsSilent(); }
    // Only once, from the unscheduled state; `offset` and `duration` are for sources that play a buffer.
    // A NaN time counts as 0.
    virtual void start(double when, double offset, double duration);
    // Until the source finishes; a later call replaces an earlier one. A NaN time counts as 0.
    void stop(double when);

    State state() const { return _state; }
    double startTime() const { return _startTime; }
    double stopTime() const { return _stopTime; }

    // The frames of the current quantum the source plays, [offset, end); false when none. Moves the state on,
    // finishing the source in the quantum that reaches its stop.
    bool framesToRender(uint64_t& offset, uint64_t& end);
    // Once: the source has ended, and the context will tell the script.
    void finish();
    // Whether the context lists it among its active sources; the context's own mark.
    bool isListedActive() const { return _listedActive; }
    void setListedActive(bool listed) { _listedActive = listed; }

private:
    State _state = Unscheduled;
    double _startTime = 0;
    double _stopTime;
    bool _listedActive = false;
};

} // namespace VLAudio
