#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/Media/VLMediaError.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaItem.h"
#include "Platform/Media/VLMediaVideoFramePool.h"
#include "Platform/Media/VLMediaVideoOutput.h"
#include "Platform/Media/VLMediaVideoTrack.h"
#include "Tests/Support/VLMediaPlayback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string kVideoFixtures = VELTO_MEDIA_FIXTURES;

struct VideoColour {
    int red, green, blue, alpha;
};

// The pixel at the picture's centre.
VideoColour centreOf(const VLSurface& surface) {
    const uint8_t* pixel =
        surface.baseAddress() + surface.bytesPerRow() * (surface.height() / 2) + 4 * (surface.width() / 2);
    return {pixel[2], pixel[1], pixel[0], pixel[3]};
}

void expectColour(const VLSurface& surface, VideoColour expected) {
    const VideoColour found = centreOf(surface);
    EXPECT_NEAR(found.red, expected.red, 12);
    EXPECT_NEAR(found.green, expected.green, 12);
    EXPECT_NEAR(found.blue, expected.blue, 12);
    EXPECT_EQ(found.alpha, 255);
}

constexpr VideoColour kRed{255, 0, 0, 255}, kGreen{0, 128, 0, 255}, kBlue{0, 0, 255, 255};

// A playback of one clip with an output on its item.
struct VideoPlayback {
    VLMediaPlayback playback;
    std::shared_ptr<VLMediaVideoOutput> output = VLMediaVideoOutput::create();

    VLMediaItem::Status load(const std::string& name) {
        const VLMediaItem::Status status = playback.loadFile(kVideoFixtures + "/" + name);
        if (status == VLMediaItem::Status::ReadyToPlay)
            playback.item().addOutput(output);
        return status;
    }
    // The new picture at the time, once the item has it.
    std::shared_ptr<VLSurface> waitForPicture(double time) {
        playback.runUntil([&] { return output->hasNewPixelBuffer(time); });
        return output->copyPixelBuffer(time);
    }
    void seek(double time) {
        bool finished = false;
        playback.player()->seek(time, [&](bool done) { finished = done; });
        playback.runUntil([&] { return finished; });
    }
};

} // namespace

// Each clip gives red in its first second, green in its second and blue in its third, at its picture size;
// a paused item gives its picture once, and again after each seek.
TEST(VLMediaVideo, EachClipShowsItsColours) {
    for (const char* name : {"rgb.mp4", "rgb-vp9.webm", "rgb-vp8.webm"}) {
        SCOPED_TRACE(name);
        VideoPlayback video;
        ASSERT_EQ(video.load(name), VLMediaItem::Status::ReadyToPlay);
        EXPECT_EQ(video.playback.item().presentationSize(), VLSize(160, 120));
        EXPECT_NEAR(video.playback.item().duration(), 3.0, 0.05);
        const struct {
            double time;
            VideoColour colour;
        } expected[] = {{0.5, kRed}, {1.5, kGreen}, {2.5, kBlue}, {0.5, kRed}};
        for (const auto& entry : expected) {
            SCOPED_TRACE(entry.time);
            video.seek(entry.time);
            const std::shared_ptr<VLSurface> picture = video.waitForPicture(entry.time);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->width(), 160u);
            EXPECT_EQ(picture->height(), 120u);
            expectColour(*picture, entry.colour);
            EXPECT_FALSE(video.output->hasNewPixelBuffer(entry.time)) << "handed out once";
        }
        video.seek(2.5);
        EXPECT_TRUE(video.waitForPicture(2.5)) << "the same time again after a seek";
    }
}

// Pixels twice as wide as high are converted stretched: the picture has the presentation size, red on its
// left half and blue on its right, whether the ratio comes in the stream or in the container.
TEST(VLMediaVideo, PixelsThatArentSquareAreStretchedToThePresentationSize) {
    for (const char* name : {"wide-pixels.mp4", "wide-pixels.webm"}) {
        SCOPED_TRACE(name);
        VideoPlayback video;
        ASSERT_EQ(video.load(name), VLMediaItem::Status::ReadyToPlay);
        EXPECT_EQ(video.playback.item().presentationSize(), VLSize(160, 60));
        const std::shared_ptr<VLSurface> picture = video.waitForPicture(0);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 160u);
        EXPECT_EQ(picture->height(), 60u);
        const auto colourAt = [&](uint32_t x) {
            const uint8_t* pixel = picture->baseAddress() + picture->bytesPerRow() * 30 + 4 * x;
            return VideoColour{pixel[2], pixel[1], pixel[0], pixel[3]};
        };
        for (const auto& [x, colour] : {std::pair{20u, kRed}, {60u, kRed}, {100u, kBlue}, {140u, kBlue}}) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(colourAt(x).red, colour.red, 12);
            EXPECT_NEAR(colourAt(x).blue, colour.blue, 12);
        }
    }
}

