#pragma once

#include "Platform/Foundation/VLValue.h"
#include "Platform/Media/VLMediaByteSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class VLRemoteMediaLoader;
class VLRemoteMediaLoadingRequest;

// A remote medium as the media engine reads it, over a VLRemoteMediaLoader: requests of kRequestBytes ahead
// of the reader, one at a time (the first also asks for the content's information), and at most
// kKeptBytes of received ranges, those farthest behind the reader dropped first. Bytes beyond what was
// asked for are dropped, so neither a server sending more nor one lying about the length grows them. A read
// of bytes not there yet answers Later; their arrival calls the readable handler.
//
// Threads: the reader's thread reads; the loader's queue delivers; cancel() from any thread. The ranges,
// the request and the length are under _lock; the readable handler under _handlerLock, held while it runs.
class VLRemoteMediaByteSource final : public VLMediaByteSource,
                                      public std::enable_shared_from_this<VLRemoteMediaByteSource> {
public:
    static constexpr uint64_t kRequestBytes = 256 * 1024;
    static constexpr uint64_t kKeptBytes = 4 * 1024 * 1024;

    static std::shared_ptr<VLRemoteMediaByteSource> create(std::shared_ptr<VLRemoteMediaLoader> loader);
    ~VLRemoteMediaByteSource() override;

    Status length(std::optional<uint64_t>& length) override;
    Status read(uint64_t offset, std::span<uint8_t> into, size_t& count) override;
    VLErrorRef error() const override;
    // Cancels the request under way; every later read fails.
    void cancel() override;
    bool isLocal() const override { return false; }
    uint64_t availableBytesAt(uint64_t offset) const override;
    // Returns once no call of the previous handler runs.
    void setReadableHandler(std::function<void()> handler) override;

    // The bytes held now, for tests.
    uint64_t keptBytes() const;

private:
    struct Request {
        uint64_t number = 0;
        std::shared_ptr<VLRemoteMediaLoadingRequest> request;
        uint64_t next = 0; // where its next byte goes
        uint64_t end = 0;  // one past the last byte asked for
    };
    // Received bytes from their offset on. Bytes dropped from the front are only skipped until they are
    // half the buffer, so a reader moving on costs no copy of what lies ahead of it per chunk received.
    struct Range {
        VLData bytes;
        size_t skipped = 0;

        size_t size() const { return bytes.size() - skipped; }
        const uint8_t* data() const { return bytes.data() + skipped; }
        void dropFront(size_t count);
    };

    explicit VLRemoteMediaByteSource(std::shared_ptr<VLRemoteMediaLoader> loader)
        : _loader(std::move(loader)) {}

    // Under _lock.
    uint64_t availableLocked(uint64_t offset) const;
    // Asks for the bytes from the offset on unless a request will bring them.
    void requestFrom(uint64_t offset);
    void store(uint64_t offset, const uint8_t* bytes, size_t count);
    void dropFarthest();

    // On the loader's queue.
    void receive(uint64_t request, const VLData& chunk);
    void learnLength(int64_t length);
    void finish(uint64_t request, const VLErrorRef& error);
    void tellReadable();

    const std::shared_ptr<VLRemoteMediaLoader> _loader;
    mutable std::mutex _lock;          // guards the members below
    std::map<uint64_t, Range> _ranges; // received bytes by offset, none touching another
    uint64_t _kept = 0;
    uint64_t _reader = 0; // where the reader read last
    std::optional<Request> _request;
    uint64_t _requests = 0;
    bool _knowsLength = false;
    std::optional<uint64_t> _length;
    VLErrorRef _error;
    bool _cancelled = false;
    std::mutex _handlerLock; // guards _readable, and is held while it runs
    std::function<void()> _readable;
};
