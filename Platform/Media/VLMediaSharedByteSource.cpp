/*
 * Lets several readers share one byte source. Every reader holds the same Shared record, so calls
 * to the source go through its lock one at a time. The source's single readable handler calls each
 * reader's own handler in turn, and those handlers are kept in a map keyed by reader address.
 * create makes the first reader and hooks the source; makeReader adds more readers, and each
 * reader's destructor removes its handler.
 */
#include "Platform/Media/VLMediaSharedByteSource.h"

std::shared_ptr<VLMediaSharedByteSource>
VLMediaSharedByteSource::create(std::shared_ptr<VLMediaByteSource> source) {
    auto shared = std::make_shared<Shared>();
    shared->source = std::move(source);
    // The readers' handlers are called in turn; the source outlives none of them.
    shared->source->setReadableHandler([weakShared = std::weak_ptr<Shared>(shared)] {
        if (std::shared_ptr<Shared> shared = weakShared.lock()) {
            std::lock_guard lock(shared->handlersLock);
            for (const auto& [reader, handler] : shared->handlers)
                handler();
        }
    });
    return std::shared_ptr<VLMediaSharedByteSource>(new VLMediaSharedByteSource(std::move(shared)));
}

VLMediaSharedByteSource::~VLMediaSharedByteSource() {
    // Removes this reader's entry so the fan-out never calls a handler of a destroyed reader.
    setReadableHandler(nullptr);
}

std::shared_ptr<VLMediaSharedByteSource> VLMediaSharedByteSource::makeReader() const {
    return std::shared_ptr<VLMediaSharedByteSource>(new VLMediaSharedByteSource(_shared));
}

VLMediaByteSource::Status VLMediaSharedByteSource::length(std::optional<uint64_t>& length) {
    std::lock_guard lock(_shared->lock);
    return _shared->source->length(length);
}

VLMediaByteSource::Status VLMediaSharedByteSource::read(uint64_t offset, std::span<uint8_t> into,
                                                        size_t& count) {
    std::lock_guard lock(_shared->lock);
    return _shared->source->read(offset, into, count);
}

VLErrorRef VLMediaSharedByteSource::error() const {
    std::lock_guard lock(_shared->lock);
    return _shared->source->error();
}

void VLMediaSharedByteSource::cancel() {
    // Not under the lock: it ends a read that holds it.
    _shared->source->cancel();
}

bool VLMediaSharedByteSource::isLocal() const {
    return _shared->source->isLocal();
}

uint64_t VLMediaSharedByteSource::availableBytesAt(uint64_t offset) const {
    std::lock_guard lock(_shared->lock);
    return _shared->source->availableBytesAt(offset);
}

void VLMediaSharedByteSource::setReadableHandler(std::function<void()> handler) {
    std::lock_guard lock(_shared->handlersLock);
    // Keyed by the reader's address: setting again replaces the handler, null removes it, and
    // removing one never set does nothing.
    if (handler)
        _shared->handlers[this] = std::move(handler);
    else
        _shared->handlers.erase(this);
}