// At 10 frames a second, a picture is new only when the time enters the next frame's span; a seek to or
// past the end shows the last frame.
TEST(VLMediaVideo, APictureIsNewOncePerFrame) {
    VideoPlayback video;
    ASSERT_EQ(video.load("rgb-vp8.webm"), VLMediaItem::Status::ReadyToPlay);
    ASSERT_TRUE(video.waitForPicture(0.0));
    EXPECT_FALSE(video.output->hasNewPixelBuffer(0.05));
    EXPECT_TRUE(video.waitForPicture(0.1));
    EXPECT_FALSE(video.output->hasNewPixelBuffer(0.15));
    for (const double end : {3.0, 7.0}) {
        video.seek(end);
        const std::shared_ptr<VLSurface> last = video.waitForPicture(end);
        ASSERT_TRUE(last) << end;
        expectColour(*last, kBlue);
    }
}

// A reader is told when a new picture can be had, with the time it starts at: the first one, then the next
// frame's while it holds the current one, then the one at a seek's time; a cancelled request is never told.
TEST(VLMediaVideo, TellsWhenANewPictureCanBeHad) {
    VideoPlayback video;
    ASSERT_EQ(video.load("rgb-vp8.webm"), VLMediaItem::Status::ReadyToPlay);
    std::atomic<double> told{-1};
    const auto waitToBeTold = [&] {
        told = -1;
        video.output->requestPictureNotification([&](double time) { told = time; });
        EXPECT_TRUE(video.playback.runUntil([&] { return told >= 0; }));
        return told.load();
    };
    EXPECT_NEAR(waitToBeTold(), 0.0, 1e-6);
    ASSERT_TRUE(video.output->copyPixelBuffer(0.0));
    EXPECT_NEAR(waitToBeTold(), 0.1, 1e-6);
    ASSERT_TRUE(video.output->copyPixelBuffer(0.1));
    video.seek(1.5);
    const double atSeek = waitToBeTold();
    EXPECT_GT(atSeek, 1.4);
    EXPECT_LE(atSeek, 1.5 + 1e-6);
    const std::shared_ptr<VLSurface> picture = video.output->copyPixelBuffer(1.5);
    ASSERT_TRUE(picture);
    expectColour(*picture, kGreen);

    // Holding the last picture, nothing newer comes until a seek; a request cancelled before it isn't told.
    video.seek(3.0);
    ASSERT_TRUE(video.waitForPicture(3.0));
    told = -1;
    video.output->requestPictureNotification([&](double time) { told = time; });
    video.output->cancelPictureNotification();
    video.seek(2.5);
    EXPECT_TRUE(video.waitForPicture(2.5));
    EXPECT_EQ(told.load(), -1);

    // A request waiting while the output leaves the item is told that none will come.
    video.seek(3.0);
    ASSERT_TRUE(video.waitForPicture(3.0));
    video.output->requestPictureNotification([&](double time) { told = time; });
    video.playback.item().removeOutput(video.output);
    EXPECT_TRUE(std::isnan(told.load()));
}

// A video without sound plays on the clock, reaches its end and pauses there; with sound, muted, the
// sound's clock runs it.
TEST(VLMediaVideo, PlaysOnTheClockWithoutSound) {
    VideoPlayback video;
    ASSERT_EQ(video.load("rgb-vp8.webm"), VLMediaItem::Status::ReadyToPlay);
    video.playback.player()->play();
    video.playback.scheduler()->advance(1.5);
    EXPECT_NEAR(video.playback.item().currentTime(), 1.5, 1e-6);
    const std::shared_ptr<VLSurface> picture = video.waitForPicture(video.playback.item().currentTime());
    ASSERT_TRUE(picture);
    expectColour(*picture, kGreen);
    video.playback.scheduler()->advance(2.0);
    EXPECT_TRUE(video.playback.hasPlayedToEnd());
    EXPECT_EQ(video.playback.player()->rate(), 0);
    EXPECT_NEAR(video.playback.item().currentTime(), 3.0, 1e-6);

    VideoPlayback withSound;
    ASSERT_EQ(withSound.load("rgb.mp4"), VLMediaItem::Status::ReadyToPlay);
    withSound.playback.player()->setMuted(true);
    withSound.playback.player()->play();
    const std::vector<float> heard = withSound.playback.pull(48000 * 3 / 2);
    // After the first render call's ramp down to the muted gain.
    for (size_t at = 2 * 4800; at < heard.size(); ++at)
        ASSERT_EQ(heard[at], 0.0f) << "muted, at " << at;
    const double time = withSound.playback.item().currentTime();
    EXPECT_GT(time, 1.2);
    const std::shared_ptr<VLSurface> heardPicture = withSound.waitForPicture(time);
    ASSERT_TRUE(heardPicture);
    expectColour(*heardPicture, kGreen);
}

