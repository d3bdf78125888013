#include "Modules/Video/VLAVVideoPlayer.h"
#include "Modules/Video/VLAVVideoPlayerView.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Graphics/VLCompositor.h"
#include "Platform/WindowServer/VLWSLayer.h"
#include "Platform/WindowServer/VLWSScreen.h"
#include "Platform/WindowServer/VLWSWindow.h"
#include "Tests/Support/VLTestBitmap.h"
#include "Tests/Support/VLWindowServerTest.h"

#include <gtest/gtest.h>

namespace {

class VLAVVideoPlayerViewTest : public VLWindowServerTest {
protected:
    // The screen's pixel at a point of the view (from its top-left), in a window whose top-left is at
    // (100, 120) on the 1440 × 900 screen.
    VLTestRGBA at(const VLTestBitmap& screen, double x, double y) {
        return screen.pixel(uint32_t(100 + x), uint32_t(120 + y));
    }
    static bool isLime(const VLTestRGBA& pixel) {
        return pixel.green > 200 && pixel.red < 80 && pixel.blue < 80;
    }
    static bool isBlack(const VLTestRGBA& pixel) {
        return pixel.alpha > 240 && pixel.red < 40 && pixel.green < 40;
    }
    static bool isClear(const VLTestRGBA& pixel) { return pixel.alpha < 16; }

    // A player of the bordered clip (10 frames a second) whose 200 × 140 view is in a shown window, once
    // the view shows its first picture.
    std::shared_ptr<VLAVVideoPlayer> shownPlayer() {
        _window = std::make_shared<VLWSWindow>(VLRect(100, 640, 200, 140), VLWSWindowStyleMaskBorderless);
        _window->setOpaque(false);
        _window->orderFront();
        VLAVVideoPlayerConfiguration configuration;
        configuration.src = std::string(VELTO_MEDIA_FIXTURES) + "/border.webm";
        std::shared_ptr<VLAVVideoPlayer> player = VLAVVideoPlayer::create(&configuration, false);
        const std::shared_ptr<VLAVVideoPlayerView>& view = player->videoView();
        _window->contentView()->addSubview(view);
        view->setFrame({0, 0, 200, 140});
        EXPECT_TRUE(VLMainQueue::runUntil([&] {
            scheduler()->advance(VLAVVideoPlayerView::kFrameInterval);
            return view->videoLayer()->contents() != nullptr &&
                   player->status() == VLAVVideoPlayerStatusReadyToPlay;
        }));
        return player;
    }
    static std::shared_ptr<VLManualDelayScheduler> scheduler() {
        return std::static_pointer_cast<VLManualDelayScheduler>(VLDelayScheduler::shared());
    }

private:
    std::shared_ptr<VLWSWindow> _window;
};

} // namespace

// A 160 × 120 picture in a lime border, in a 200 × 140 view, for each gravity: the pixels on either side
// of the border's expected edges, the inside black, nothing drawn outside the picture.
TEST_F(VLAVVideoPlayerViewTest, PutsThePictureAsTheGravitySays) {
    const std::shared_ptr<VLAVVideoPlayer> player = shownPlayer();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(player->videoView()->acceptsFirstMouse(nullptr));

    const struct {
        VLAVVideoGravity gravity;
        double left, top; // where the picture's left and top edges land in the view
    } cases[] = {
        {VLAVVideoGravityFill, 0, 0},
        {VLAVVideoGravityContain, 100 - 140.0 * 4 / 3 / 2, 0},
        {VLAVVideoGravityCover, 0, 70 - 200.0 * 3 / 4 / 2},
        {VLAVVideoGravityNone, 20, 10},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(VLAVVideoGravityToString(entry.gravity));
        player->setVideoGravity(entry.gravity);
        VLTestBitmap screen(1440, 900);
        ASSERT_TRUE(
            VLCompositor::compositeScreen(server(), VLWSScreen::defaultScreen(), screen.mutablePixels()));
        EXPECT_TRUE(isBlack(at(screen, 100, 70))) << "the middle";
        // The left edge, on the middle line.
        if (entry.left >= 2) {
            EXPECT_TRUE(isClear(at(screen, entry.left - 2, 70)));
        }
        EXPECT_TRUE(isLime(at(screen, entry.left + 2, 70)));
        EXPECT_TRUE(isBlack(at(screen, entry.left + 12, 70)));
        // The top edge, on the middle column: cut off when covering.
        if (entry.top >= 2) {
            EXPECT_TRUE(isClear(at(screen, 100, entry.top - 2)));
        }
        EXPECT_TRUE(entry.top >= 0 ? isLime(at(screen, 100, entry.top + 2)) : isBlack(at(screen, 100, 1)));
    }
}

// While the player plays, the view shows each picture once its time comes, never before: the output tells
// it when the next one can be had, and it waits for that picture's time.
TEST_F(VLAVVideoPlayerViewTest, ShowsEachPictureWhenItIsDue) {
    const std::shared_ptr<VLAVVideoPlayer> player = shownPlayer();
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<VLWSLayer>& layer = player->videoView()->videoLayer();
    player->play();
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        const auto shown = layer->contents();
        double time = 0;
        ASSERT_TRUE(VLMainQueue::runUntil([&] {
            time = player->engine()->currentItem()->currentTime();
            if (layer->contents() != shown)
                return true;
            scheduler()->advance(0.01);
            return false;
        }));
        EXPECT_GE(time, frame * 0.1 - 1e-6);
    }
}
