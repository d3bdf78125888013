#include "Modules/Canvas/Fonts/VLFontsQueue.h"

#include "Core/Engine/Support/VLProduct.h"
#include "Platform/Foundation/VLStringWithFormat.h"

const std::shared_ptr<VLDispatchQueue>& VLFontsQueue() {
    // Never destroyed: loads may still be queued when the process exits.
    static const auto* queue = new std::shared_ptr<VLDispatchQueue>(
        VLDispatchQueue::create(VLStringWithFormat("%@.fonts", kVLReverseDomainPrefix)));
    return *queue;
}
