/*
 * Queues collected binding instances under a mutex and drains them on the JavaScript thread
 * through blocks given to _post, which capture the collector weakly. Only the push that finds the
 * queue empty posts a drain. close() marks the collector closed and drains at once; after that
 * collectLater refuses and collect retires the instance in place.
 */
#include "Core/Engine/Binding/VLJSBindingCollector.h"

#include "Core/Engine/Binding/VLJSBindingBase.h"

std::shared_ptr<VLJSBindingCollector> VLJSBindingCollector::create(Post post) {
    return std::shared_ptr<VLJSBindingCollector>(new VLJSBindingCollector(std::move(post)));
}

VLJSBindingCollector::~VLJSBindingCollector() {
    close();
}

void VLJSBindingCollector::collect(std::shared_ptr<VLJSBindingBase> instance) {
    if (!collectLater(instance))
        instance->retire();
}

bool VLJSBindingCollector::collectLater(std::shared_ptr<VLJSBindingBase>& instance) {
    std::unique_lock lock(_lock);
    if (_closed)
        return false;
    _pending.push_back(std::move(instance));
    // For example, a second instance queued before the first drain runs finds a size of 2 and is
    // taken by that same drain.
    if (_pending.size() > 1)
        return true; // a drain is on its way
    lock.unlock();
    // Without a thread to drain them, the queued instances wait for close().
    _post([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->drain();
    });
    return true;
}

void VLJSBindingCollector::drain() {
    std::vector<std::shared_ptr<VLJSBindingBase>> collected;
    {
        std::lock_guard lock(_lock);
        collected.swap(_pending);
    }
    for (const auto& instance : collected)
        instance->retire();
}

void VLJSBindingCollector::close() {
    {
        std::lock_guard lock(_lock);
        _closed = true;
    }
    drain();
}