// Pictures held elsewhere are never written: with every surface of the pool held, frames are dropped
// rather than waited for, and the pool stays at its cap; let go of, they are reused.
TEST(VLMediaVideo, HeldSurfacesAreNeverReused) {
    VideoPlayback video;
    ASSERT_EQ(video.load("rgb-vp8.webm"), VLMediaItem::Status::ReadyToPlay);
    const uint64_t before = VLSurface::processTotalBytes();
    std::vector<std::shared_ptr<VLSurface>> held;
    for (int frame = 0; frame < 20; ++frame) {
        const double time = frame * 0.1 + 0.05;
        // Once the pool is held whole, nothing new comes.
        if (held.size() < VLMediaVideoTrack::kSurfaces) {
            std::shared_ptr<VLSurface> picture = video.waitForPicture(time);
            ASSERT_TRUE(picture) << frame;
            for (const auto& other : held)
                ASSERT_NE(other, picture);
            held.push_back(std::move(picture));
        } else {
            EXPECT_FALSE(video.output->copyPixelBuffer(time)) << frame;
        }
    }
    EXPECT_EQ(held.size(), VLMediaVideoTrack::kSurfaces);
    EXPECT_EQ(held.front()->width(), 160u);
    // One borrowed only (in use, its pointer let go of), one still shared: neither is written while the
    // blue frames convert into the rest.
    VLSurface* borrowed = held.front().get();
    borrowed->retainUse();
    held.erase(held.begin(), held.end() - 1);
    for (const double time : {2.55, 2.65, 2.75, 2.85}) {
        const std::shared_ptr<VLSurface> picture = video.waitForPicture(time);
        ASSERT_TRUE(picture) << time;
        expectColour(*picture, kBlue);
    }
    expectColour(*borrowed, kRed);
    expectColour(*held.back(), kRed);
    borrowed->releaseUse();
    EXPECT_LE(VLSurface::processTotalBytes() - before,
              VLMediaVideoTrack::kSurfaces *
                  VLSurface::alignedAllocationSize(VLSurface::alignedBytesPerRow(160), 120));
}

// An item that is unloaded joins its pictures' thread and gives its surfaces back.
TEST(VLMediaVideo, UnloadingGivesEverythingBack) {
    const uint64_t before = VLSurface::processTotalBytes();
    {
        VideoPlayback video;
        ASSERT_EQ(video.load("rgb.mp4"), VLMediaItem::Status::ReadyToPlay);
        EXPECT_NE(video.playback.item().videoThreadId(), 0);
        ASSERT_TRUE(video.waitForPicture(0.5));
        EXPECT_GT(VLSurface::processTotalBytes(), before);
        video.playback.item().unload();
        EXPECT_EQ(video.playback.item().videoThreadId(), 0);
        EXPECT_FALSE(video.output->copyPixelBuffer(1.0));
    }
    EXPECT_EQ(VLSurface::processTotalBytes(), before);
}

// The frames an unloaded item's decoder gave back wait, within the pool's cap, for the next decoder, whose
// pictures come out right in them.
TEST(VLMediaVideo, DecodersReuseTheFramesOthersGaveBack) {
    {
        VideoPlayback first;
        ASSERT_EQ(first.load("rgb-vp8.webm"), VLMediaItem::Status::ReadyToPlay);
        ASSERT_TRUE(first.waitForPicture(0.5));
    }
    const size_t idle = VLMediaVideoFramePool::idleBytes();
    EXPECT_GT(idle, 0u);
    EXPECT_LE(idle, VLMediaVideoFramePool::kIdleBytes);
    VideoPlayback second;
    ASSERT_EQ(second.load("rgb-vp8.webm"), VLMediaItem::Status::ReadyToPlay);
    const std::shared_ptr<VLSurface> picture = second.waitForPicture(1.5);
    ASSERT_TRUE(picture);
    expectColour(*picture, kGreen);
    EXPECT_LT(VLMediaVideoFramePool::idleBytes(), idle);
}

// A picture claiming more than the engine shows fails its item before any surface is made.
TEST(VLMediaVideo, OversizedPicturesFail) {
    const uint64_t before = VLSurface::processTotalBytes();
    VideoPlayback video;
    ASSERT_EQ(video.playback.loadFile(kVideoFixtures + "/huge.webm"), VLMediaItem::Status::Failed);
    ASSERT_TRUE(video.playback.item().error());
    EXPECT_EQ(video.playback.item().error()->code(), VLMediaError::PictureTooLarge);
    EXPECT_EQ(VLSurface::processTotalBytes(), before);
}
