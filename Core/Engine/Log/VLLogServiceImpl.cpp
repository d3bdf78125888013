/*
 * Hands out loggers cached by scope and tag, and passes their records to sinks in order on one
 * serial queue. The sink list changes only inside that queue's blocks. It starts with the print
 * sink, and registration appends the parts found by a queued block, so records queued earlier
 * reach only the print sink. acceptsFlag reads an atomic flag instead of the list.
 */
#include "Core/Engine/Log/VLLogServiceImpl.h"

#include "Core/Engine/Log/VLLogPrintAdapter.h"
#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Platform/Foundation/VLStringWithFormat.h"

VL_EXPORT_PART_CLASS(VLLogServiceImpl);

VLLogServiceImpl::VLLogServiceImpl(const VLDynamicPartsLoader& loader)
    : _loader(loader),
      _logQueue(VLDispatchQueue::create(VLStringWithFormat("%s.log-service", kVLReverseDomainPrefix))),
      _logAdapters{std::make_shared<VLLogPrintAdapter>()} {}

std::shared_ptr<VLLogger> VLLogServiceImpl::logger(const std::string& tag) {
    // An empty scope gives the cache key "-<tag>", e.g. "-VLRuntime".
    return logger(tag, std::string());
}

std::shared_ptr<VLLogger> VLLogServiceImpl::logger(const std::string& tag, const std::string& scope) {
    // For example, scope "Velto" and tag "VLRuntime" give the key "Velto-VLRuntime".
    std::string key = VLStringWithFormat("%@-%@", scope, tag);
    std::lock_guard guard(_loggerCacheLock);
    auto cached = _loggerCache.find(key);
    if (cached != _loggerCache.end())
        return cached->second;
    // Eviction follows creation order, not use, because a cache hit never moves its key. At 1024
    // entries the oldest key goes even if it was just used, and callers still holding that logger
    // keep it.
    if (_loggerCache.size() >= loggerCacheLimit) {
        _loggerCache.erase(_loggerCacheOrder.front());
        _loggerCacheOrder.pop_front();
    }
    // The logger holds the service weakly, so once the service is gone the logger makes no
    // records.
    auto made = std::make_shared<VLLoggerImpl>(tag, scope, weak_from_this());
    _loggerCacheOrder.push_back(key);
    _loggerCache.emplace(std::move(key), made);
    return made;
}

void VLLogServiceImpl::logger(VLLogger&, std::shared_ptr<const VLLogMessage> message) {
    // The weak capture keeps a queued record from holding the service alive, and records still
    // queued when it goes are dropped.
    _logQueue->async([weakSelf = weak_from_this(), message = std::move(message)] {
        std::shared_ptr<VLLogServiceImpl> self = weakSelf.lock();
        if (!self)
            return;
        for (const std::shared_ptr<VLLogAdapter>& adapter : self->_logAdapters) {
            try {
                if (adapter->isLoggable(*message))
                    adapter->logWithMessage(*message);
            } catch (const std::exception&) {
                // A sink that cannot write the record (no memory) skips it; the queue goes on.
            }
        }
    });
}

void VLLogServiceImpl::serviceDidRegister() {
    std::vector<std::shared_ptr<VLLogAdapter>> registered;
    for (const VLPart& part : _loader.partsConformingToProtocol<VLLogAdapter>()) {
        if (auto adapter = std::dynamic_pointer_cast<VLLogAdapter>(part.instance()))
            registered.push_back(std::move(adapter));
    }
    // Without further sinks, acceptsFlag keeps falling back to the print mask.
    if (registered.empty())
        return;
    // Set before the block is queued, so flags outside the print mask pass from now on. Their
    // records reach the added sinks once the block has run.
    _hasRegisteredSinks = true;
    _logQueue->async([weakSelf = weak_from_this(), registered = std::move(registered)] {
        if (std::shared_ptr<VLLogServiceImpl> self = weakSelf.lock())
            self->_logAdapters.insert(self->_logAdapters.end(), registered.begin(), registered.end());
    });
}

bool VLLogServiceImpl::acceptsFlag(uint64_t flag) {
    return _hasRegisteredSinks.load(std::memory_order_relaxed) || (VLLogPrintAdapter::level() & flag) != 0;
}

void VLLogServiceImpl::flush() {
    // The empty block runs after every block queued before it, records and sink additions
    // included.
    _logQueue->sync([] {});
}
