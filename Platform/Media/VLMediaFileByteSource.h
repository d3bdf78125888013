#pragma once

#include "Platform/Media/VLMediaByteSource.h"

#include <atomic>
#include <memory>
#include <string>

// A file read where it lies, 64 KiB at a time at most; never read whole. Its length is the one at opening.
class VLMediaFileByteSource final : public VLMediaByteSource {
public:
    static constexpr size_t kReadSize = 64 * 1024;

    // Nothing, with a POSIX-domain error, for a path that can't be opened or is not a regular file.
    static std::shared_ptr<VLMediaFileByteSource> create(const std::string& path,
                                                         VLErrorRef* error = nullptr);
    ~VLMediaFileByteSource() override;
    VLMediaFileByteSource(const VLMediaFileByteSource&) = delete;
    VLMediaFileByteSource& operator=(const VLMediaFileByteSource&) = delete;

    Status length(std::optional<uint64_t>& length) override;
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override;
    VLErrorRef error() const override;
    void cancel() override { _cancelled = true; }
    bool isLocal() const override { return true; }
    uint64_t availableBytesAt(uint64_t offset) const override;

private:
    VLMediaFileByteSource(int fd, uint64_t length) : _fd(fd), _length(length) {}

    const int _fd;
    const uint64_t _length;
    std::atomic<bool> _cancelled{false}; // any thread
    VLErrorRef _error;                   // the reader's thread
};
