/*
 * Tests of canvas images as seen from widget scripts: how long the runtime's texture loader lives
 * with respect to live images, and how images behave when EGL cannot start. The fixture sets up a
 * shared context, a window server and a manual frame source before each test and clears the two
 * shared services after it.
 */
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Runtime/Rendering/VLFrameSourceFactory.h"
#include "Modules/Canvas/GL/VLGLTextureLoader.h"
#include "Modules/Canvas/Image/VLCanvasImageJSBinding.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/WindowServer/VLWindowServer.h"
#include "Tests/Support/VLGLTest.h"
#include "Tests/Support/VLManualFrameSourceFactory.h"
#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class VLCanvasImageTest : public VLGLTest {
protected:
    void SetUp() override {
        sharedContext(2);
        // Widgets look these services up as shared instances, so they are set before a widget is
        // made and cleared in TearDown.
        VLWindowServer::setShared(std::make_shared<VLWindowServer>());
        VLFrameSourceFactory::setShared(std::make_shared<VLManualFrameSourceFactory>());
    }
    void TearDown() override {
        VLFrameSourceFactory::setShared(nullptr);
        VLWindowServer::setShared(nullptr);
    }
};

} // namespace

TEST_F(VLCanvasImageTest, TheLastCollectedImageLetsTheRuntimesTextureLoaderGo) {
    // Images left alive by earlier tests count too, so counts are compared with this starting
    // value.
    const uint32_t before = VLCanvasImageJSBinding::liveCount();
    VLTestWidget widget(std::map<std::string, std::string>{
        {"index.js", "globalThis.kept = new Velto.CanvasImage();\nnew Velto.CanvasImage();\n"}});
    widget.settle();
    std::shared_ptr<VLJSBindingContext> bindingContext;
    // The binding context is taken from the kept image so the loader can be looked up outside the
    // script.
    widget.inspect("kept", [&](JSContextRef ctx, JSValueRef value) {
        if (auto* image = VLJSBindingGetObjectOfClass<VLCanvasImageJSBinding>(ctx, value))
            bindingContext = image->bindingContext();
    });
    ASSERT_NE(bindingContext, nullptr);
    widget.collectGarbage();
    // The image without references went; the kept one holds the loader.
    EXPECT_EQ(VLCanvasImageJSBinding::liveCount(), before + 1);
    std::shared_ptr<VLGLTextureLoader> loader;
    widget.perform([&] { loader = VLCanvasServices::textureLoader(bindingContext); });
    ASSERT_NE(loader, nullptr);
    widget.collectGarbage();
    // While an image is alive, garbage collection keeps the same loader.
    widget.perform([&] { EXPECT_EQ(VLCanvasServices::textureLoader(bindingContext), loader); });

    widget.evaluate("kept = null");
    widget.collectGarbage();
    EXPECT_EQ(VLCanvasImageJSBinding::liveCount(), before);
    // Only when no images at all remain can the loader be shown to go, seen as a different loader
    // on the next lookup.
    if (before == 0)
        widget.perform([&] { EXPECT_NE(VLCanvasServices::textureLoader(bindingContext), loader); });
}

// A failure to start EGL is final for the process: the case runs in a process of its own, where no GL
// context was made before. The canvas's attempt finds the GPU missing; images then say so and fail.
TEST(VLCanvasImageUnavailableTest, WithoutEGLImagesWarnAndFail) {
    // The threadsafe style runs the case in a freshly started process, so no EGL start, failed or
    // not, has happened before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Mesa finds no driver there.
            setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
            VLWindowServer::setShared(std::make_shared<VLWindowServer>());
            VLFrameSourceFactory::setShared(std::make_shared<VLManualFrameSourceFactory>());
            auto widget = std::make_unique<VLTestWidget>(std::map<std::string, std::string>{
                {"a.png", "unread"},
                {"index.js", "new Velto.Canvas().getContext('2d');\n"
                             "const i = new Velto.CanvasImage();\n"
                             "i.onload = () => console.log('load');\n"
                             "i.onerror = () => console.log('error', i.complete, i.width);\n"
                             "i.src = 'a.png';\n"
                             "console.log('assigned');\n"
                             "i.loadFromLocal('a.png');\n"}});
            widget->settle();
            const std::vector<std::string>& lines = widget->console();
            auto count = [&](const std::string& text) {
                // Counts console lines that contain the text anywhere.
                return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                    return line.find(text) != std::string::npos;
                });
            };
            const bool told =
                count("Can't load a.png: canvas is unavailable, this Mac's graphics don't support Metal") ==
                    2 &&
                count("log: error false 0") == 2 && count("log: assigned") == 1 && count("log: load") == 0;
            widget.reset();
            std::exit(told ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
