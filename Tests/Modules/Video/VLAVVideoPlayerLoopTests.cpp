#include "Modules/Video/VLAVVideoMediaEngine.h"
#include "Modules/Video/VLAVVideoPlayer.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/Media/VLMediaQueuePlayer.h"
#include "Tests/Support/VLTestThreads.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

struct Resources {
    uint64_t surfaceBytes = VLSurface::processTotalBytes();
    size_t decoders = VLTestThreadsNamed("app.velto.video");
    size_t threads = VLTestThreadsNamed();
    bool operator==(const Resources&) const = default;
};

void PrintTo(const Resources& resources, std::ostream* out) {
    *out << resources.surfaceBytes << " surface bytes, " << resources.decoders << " decoders, "
         << resources.threads << " threads";
}

} // namespace

// A looping 1 s clip on the real engine: three items queued while ready, at most two open, and thirty loops
// hold the surfaces, decoders and threads of the first; releasing the item and freeing the player give
// everything back.
TEST(VLAVVideoPlayerLoop, LoopsWithinItsResources) {
    auto scheduler = std::make_shared<VLManualDelayScheduler>();
    VLClock::setShared(scheduler->clock());
    VLDelayScheduler::setShared(scheduler);
    VLAVVideoPlayerConfiguration configuration;
    configuration.src = std::string(VELTO_MEDIA_FIXTURES) + "/rgb1s.webm";
    configuration.loop = true;
    configuration.autoplay = true;
    // GLib starts its own threads ("gmain", "pool") once in a process: a first player, freed, lets them
    // start.
    {
        auto first = VLAVVideoPlayer::create(&configuration, false);
        VLMainQueue::runUntil([&] { return first->status() == VLAVVideoPlayerStatusPlaying; });
    }
    const Resources beforeLoad;
    {
        std::shared_ptr<VLAVVideoPlayer> player = VLAVVideoPlayer::create(&configuration, false);
        player->setFramesEnabled(true);
        const auto queue = std::static_pointer_cast<VLAVVideoMediaEngine>(player->engine())->queuePlayer();
        const auto settled = [&] {
            return VLMainQueue::runUntil([&] {
                const auto& items = queue->items();
                return items.size() == 3 && items[0]->status() == VLMediaItem::Status::ReadyToPlay &&
                       items[1]->status() == VLMediaItem::Status::ReadyToPlay && items[0]->isVideoIdle() &&
                       items[1]->isVideoIdle() && player->status() == VLAVVideoPlayerStatusPlaying;
            });
        };
        const auto openItems = [&] {
            size_t open = 0;
            for (const auto& item : queue->items())
                open += item->hasStartedLoading();
            return open;
        };
        // Each time through: settled, the current item's first picture read, then on to the next.
        Resources afterFirst;
        for (int loop = 0; loop <= 31; ++loop) {
            ASSERT_TRUE(settled()) << loop;
            EXPECT_EQ(openItems(), 2u);
            EXPECT_TRUE(VLMainQueue::runUntil([&] { return bool(player->copyNewPixelBuffer()); })) << loop;
            ASSERT_TRUE(settled()) << loop;
            if (loop == 1)
                afterFirst = Resources();
            if (loop == 31)
                break;
            const auto current = queue->currentItem();
            scheduler->advance(1.0);
            EXPECT_NE(queue->currentItem(), current) << loop;
        }
        EXPECT_EQ(Resources(), afterFirst);
        player->releaseItem();
        EXPECT_EQ(Resources(), beforeLoad);
        player->restoreItem();
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(Resources(), beforeLoad);
    VLDelayScheduler::setShared(nullptr);
    VLClock::setShared(nullptr);
}
