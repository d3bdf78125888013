/*
 * Keeps a parameter's timeline in a vector whose consumed events are skipped by a front index
 * rather than erased. Lookups and insertions count from that front, and the vector is emptied once
 * every event has been consumed.
 */
#include "Modules/Audio/Graph/VLAudioParamEventList.h"

#include <algorithm>

namespace VLAudio {

namespace {

// Room for a typical timeline, made with the parameter on the JavaScript thread.
constexpr size_t kReservedEvents = 16;

} // namespace

ParamEventList::ParamEventList() {
    _events.reserve(kReservedEvents);
}

size_t ParamEventList::upperBound(double time) const {
    const auto begin = _events.begin() + ptrdiff_t(_front);
    return size_t(std::upper_bound(begin, _events.end(), time,
                                   [](double t, const ParamEvent& event) { return t < event.time; }) -
                  begin);
}

void ParamEventList::insert(size_t index, ParamEvent event) {
    // When the vector is full, erasing the consumed slots first lets the insertion reuse their
    // room instead of growing the storage.
    if (_front > 0 && _events.size() == _events.capacity()) {
        _events.erase(_events.begin(), _events.begin() + ptrdiff_t(_front));
        _front = 0;
    }
    _events.insert(_events.begin() + ptrdiff_t(_front + index), std::move(event));
}

void ParamEventList::popFront() {
    // Resetting the slot releases the event's curve now, not when the slot is later reused.
    _events[_front] = ParamEvent();
    ++_front;
    _compactIfDrained();
}

void ParamEventList::_compactIfDrained() {
    if (_front != _events.size())
        return;
    _events.clear();
    _front = 0;
}

} // namespace VLAudio
