/*
 * Turns one logger call into a record for the service that made the logger, unless the service is
 * gone or refuses the flag.
 */
#include "Core/Engine/Log/VLLoggerImpl.h"

void VLLoggerImpl::logWithFlag(uint64_t flag, const char* file, const char* function, uint64_t line,
                               std::string message) {
    std::shared_ptr<VLLoggerDelegate> delegate = _delegate.lock();
    if (!delegate || !delegate->acceptsFlag(flag))
        return;
    // The record is made on the calling thread, before the delegate queues it.
    delegate->logger(*this, VLLogMessage::makeOnCurrentThread(std::move(message), _scope, _tag, level(), flag,
                                                              file, function, line));
}
