/*
 * Keeps shared objects of any type under string keys behind one recursive mutex, so a factory
 * running under the lock can fetch or make other attachments on the same thread. Lookups take
 * string views directly because the map's comparator is transparent.
 */
#include "Core/Runtime/VLRuntimeAttachments.h"

#include <utility>

std::shared_ptr<void> VLRuntimeAttachments::attachment(std::string_view key) const {
    std::lock_guard lock(_lock);
    auto found = _attachments.find(key);
    return found == _attachments.end() ? nullptr : found->second;
}

std::shared_ptr<void> VLRuntimeAttachments::attachment(std::string_view key, const Factory& factory) {
    std::lock_guard lock(_lock);
    if (auto found = _attachments.find(key); found != _attachments.end())
        return found->second;
    std::shared_ptr<void> made = factory();
    if (made)
        _attachments.emplace(std::string(key), made);
    return made;
}

void VLRuntimeAttachments::removeAttachment(std::string_view key) {
    // Declared outside the locked scope, so if this held the last reference, the removed object is
    // destroyed only after the mutex is released.
    std::shared_ptr<void> removed;
    {
        std::lock_guard lock(_lock);
        auto found = _attachments.find(key);
        if (found == _attachments.end())
            return;
        removed = std::move(found->second);
        _attachments.erase(found);
    }
}

VLRuntimeAttachments::Map VLRuntimeAttachments::takeAll() {
    std::lock_guard lock(_lock);
    return std::exchange(_attachments, {});
}
