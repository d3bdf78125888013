#pragma once

#include "Core/Engine/Log/VLLogMessage.h"

#include <memory>

class VLLogger;

// Receives the records that a logger makes, on the logging thread.
class VLLoggerDelegate {
public:
    virtual ~VLLoggerDelegate() = default;
    virtual void logger(VLLogger& logger, std::shared_ptr<const VLLogMessage> message) = 0;
    // False when a record of the flag would only be dropped: the logger then makes none.
    virtual bool acceptsFlag(uint64_t) { return true; }
};
