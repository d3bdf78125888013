#pragma once

#include "Platform/Foundation/VLValue.h"

#include <cstddef>

// Reserves `length` bytes in the buffer and, when they span several huge pages, advises huge pages for
// them: a large buffer written once from start to end is spared most of its page faults. A hint only.
void VLReserveInHugePages(VLData& buffer, size_t length);
