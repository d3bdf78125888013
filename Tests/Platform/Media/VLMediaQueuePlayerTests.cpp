#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaQueuePlayer.h"
#include "Platform/Media/VLMediaVideoOutput.h"
#include "Tests/Support/VLMediaPlayback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three 1 s clips without sound queued on a manual clock, each with an output.
struct QueueFixture {
    VLMediaPlayback clock; // the manual clock and delays
    std::shared_ptr<VLMediaQueuePlayer> player = VLMediaQueuePlayer::create();
    std::vector<std::shared_ptr<VLMediaItem>> items;
    std::vector<std::shared_ptr<VLMediaVideoOutput>> outputs;
    std::vector<double> reportedTimes;
    int currentChanges = 0;

    QueueFixture() {
        for (int index = 0; index < 3; ++index) {
            items.push_back(VLMediaItem::create(
                VLMediaFileByteSource::create(std::string(VELTO_MEDIA_FIXTURES) + "/rgb1s.webm"), false));
            outputs.push_back(VLMediaVideoOutput::create());
            items.back()->addOutput(outputs.back());
            EXPECT_TRUE(player->canInsert(items.back(), nullptr));
            player->insert(items.back(), nullptr);
        }
        EXPECT_FALSE(player->canInsert(items[1], nullptr)) << "queued already";
        player->setHandlers({nullptr, nullptr, [this] { ++currentChanges; }, nullptr, nullptr});
        player->addPeriodicTimeObserver(0.2, [this](double time) { reportedTimes.push_back(time); });
    }
    bool runUntil(const std::function<bool()>& condition) { return clock.runUntil(condition); }
    // The second item's first picture is converted ahead.
    bool secondReady() {
        return runUntil([&] {
            return items[1]->status() == VLMediaItem::Status::ReadyToPlay && outputs[1]->hasNewPixelBuffer(0);
        });
    }
};

} // namespace

// Only the first two items load; at an advance the next item's first picture is there at once, the one
// that ended is unloaded, and the item behind opens.
TEST(VLMediaQueuePlayer, AdvancesWithoutAGap) {
    QueueFixture queue;
    EXPECT_EQ(queue.player->currentItem(), queue.items[0]);
    EXPECT_TRUE(queue.items[1]->hasStartedLoading());
    EXPECT_FALSE(queue.items[2]->hasStartedLoading());
    EXPECT_EQ(queue.items[2]->videoThreadId(), 0);
    ASSERT_TRUE(queue.runUntil([&] { return queue.items[0]->status() == VLMediaItem::Status::ReadyToPlay; }));
    ASSERT_TRUE(queue.secondReady());
    queue.player->play();
    queue.clock.scheduler()->advance(1.0);
    EXPECT_EQ(queue.player->currentItem(), queue.items[1]);
    EXPECT_EQ(queue.currentChanges, 1);
    EXPECT_TRUE(queue.items[0]->isUnloaded());
    EXPECT_EQ(queue.player->rate(), 1);
    EXPECT_TRUE(queue.items[2]->hasStartedLoading());
    const double time = VLMediaQueuePlayer::itemTime(*queue.items[1], true, queue.player->rate(),
                                                     VLClock::shared()->seconds());
    EXPECT_TRUE(queue.outputs[1]->copyPixelBuffer(time)) << "the first picture without waiting";
    queue.player->removeAllItems();
    EXPECT_FALSE(queue.player->currentItem());
    EXPECT_EQ(queue.currentChanges, 2);
    for (const auto& item : queue.items)
        EXPECT_EQ(item->videoThreadId(), 0);
}

// Pause and none at the end: the current item stays; the time observer reports the end before the pause.
TEST(VLMediaQueuePlayer, PausesOrHoldsAtTheEnd) {
    for (const auto action :
         {VLMediaQueuePlayer::ActionAtItemEnd::Pause, VLMediaQueuePlayer::ActionAtItemEnd::None}) {
        SCOPED_TRACE(int(action));
        QueueFixture queue;
        queue.player->setActionAtItemEnd(action);
        ASSERT_TRUE(
            queue.runUntil([&] { return queue.items[0]->status() == VLMediaItem::Status::ReadyToPlay; }));
        queue.player->play();
        queue.clock.scheduler()->advance(1.5);
        EXPECT_EQ(queue.player->currentItem(), queue.items[0]);
        EXPECT_FALSE(queue.items[2]->hasStartedLoading());
        EXPECT_NEAR(queue.player->currentTime(), 1.0, 1e-6);
        ASSERT_FALSE(queue.reportedTimes.empty());
        EXPECT_NEAR(queue.reportedTimes.back(), 1.0, 1e-6);
        EXPECT_EQ(queue.player->rate(), action == VLMediaQueuePlayer::ActionAtItemEnd::Pause ? 0 : 1);
    }
}

// Waiting with no item to play, and an item removed from the middle is unloaded.
TEST(VLMediaQueuePlayer, WaitsWithNoItem) {
    QueueFixture queue;
    queue.player->remove(queue.items[1]);
    EXPECT_TRUE(queue.items[1]->isUnloaded());
    EXPECT_TRUE(queue.items[2]->hasStartedLoading()) << "now second";
    EXPECT_FALSE(queue.player->canInsert(queue.items[1], nullptr)) << "unloaded";
    queue.player->removeAllItems();
    queue.player->play();
    EXPECT_EQ(queue.player->reasonForWaitingToPlay(), VLMediaPlayer::WaitingReason::NoItemToPlay);
}
