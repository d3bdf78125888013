// libFuzzer target for the binary property-list reader on its own: a failure is a corrupt-data error of
// the Cocoa domain; whatever is read must write back, and what it writes must read back to a value that
// writes the same bytes. The reading of a top array's texts, which storage files use, must succeed
// exactly where the plain reading finds an array, and find a text exactly where that array holds one.
#include "Platform/Foundation/VLPropertyListSerialization.h"
#include "Tests/Fuzz/VLRoundTripFuzzing.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void checkTopArrayTexts(std::span<const uint8_t> input, const VLValue& plain) {
    VLErrorRef error;
    const auto texts = VLPropertyListSerialization::stringsOfTopArrayWithData(input, &error);
    // A top that is no array is not read further, so a fault beneath it goes unnoticed; a fault it
    // reports, the plain reading finds as well.
    if (texts.has_value() != plain.isArray() || (error && !plain.isNil()))
        abort();
    if (!texts)
        return;
    const VLArray& array = plain.arrayValue();
    if (texts->size() != array.size())
        abort();
    for (size_t index = 0; index < array.size(); ++index) {
        if ((*texts)[index].has_value() != array[index].isString())
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::span<const uint8_t> input(bytes, size);
    VLErrorRef error;
    const VLValue plain = VLPropertyListSerialization::propertyListWithData(input, &error);
    if (plain.isNil() &&
        (!error || error->domain() != VLCocoaErrorDomain || error->code() != VLPropertyListReadCorruptError ||
         error->localizedDescription().empty()))
        abort();
    VLFuzzCheckRoundTrip(input, VLPropertyListSerialization::propertyListWithData, [](const VLValue& value) {
        return VLPropertyListSerialization::dataWithPropertyList(value);
    });
    checkTopArrayTexts(input, plain);
    return 0;
}
