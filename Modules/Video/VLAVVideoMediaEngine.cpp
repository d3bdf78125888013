/*
 * Adapts a VLMediaQueuePlayer to the VLAVVideoEngine interface. makeItem wraps each URL or package
 * file in a VLAVVideoMediaItem that can rebuild its byte source, and the queue calls translate
 * between those engine items and the player's VLMediaItems. _known holds the engine items this
 * engine made or queued, and find maps a player item back to its engine item by pointer, so
 * items(), currentItem() and end notices hand out the same objects that were inserted. The
 * player's callbacks are forwarded to whatever handlers setHandlers stored, and calls that can
 * take items out of the queue prune _known afterwards.
 */
#include "Modules/Video/VLAVVideoMediaEngine.h"

#include "Core/Runtime/VLPackageMediaByteSource.h"
#include "Core/Runtime/VLRemoteMediaByteSource.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Modules/Video/VLAVVideoMediaItem.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaQueuePlayer.h"

#include <algorithm>

// The player is made here; _player is const, so it is never replaced.
VLAVVideoMediaEngine::VLAVVideoMediaEngine() : _player(VLMediaQueuePlayer::create()) {}

std::shared_ptr<VLAVVideoMediaEngine> VLAVVideoMediaEngine::create() {
    // The handlers capture a weak pointer, which needs the engine to be owned by a shared_ptr
    // already; that is why this wiring is in create and not in the constructor.
    std::shared_ptr<VLAVVideoMediaEngine> engine(new VLAVVideoMediaEngine());
    const std::weak_ptr<VLAVVideoMediaEngine> weakEngine = engine;
    // with wraps a block so it runs only on a live engine. The engine owns the player and the
    // player owns these handlers, so a strong capture would keep both alive for ever; once the
    // engine is gone, the call does nothing.
    const auto with = [weakEngine](auto block) {
        return [weakEngine, block](auto... arguments) {
            if (const std::shared_ptr<VLAVVideoMediaEngine> self = weakEngine.lock())
                block(*self, arguments...);
        };
    };
    engine->_player->setHandlers({
        // The player tells its status and its reason for waiting together.
        with([](VLAVVideoMediaEngine& self) {
            // A copy, so both callbacks stay alive even if the first one replaces the engine's
            // handlers through setHandlers.
            const Handlers handlers = self._handlers;
            if (handlers.timeControlStatusDidChange)
                handlers.timeControlStatusDidChange();
            if (handlers.reasonForWaitingToPlayDidChange)
                handlers.reasonForWaitingToPlayDidChange();
        }),
        with([](VLAVVideoMediaEngine& self, VLMediaItem::Change change) {
            if (self._handlers.currentItemValueDidChange)
                self._handlers.currentItemValueDidChange(change);
        }),
        with([](VLAVVideoMediaEngine& self) {
            // _known is pruned before the handler runs.
            self.forgetUnqueued();
            if (self._handlers.currentItemDidChange)
                self._handlers.currentItemDidChange();
        }),
        with([](VLAVVideoMediaEngine& self, const std::shared_ptr<VLMediaItem>& item) {
            // Ends of items not in _known are not passed on, because find yields nullptr for them.
            if (const ItemRef ended = self.find(item.get()); ended && self._handlers.itemDidPlayToEnd)
                self._handlers.itemDidPlayToEnd(ended);
        }),
        nullptr,
    });
    return engine;
}

VLAVVideoEngine::ItemRef VLAVVideoMediaEngine::makeItem(const VLURL& URL,
                                                        const std::shared_ptr<VLPackageFile>& packageFile) {
    VLAVVideoMediaItem::SourceMaker maker;
    // A package file wins over the URL. The maker is kept instead of a source so that copies can
    // open the medium afresh.
    if (packageFile) {
        maker = [packageFile]() -> std::shared_ptr<VLMediaByteSource> {
            return std::make_shared<VLPackageMediaByteSource>(packageFile);
        };
    } else if (URL.lowercaseScheme() == "file") {
        // The scheme is lowercased, so a file URL written with an upper-case scheme also takes
        // this branch; only its path is captured.
        maker = [path = URL.path()]() -> std::shared_ptr<VLMediaByteSource> {
            return VLMediaFileByteSource::create(path);
        };
    } else {
        maker = [URL]() -> std::shared_ptr<VLMediaByteSource> {
            // Without a loader for the URL, the maker returns nullptr, which the item turns into
            // an empty, unreadable medium.
            std::shared_ptr<VLRemoteMediaLoader> loader = VLRemoteResource::mediaLoaderForMediaURL(URL);
            return loader ? VLRemoteMediaByteSource::create(std::move(loader)) : nullptr;
        };
    }
    std::shared_ptr<VLAVVideoMediaItem> item = VLAVVideoMediaItem::create(std::move(maker));
    // Every made item joins _known at once, so find can map it back even before it is queued.
    _known.push_back(item);
    return item;
}

