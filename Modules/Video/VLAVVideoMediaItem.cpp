/*
 * Builds engine items from a source maker and hands out video outputs attached to the wrapped
 * media item. The maker is kept, so makeCopy can open the same medium again through a fresh source
 * instead of sharing one.
 */
#include "Modules/Video/VLAVVideoMediaItem.h"

#include "Modules/Video/VLAVVideoMediaOutput.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"
#include "Platform/Media/VLMediaVideoOutput.h"

std::shared_ptr<VLAVVideoMediaItem> VLAVVideoMediaItem::create(SourceMaker sourceMaker) {
    // A null maker, or one that returns nullptr, leaves no source.
    std::shared_ptr<VLMediaByteSource> source = sourceMaker ? sourceMaker() : nullptr;
    // No bytes: an empty medium, which fails as one that can't be read.
    if (!source)
        source = std::make_shared<VLMediaMemoryByteSource>(VLData());
    return std::shared_ptr<VLAVVideoMediaItem>(
        new VLAVVideoMediaItem(std::move(sourceMaker), VLMediaItem::create(std::move(source), false)));
}

std::shared_ptr<VLAVVideoEngineItem> VLAVVideoMediaItem::makeCopy() const {
    // Runs the maker again, so the copy reads through its own new source.
    return create(_sourceMaker);
}

std::shared_ptr<VLAVVideoEngineOutput> VLAVVideoMediaItem::addOutput() {
    std::shared_ptr<VLMediaVideoOutput> output = VLMediaVideoOutput::create();
    _item->addOutput(output);
    return std::make_shared<VLAVVideoMediaOutput>(std::move(output), _item);
}

// Outputs that are not a VLAVVideoMediaOutput are ignored.
void VLAVVideoMediaItem::removeOutput(const std::shared_ptr<VLAVVideoEngineOutput>& output) {
    if (const auto media = std::dynamic_pointer_cast<VLAVVideoMediaOutput>(output))
        _item->removeOutput(media->output());
}
