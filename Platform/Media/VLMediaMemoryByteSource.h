/*
 * Declares a byte source over a buffer it keeps unchanged. It counts as local, and cancel() only
 * sets a flag that length and read check.
 */
#pragma once

#include "Platform/Foundation/VLValue.h"
#include "Platform/Media/VLMediaByteSource.h"

#include <atomic>

// Bytes in memory, kept by the source.
class VLMediaMemoryByteSource final : public VLMediaByteSource {
public:
    explicit VLMediaMemoryByteSource(VLData bytes) : _bytes(std::move(bytes)) {}

    Status length(std::optional<uint64_t>& length) override;
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override;
    VLErrorRef error() const override;
    void cancel() override { _cancelled = true; }
    bool isLocal() const override { return true; }
    uint64_t availableBytesAt(uint64_t offset) const override;

private:
    const VLData _bytes;
    std::atomic<bool> _cancelled{false}; // any thread
};
