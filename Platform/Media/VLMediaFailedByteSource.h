#pragma once

#include "Platform/Media/VLMediaByteSource.h"

// A source that could not be opened: every call fails with the error it was made with, so that an item
// made from it fails as one whose source broke.
class VLMediaFailedByteSource final : public VLMediaByteSource {
public:
    explicit VLMediaFailedByteSource(VLErrorRef error) : _error(std::move(error)) {}

    Status length(std::optional<uint64_t>& length) override;
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override;
    VLErrorRef error() const override { return _error; }
    void cancel() override {}
    bool isLocal() const override { return true; }
    uint64_t availableBytesAt(uint64_t offset) const override;

private:
    const VLErrorRef _error;
};
