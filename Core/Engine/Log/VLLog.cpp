/*
 * Each call looks up the registered log service and forwards to it. With no service there is no
 * logger, no flag is accepted and a flush returns at once.
 */
#include "Core/Engine/Log/VLLog.h"

#include "Core/Engine/Log/VLLogServiceContract.h"
#include "Core/Engine/Parts/VLServiceLocator.h"

#include <string>

namespace {

// Looked up on every call, never kept here.
std::shared_ptr<VLLogServiceContract> logService() {
    return VLServiceLocator::sharedInstance().resolve<VLLogServiceContract>();
}

} // namespace

std::shared_ptr<VLLogger> VLLogLoggerFor(std::string_view scope, std::string_view tag) {
    std::shared_ptr<VLLogServiceContract> service = logService();
    // The service takes the tag before the scope, the reverse of this function's parameters.
    return service ? service->logger(std::string(tag), std::string(scope)) : nullptr;
}

// Resolving or asking the service may throw, and a throw would end the process under noexcept, so
// any standard exception becomes false.
bool VLLogAcceptsFlag(uint64_t flag) noexcept {
    try {
        std::shared_ptr<VLLogServiceContract> service = logService();
        return service && service->acceptsFlag(flag);
    } catch (const std::exception&) {
        return false; // nothing could be logged either
    }
}

void VLLogFlush() noexcept {
    try {
        if (std::shared_ptr<VLLogServiceContract> service = logService())
            service->flush();
    } catch (const std::exception&) {
        // Nothing could be queued either.
    }
}
