/*
 * Every call answers Failed, with no length and no bytes, and no bytes are ever available.
 */
#include "Platform/Media/VLMediaFailedByteSource.h"

VLMediaByteSource::Status VLMediaFailedByteSource::length(std::optional<uint64_t>& length) {
    length.reset();
    return Status::Failed;
}

VLMediaByteSource::Status VLMediaFailedByteSource::read(uint64_t offset, std::span<uint8_t> into,
                                                        size_t& count) {
    (void)offset;
    (void)into;
    count = 0;
    return Status::Failed;
}

uint64_t VLMediaFailedByteSource::availableBytesAt(uint64_t offset) const {
    (void)offset;
    return 0;
}
