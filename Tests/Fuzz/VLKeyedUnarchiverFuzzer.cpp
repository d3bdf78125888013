// libFuzzer target for the keyed unarchiver: what it reads must write back, and what it writes must read
// back to a value that writes the same bytes. The input is also read as the transport data of a broadcast
// message, which must write back to data that reads as the same message. The property lists beneath
// have a target of their own (VLPropertyListFuzzer).
#include "Modules/Network/VLBroadcastMessage.h"
#include "Platform/Foundation/VLKeyedArchiver.h"
#include "Platform/Foundation/VLKeyedUnarchiver.h"
#include "Tests/Fuzz/VLRoundTripFuzzing.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void checkBroadcastMessage(std::span<const uint8_t> input) {
    const auto message = VLBroadcastMessage::messageWithTransportData(input);
    if (!message)
        return;
    const auto again = VLBroadcastMessage::messageWithTransportData(message->transportData());
    if (!again || again->scope() != message->scope() || again->name() != message->name() ||
        again->size() != message->size() || again->takeBuffers() != message->takeBuffers())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::span<const uint8_t> input(bytes, size);
    VLFuzzCheckRoundTrip(input, VLKeyedUnarchiver::unarchivedObject,
                         [](const VLValue& value) { return VLKeyedArchiver::archivedData(value); });
    checkBroadcastMessage(input);
    return 0;
}
