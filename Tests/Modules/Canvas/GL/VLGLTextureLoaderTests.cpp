/*
 * Exercises VLGLTextureLoader against a test runtime, its package and a local HTTP server. The
 * fixture writes two PNGs into the package and refreshes the package digests. On the JavaScript
 * thread it then takes the binding context's loader and a GL context in its sharegroup. load()
 * asks the loader from that thread, waits for the completion and checks that the completion runs
 * on the engine's run loop. Tests cover lazy package textures and the cache, digest, size and
 * decode failures, refused remote access, uncached data URIs, completions for a finished thread,
 * and garbage collection of idle texture storage.
 */
#include "Modules/Canvas/GL/VLGLTextureLoader.h"

#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTextureCache.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/Foundation/VLBase64.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLManualClock.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Platform/Image/VLPNGWriter.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLHTTPTestServer.h"
#include "Tests/Support/VLTestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <vector>
#include <zlib.h>

namespace {

std::string loaderTestPNG(uint32_t width, uint32_t height) {
    // Width × height × 4 bytes of 255 make an opaque white picture, and size_t keeps the product
    // from wrapping in 32 bits. A failed encode returns an empty string.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 255);
    std::optional<VLData> png = VLPNGWriter::dataWithPixels(
        {pixels.data(), width, height, size_t(width) * 4, VLBitmapByteOrder::RGBA});
    return png ? std::string(png->begin(), png->end()) : std::string();
}

std::string loaderTestDataURI(const std::string& bytes) {
    return "data:image/png;base64," +
           VLBase64Encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

class VLGLTextureLoaderTest : public VLCanvasRuntimeTest {
protected:
    void SetUp() override {
        VLCanvasRuntimeTest::SetUp();
        // A 4 × 2 and a 2 × 2 picture, which the tests load as a.png and b.png.
        runtime.package().write("images/a.png", loaderTestPNG(4, 2));
        runtime.package().write("images/b.png", loaderTestPNG(2, 2));
        // Digests are taken after the writes, so these files pass the package check. A later write
        // that does not refresh them fails it.
        runtime->setPackageDigests(runtime.package().digests());
        runtime->setAllowsNetworkAccess(true);
        onJSThread([&] {
            loader = VLCanvasServices::textureLoader(bindingContext());
            // Textures load lazily in the thread's context, as a canvas's would be.
            glContext = VLEGLContext::create(2, VLCanvasServices::glSharegroup(bindingContext()));
        });
    }

    void TearDown() override {
        // Tests make glContext current on the JavaScript thread, so it is released there before
        // the runtime is torn down.
        onJSThread([&] { VLEGLContext::setCurrentContext(nullptr); });
        VLCanvasRuntimeTest::TearDown();
    }

    // The load's result, asked for on the JavaScript thread; the completion must come there.
    std::shared_ptr<VLGLTexture> load(const std::string& path) {
        std::shared_ptr<VLGLTexture> result;
        VLTestSignal done;
        onJSThread([&] {
            loader->loadTextureFromPath(path, [&](std::shared_ptr<VLGLTexture> texture) {
                // The completion must run on the engine's run loop, the thread the request came
                // from.
                EXPECT_TRUE(runtime->engine()->runLoop()->isCurrent());
                result = std::move(texture);
                done.raise();
            });
        });
        // wait returns false if the completion never came, which fails the test and names the
        // path.
        EXPECT_TRUE(done.wait()) << path;
        onJSThread([] {}); // the cache is written before the completion; nothing is left behind
        return result;
    }

    VLHTTPTestServer server;
    std::shared_ptr<VLGLTextureLoader> loader;
    std::shared_ptr<VLEGLContext> glContext;
};

TEST_F(VLGLTextureLoaderTest, APackagePictureIsLazyAndCachedOnceLoaded) {
    std::shared_ptr<VLGLTexture> texture = load("images/a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->lazyLoaded());
    EXPECT_EQ(texture->textureStorage(), nullptr); // no GPU work before its first use
    EXPECT_TRUE(texture->dimensionsKnown());       // but its header was read
    // A second load of the same path gives back the same object from the cache.
    EXPECT_EQ(load("images/a.png"), texture);
    onJSThread([&] {
        // The synchronous local-path lookup finds the same cached texture.
        EXPECT_EQ(loader->loadTextureFromLocalPath("images/a.png"), texture);
        VLEGLContext::setCurrentContext(glContext);
        // Asking for the name with a context current is the texture's first use. Its size then
        // matches the 4 × 2 file.
        EXPECT_NE(texture->textureId(), 0u);
        EXPECT_EQ(texture->width(), 4);
        EXPECT_EQ(texture->height(), 2);
    });
}

// The header is read through the package's reader, so a file that fails its digest never loads.
TEST_F(VLGLTextureLoaderTest, APackageFileThatFailsItsDigestGivesNothing) {
    runtime.package().write("images/a.png", loaderTestPNG(8, 8)); // the payload keeps the old digest
    EXPECT_EQ(load("images/a.png"), nullptr);
    onJSThread([&] { EXPECT_EQ(loader->loadTextureFromLocalPath("images/a.png"), nullptr); });
}

TEST_F(VLGLTextureLoaderTest, FailuresGiveNothing) {
    // A picture that exists beside the package, out of the widget's reach.
    std::ofstream(runtime.package().path() + "/../outside.png", std::ios::binary) << loaderTestPNG(2, 2);
    // 16385 wide, one pixel past 16384, the default limit that VLGLTextureMaxSizeTests expects.
    const std::string tooLarge = loaderTestPNG(16385, 1);
    server.route("/text.png", VLHTTPTestServer::Response::text("no picture"));
    VLHTTPTestServer::Response huge;
    // One byte past the loader's download limit.
    huge.generatedLength = VLGLTextureLoader::kMaximumDownloadLength + 1;
    server.route("/huge.png", huge);
    server.route("/large.png", VLHTTPTestServer::Response::text(tooLarge));
    // Files that exist but show no picture a texture can hold: no pixels are decoded to find out.
    runtime.package().write("images/text.png", "no picture");
    // 20000 × 10 white pixels compress to a small file, so only its header shows that it is too
    // wide.
    runtime.package().write("images/bomb.png", loaderTestPNG(20000, 10));
    // Digests are refreshed so that the new files fail for what they hold, not for their digest.
    runtime->setPackageDigests(runtime.package().digests());
    for (const char* path : {"images/text.png", "images/bomb.png"})
        onJSThread([&] { EXPECT_EQ(loader->loadTextureFromLocalPath(path), nullptr) << path; });
    // Missing, outside, unreadable and oversized files, a vlfile URL, two data URIs, and server
    // replies that are not a picture, too long, too large or missing.
    const std::vector<std::string> paths = {
        "images/missing.png",        "../outside.png",           "images/text.png",
        "images/bomb.png",           "vlfile://nowhere/a.png",   "data:image/png;base64,bm8gcGljdHVyZQ==",
        loaderTestDataURI(tooLarge), server.url("/text.png"),    server.url("/huge.png"),
        server.url("/large.png"),    server.url("/missing.png"),
    };
    // Each is also refused through the asynchronous path, with a null completion.
    for (const std::string& path : paths)
        EXPECT_EQ(load(path), nullptr) << path;
}

// A header that shows a fine picture says nothing of its data: a picture whose data cannot be decoded
// gives nothing, so that the image fires "error", not "load" and then draws nothing.
TEST_F(VLGLTextureLoaderTest, APictureWhoseDataCannotBeDecodedGivesNothing) {
    std::string png = loaderTestPNG(4, 2);
    // The IDAT chunk's data replaced by bytes that are no deflate stream, its CRC made right again.
    const size_t type = png.find("IDAT");
    ASSERT_NE(type, std::string::npos);
    // The four bytes before the chunk type are its data length, big-endian.
    const uint32_t length = uint32_t(uint8_t(png[type - 4])) << 24 | uint32_t(uint8_t(png[type - 3])) << 16 |
                            uint32_t(uint8_t(png[type - 2])) << 8 | uint8_t(png[type - 1]);
    // Every data byte becomes 0xFF.
    std::fill_n(png.begin() + long(type + 4), length, '\xFF');
    // PNG's CRC covers the chunk type and its data, so it runs over length + 4 bytes from the
    // type. It is written big-endian right after the data, so chunk checks still pass and only
    // decoding the data fails.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + type), length + 4));
    for (int byte = 0; byte < 4; ++byte)
        png[type + 4 + length + size_t(byte)] = char(crc >> (24 - 8 * byte));
    runtime.package().write("images/broken.png", png);
    runtime->setPackageDigests(runtime.package().digests());
    EXPECT_EQ(load("images/broken.png"), nullptr);
    onJSThread([&] { EXPECT_EQ(loader->loadTextureFromLocalPath("images/broken.png"), nullptr); });
    // A good picture still loads after the failure.
    EXPECT_NE(load("images/a.png"), nullptr);
}

TEST_F(VLGLTextureLoaderTest, ARefusedURLOpensNoConnection) {
    runtime->setAllowsNetworkAccess(false);
    server.route("/pic.png", VLHTTPTestServer::Response::text(loaderTestPNG(2, 2)));
    // With network access off, the remote load fails.
    EXPECT_EQ(load(server.url("/pic.png")), nullptr);
    onJSThread([&] { loader->setRemoteCheck(std::nullopt); });
    runtime->setAllowsNetworkAccess(true);
    EXPECT_EQ(load(server.url("/pic.png")), nullptr); // no check: no remote loads at all
    // Neither attempt opened a connection to the server.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(VLGLTextureLoaderTest, ARemotePictureBecomesATextureOfItsSize) {
    server.route("/pic.png", VLHTTPTestServer::Response::text(loaderTestPNG(5, 3)));
    std::shared_ptr<VLGLTexture> texture = load(server.url("/pic.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->textureId(), 0u);
    EXPECT_EQ(texture->width(), 5);
    EXPECT_EQ(texture->height(), 3);
    // The second load comes from the cache, so the server saw one request.
    EXPECT_EQ(load(server.url("/pic.png")), texture);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(VLGLTextureLoaderTest, ADataURIIsDecodedAtEveryLoad) {
    const std::string uri = loaderTestDataURI(loaderTestPNG(3, 3));
    std::shared_ptr<VLGLTexture> first = load(uri);
    std::shared_ptr<VLGLTexture> second = load(uri);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each load decodes anew, giving distinct textures, and neither enters the cache.
    EXPECT_NE(first, second);
    EXPECT_NE(first->textureId(), 0u);
    onJSThread([&] { EXPECT_TRUE(loader->cache()->textures().empty()); });
}

TEST_F(VLGLTextureLoaderTest, ACompletionForAThreadThatEndedIsNeverCalled) {
    auto hold = std::make_shared<VLTestSignal>();
    VLHTTPTestServer::Response held = VLHTTPTestServer::Response::text(loaderTestPNG(2, 2));
    // The server keeps this reply back until hold is raised.
    held.hold = hold;
    server.route("/held.png", held);
    // Atomic because any call would come from another thread.
    std::atomic<bool> called{false};
    std::shared_ptr<VLRunLoop> requester = VLRunLoop::create(VLRunLoopThread::create("requester"));
    std::shared_ptr<VLRunLoopThread> thread = requester->thread();
    // The request is made from a run loop on its own thread, so its completion is due there.
    requester->performBlockSync([&] {
        loader->loadTextureFromPath(server.url("/held.png"),
                                    [&](std::shared_ptr<VLGLTexture>) { called = true; });
    });
    // Dropping the run loop ends its thread. The test waits up to 20 seconds for that before
    // letting the reply through.
    requester.reset();
    ASSERT_TRUE(thread->waitUntilFinished(std::chrono::seconds(20)));
    hold->raise();
    // An empty synchronous block waits for the work already queued on the loader's queue.
    loader->underlyingQueue()->sync([] {});
    EXPECT_FALSE(called);
}

TEST_F(VLGLTextureLoaderTest, GarbageCollectionReleasesOnlyStoragesUnboundForOverThreeSeconds) {
    // The shared clock starts at 100 s, counted in nanoseconds, and moves only when advanced.
    auto clock = std::make_shared<VLManualClock>(uint64_t(100) * 1000000000);
    VLClock::setShared(clock);
    std::shared_ptr<VLGLTexture> old = load("images/a.png");
    std::shared_ptr<VLGLTexture> recent = load("images/b.png");
    ASSERT_TRUE(old && recent);
    onJSThread([&] {
        VLEGLContext::setCurrentContext(glContext);
        // old is bound at 100 s and recent at 102 s. At collection, 103.5 s, old was last bound
        // 3.5 s ago and recent 1.5 s ago.
        old->bindToTarget(GL_TEXTURE_2D);
        clock->advance(2.0);
        recent->bindToTarget(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        clock->advance(1.5);
    });
    // The collection is asked for this runtime, and the storages are checked on the JavaScript
    // thread afterwards.
    VLNotificationCenter::defaultCenter().post(VLRuntimeNeedsGarbageCollectionNotification,
                                               runtime.get().get());
    onJSThread([&] {
        EXPECT_EQ(old->textureStorage(), nullptr);
        EXPECT_NE(recent->textureStorage(), nullptr);
    });
    // The manual clock is removed from shared use before the test ends.
    VLClock::setShared(nullptr);
}

} // namespace
