#pragma once

#include "Platform/Media/VLMediaByteSource.h"

#include <map>
#include <memory>
#include <mutex>

// One reader of a source that several decode threads read (a video's sound and its pictures, each with
// its own demuxer): calls to the source are made one at a time, and each reader has its own readable
// handler. Cancelling any reader cancels the source, so every reader's reads end.
//
// Threads: as VLMediaByteSource, per reader.
class VLMediaSharedByteSource final : public VLMediaByteSource {
public:
    static std::shared_ptr<VLMediaSharedByteSource> create(std::shared_ptr<VLMediaByteSource> source);
    ~VLMediaSharedByteSource() override;
    // Another reader of the same source.
    std::shared_ptr<VLMediaSharedByteSource> makeReader() const;

    Status length(std::optional<uint64_t>& length) override;
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override;
    VLErrorRef error() const override;
    void cancel() override;
    bool isLocal() const override;
    uint64_t availableBytesAt(uint64_t offset) const override;
    void setReadableHandler(std::function<void()> handler) override;

private:
    // What the readers share.
    struct Shared {
        std::shared_ptr<VLMediaByteSource> source;
        mutable std::mutex lock; // one call to the source at a time
        std::mutex handlersLock; // guards handlers; any thread
        std::map<const void*, std::function<void()>> handlers;
    };
    explicit VLMediaSharedByteSource(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) {}

    std::shared_ptr<Shared> _shared;
};
