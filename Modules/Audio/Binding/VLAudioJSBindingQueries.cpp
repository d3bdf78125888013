/*
 * Answers the script's synchronous audio queries. These are analyser data copied into a script
 * typed array, a compressor's current reduction, and frequency responses of biquad and IIR filters
 * computed from parameters alone. Node queries find the context record through _record and the
 * node by the id in argument 1, then cast it to the expected kind; a missing node or the wrong
 * kind gives undefined, or 0 for the reduction. Numeric arguments fall back to defaults through
 * VLAudioNumber, and the results go into the script's arrays rather than being returned.
 */
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Audio/Binding/VLAudioJSArguments.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Nodes/VLAudioAnalyserNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioDynamicsCompressorNode.h"
#include "Modules/Audio/Nodes/VLAudioIIRFilterNode.h"

#include <algorithm>
#include <cmath>

namespace {

// An FFT size as a count: below 0 or NaN reads as 0, above 2^53 as 2^53; the analyser clamps it further.
size_t analysisSize(double size) {
    // 2^53 is the largest double below which every integer is exact. For example, 1e300 becomes
    // 2^53, -5 and NaN become 0, and 2048 stays 2048.
    constexpr double kLargestExact = 9007199254740992.0;
    return std::isnan(size) || size < 0 ? 0 : size_t(std::min(size, kLargestExact));
}

} // namespace

JSValueRef VLAudioJSBinding::analyserData(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    auto analyser = std::dynamic_pointer_cast<VLAudio::AnalyserNode>(
        VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0)));
    // The argument count is checked only after the lookup, but any failure ends in the same
    // undefined.
    if (argc < 8 || !analyser)
        return JSValueMakeUndefined(ctx);
    const int32_t kind = VLAudioInt32(VLAudioNumber(ctx, argc, argv, 2, 0));
    // Only kinds 0 to 3 are accepted, each cast directly to a DataKind.
    if (kind < 0 || kind > 3)
        return JSValueMakeUndefined(ctx);
    size_t bytes = 0;
    // A non-typed-array target gives a null pointer and ends the call; bytes receives its length
    // in bytes.
    void* target = VLJSValueGetTypedArrayPtr(ctx, argv[3], &bytes);
    if (!target)
        return JSValueMakeUndefined(ctx);
    const auto dataKind = VLAudio::AnalyserNode::DataKind(kind);
    const bool bytesKind =
        dataKind == VLAudio::AnalyserNode::ByteFrequency || dataKind == VLAudio::AnalyserNode::ByteTimeDomain;
    // Byte kinds count in bytes and the others in floats, so a 4096-byte array holds 4096 byte
    // entries or 1024 floats. Arguments 4 to 7 default to 2048, -100, -30 and 0.8.
    analyser->getData(dataKind, target, bytesKind ? bytes : bytes / sizeof(float),
                      analysisSize(VLAudioNumber(ctx, argc, argv, 4, 2048)),
                      VLAudioNumber(ctx, argc, argv, 5, -100), VLAudioNumber(ctx, argc, argv, 6, -30),
                      VLAudioNumber(ctx, argc, argv, 7, 0.8));
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::compressorReduction(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                 JSValueRef*) {
    auto compressor = std::dynamic_pointer_cast<VLAudio::DynamicsCompressorNode>(
        VLAudioNode(_record(argc, argv), VLAudioNumber(ctx, argc, argv, 1, 0)));
    // A missing node, or one that is not a compressor, reads as a reduction of 0.
    return JSValueMakeNumber(ctx, compressor ? double(compressor->reduction()) : 0.0);
}

JSValueRef VLAudioJSBinding::biquadResponse(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef*) {
    const std::optional<std::string> typeName = VLAudioString(ctx, argc, argv, 1);
    VLAudio::BiquadFilterNode::Type type;
    // Nine arguments are needed: six parameters followed by three response arrays. An unknown type
    // name gives undefined.
    if (argc < 9 || !typeName || !VLAudio::BiquadFilterNode::typeFromString(*typeName, type))
        return JSValueMakeUndefined(ctx);
    float *frequencies, *magnitudes, *phases;
    size_t count = 0;
    // The three arrays start at argument 6; count receives how many entries to compute, and a
    // failure leaves them untouched.
    if (!VLAudioResponseArrays(ctx, argv + 6, frequencies, magnitudes, phases, count))
        return JSValueMakeUndefined(ctx);
    // The same sample rate feeds both the coefficients and the response, so frequencies are
    // measured against the rate the filter was designed for.
    const double sampleRate = VLAudioNumber(ctx, argc, argv, 0, 48000);
    const VLAudio::BiquadCoefficients coefficients = VLAudio::BiquadFilterNode::coefficients(
        type, sampleRate, VLAudioNumber(ctx, argc, argv, 2, 350), VLAudioNumber(ctx, argc, argv, 3, 1),
        VLAudioNumber(ctx, argc, argv, 4, 0), VLAudioNumber(ctx, argc, argv, 5, 0));
    VLAudio::BiquadFilterNode::frequencyResponse(coefficients, sampleRate, frequencies, magnitudes, phases,
                                                 count);
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::iirResponse(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    float *frequencies, *magnitudes, *phases;
    size_t count = 0;
    // The three response arrays start at argument 3, after the sample rate and the two coefficient
    // lists.
    if (argc < 6 || !VLAudioResponseArrays(ctx, argv + 3, frequencies, magnitudes, phases, count))
        return JSValueMakeUndefined(ctx);
    // The coefficient lists come from arguments 1 and 2, and the sample rate from argument 0,
    // which defaults to 48000.
    VLAudio::IIRFilterNode::frequencyResponse(VLAudioDoubles(ctx, argv[1]), VLAudioDoubles(ctx, argv[2]),
                                              VLAudioNumber(ctx, argc, argv, 0, 48000), frequencies,
                                              magnitudes, phases, count);
    return JSValueMakeUndefined(ctx);
}
