#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VLAudio {

class Context;
class Node;

// The most channels a splitter splits into or a merger merges (a bus's limit).
inline constexpr uint32_t kMaxChannels = 32;

// What a node is made with beyond its type, as the binding reads it from the script's options.
struct NodeOptions {
    double maxDelayTime = 1.0;       // "Delay"
    uint32_t numberOfInputs = 6;     // "ChannelMerger"
    uint32_t numberOfOutputs = 6;    // "ChannelSplitter"
    std::vector<double> feedforward; // "IIRFilter"
    std::vector<double> feedback;    // "IIRFilter"
};

// A new node of one of the fifteen types, by exact name ("Gain", "AudioBufferSource", "Oscillator",
// "ConstantSource", "BiquadFilter", "IIRFilter", "Delay", "StereoPanner", "Panner", "Analyser",
// "DynamicsCompressor", "Convolver", "WaveShaper", "ChannelSplitter", "ChannelMerger"); null for any other
// name, and for a delay whose maximum is not within (0, 180) seconds. JavaScript thread.
std::shared_ptr<Node> makeNode(Context& context, const std::string& type, const NodeOptions& options);

} // namespace VLAudio
