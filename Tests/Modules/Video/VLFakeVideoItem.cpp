#include "Tests/Modules/Video/VLFakeVideoItem.h"

std::shared_ptr<VLAVVideoEngineItem> VLFakeVideoItem::makeCopy() const {
    auto copy = std::make_shared<VLFakeVideoItem>();
    copy->itemDuration = itemDuration;
    return copy;
}
