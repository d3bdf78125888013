/*
 * Makes copies and frame outputs of the fake item: a copy carries only the duration, and outputs
 * are kept in `outputs` until removed by pointer identity.
 */
#include "Tests/Modules/Video/VLFakeVideoItem.h"

#include <algorithm>

std::shared_ptr<VLAVVideoEngineItem> VLFakeVideoItem::makeCopy() const {
    auto copy = std::make_shared<VLFakeVideoItem>();
    copy->itemDuration = itemDuration;
    return copy;
}

std::shared_ptr<VLAVVideoEngineOutput> VLFakeVideoItem::addOutput() {
    outputs.push_back(std::make_shared<VLFakeVideoOutput>());
    return outputs.back();
}

void VLFakeVideoItem::removeOutput(const std::shared_ptr<VLAVVideoEngineOutput>& output) {
    std::erase_if(outputs, [&](const auto& added) { return added == output; });
}
