#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct VLAudioContextRecord;

namespace VLAudio {
class Node;
}

// The readers of the audio binding's arguments. None converts through script code or throws; a value of
// the wrong kind reads as missing. JavaScript thread.

// The argument as text when it is a string (without a UTF-8 form: empty), else nothing.
std::optional<std::string> VLAudioString(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         size_t index);
// A number that names an id, index or count, as the script engine's ToUint32 and ToInt32 read it:
// truncated and wrapped modulo 2^32, with NaN and the infinities giving 0 (3.9 → 3, -1 → 4294967295).
uint32_t VLAudioUint32(double number);
int32_t VLAudioInt32(double number);
// The node that the id names in the record: 1 the destination and 2 the listener, each sharing the
// ownership of the context; otherwise the script's node of that id. Null without a record.
std::shared_ptr<VLAudio::Node> VLAudioNode(const VLAudioContextRecord* record, double id);
// The numbers of a plain array, other elements as 0; empty for anything but an array.
std::vector<double> VLAudioDoubles(JSContextRef ctx, JSValueRef value);
// A copy of a Float32Array's floats; null for anything else. A detached array reads as empty.
std::shared_ptr<std::vector<float>> VLAudioFloats(JSContextRef ctx, JSValueRef value);
// The floats of a Float32Array in place, with their count; nothing for anything else.
struct VLAudioFloatSpan {
    float* data = nullptr;
    size_t count = 0;
};
std::optional<VLAudioFloatSpan> VLAudioFloatArray(JSContextRef ctx, JSValueRef value);
// Frequencies, magnitudes and phases as three Float32Arrays, over the shortest's length; false when any
// is not a Float32Array.
bool VLAudioResponseArrays(JSContextRef ctx, const JSValueRef arrays[3], float*& frequencies,
                           float*& magnitudes, float*& phases, size_t& count);