std::shared_ptr<VLAVVideoMediaItem> VLAVVideoMediaEngine::find(const VLMediaItem* item) const {
    // Linear search by media item pointer; nullptr when none matches.
    const auto found = std::find_if(_known.begin(), _known.end(),
                                    [&](const auto& known) { return known->mediaItem().get() == item; });
    return found != _known.end() ? *found : nullptr;
}

std::shared_ptr<VLMediaItem> VLAVVideoMediaEngine::mediaItemOf(const ItemRef& item) {
    // Items of another engine type cast to nullptr, which canInsert treats as not insertable.
    const auto media = std::dynamic_pointer_cast<VLAVVideoMediaItem>(item);
    return media ? media->mediaItem() : nullptr;
}

void VLAVVideoMediaEngine::forgetUnqueued() {
    // Items made but never queued yet are kept; unloaded ones can't come back.
    std::erase_if(_known, [](const auto& known) { return known->mediaItem()->isUnloaded(); });
}

std::vector<VLAVVideoEngine::ItemRef> VLAVVideoMediaEngine::items() const {
    std::vector<ItemRef> items;
    // Queue order is kept; player items with no engine item are left out.
    for (const std::shared_ptr<VLMediaItem>& item : _player->items())
        if (ItemRef known = find(item.get()))
            items.push_back(std::move(known));
    return items;
}

VLAVVideoEngine::ItemRef VLAVVideoMediaEngine::currentItem() const {
    const std::shared_ptr<VLMediaItem> current = _player->currentItem();
    return current ? find(current.get()) : nullptr;
}

bool VLAVVideoMediaEngine::canInsert(const ItemRef& item, const ItemRef& after) const {
    const std::shared_ptr<VLMediaItem> media = mediaItemOf(item);
    // A null after goes to the player as nullptr. A non-null after must belong to this engine, or
    // insertion is refused before the player is asked.
    return media && (!after || mediaItemOf(after)) && _player->canInsert(media, mediaItemOf(after));
}

void VLAVVideoMediaEngine::insert(const ItemRef& item, const ItemRef& after) {
    if (!canInsert(item, after))
        return;
    // Copies are made by items, not here: they become known as they join the queue.
    const std::shared_ptr<VLMediaItem> media = mediaItemOf(item);
    // canInsert above guarantees item is a VLAVVideoMediaItem, so the static cast holds; the find
    // check keeps duplicates out of _known.
    if (!find(media.get()))
        _known.push_back(std::static_pointer_cast<VLAVVideoMediaItem>(item));
    _player->insert(media, mediaItemOf(after));
}

void VLAVVideoMediaEngine::remove(const ItemRef& item) {
    // Foreign items reach no player call, but _known is still pruned.
    if (const std::shared_ptr<VLMediaItem> media = mediaItemOf(item))
        _player->remove(media);
    forgetUnqueued();
}

void VLAVVideoMediaEngine::removeAllItems() {
    _player->removeAllItems();
    forgetUnqueued();
}

void VLAVVideoMediaEngine::advanceToNextItem() {
    _player->advanceToNextItem();
    forgetUnqueued();
}

VLAVVideoEngine::ActionAtItemEnd VLAVVideoMediaEngine::actionAtItemEnd() const {
    // The enums are converted by numeric value, so both must list the same actions in the same
    // order.
    return ActionAtItemEnd(_player->actionAtItemEnd());
}

void VLAVVideoMediaEngine::setActionAtItemEnd(ActionAtItemEnd action) {
    _player->setActionAtItemEnd(VLMediaQueuePlayer::ActionAtItemEnd(action));
}

double VLAVVideoMediaEngine::rate() const {
    return _player->rate();
}

void VLAVVideoMediaEngine::playImmediatelyAtRate(double rate) {
    _player->playImmediatelyAtRate(rate);
}

void VLAVVideoMediaEngine::pause() {
    _player->pause();
}

VLAVVideoEngine::TimeControlStatus VLAVVideoMediaEngine::timeControlStatus() const {
    return _player->timeControlStatus();
}

VLAVVideoEngine::WaitingReason VLAVVideoMediaEngine::reasonForWaitingToPlay() const {
    return _player->reasonForWaitingToPlay();
}

void VLAVVideoMediaEngine::seek(double seconds, std::function<void(bool finished)> completion) {
    _player->seek(seconds, std::move(completion));
}

double VLAVVideoMediaEngine::currentTime() const {
    return _player->currentTime();
}

float VLAVVideoMediaEngine::volume() const {
    return _player->volume();
}

void VLAVVideoMediaEngine::setVolume(float volume) {
    _player->setVolume(volume);
}

bool VLAVVideoMediaEngine::isMuted() const {
    return _player->isMuted();
}

void VLAVVideoMediaEngine::setMuted(bool muted) {
    _player->setMuted(muted);
}

uint64_t VLAVVideoMediaEngine::addPeriodicTimeObserver(double interval,
                                                       std::function<void(double seconds)> observer) {
    // The returned token is what removeTimeObserver takes.
    return _player->addPeriodicTimeObserver(interval, std::move(observer));
}

void VLAVVideoMediaEngine::removeTimeObserver(uint64_t token) {
    _player->removeTimeObserver(token);
}
