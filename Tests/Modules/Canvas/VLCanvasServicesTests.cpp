/*
 * Checks the per-runtime canvas services reached through a binding context. Each getter must
 * return the same shared object until its reset call, and the texture loader's GL context must
 * share the runtime's sharegroup. The services must be freed along with the runtime, and a context
 * with no runtime must yield null everywhere. A warning logged on the loader's queue must reach
 * the engine's console handler on the run loop thread. Getters are called inside the fixture's
 * onJSThread or the run loop's performBlockSync.
 */
#include "Modules/Canvas/VLCanvasServices.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Modules/Canvas/GL/VLGLTextureLoader.h"
#include "Modules/Canvas/Text/VLFontCache.h"
#include "Modules/Canvas/Text/VLFontFaceRegistry.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLTestSignal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

using VLCanvasServicesTest = VLCanvasRuntimeTest;

// The first calls make each service, and the repeated calls must return the identical pointers.
// After a reset, the sharegroup, loader and font cache are made anew on the next call. The font
// face registry is given no reset and keeps its object.
TEST_F(VLCanvasServicesTest, EachServiceIsMadeOncePerRuntimeUntilItIsReset) {
    std::shared_ptr<VLEGLSharegroup> sharegroup;
    std::shared_ptr<VLGLTextureLoader> loader;
    onJSThread([&] {
        sharegroup = VLCanvasServices::glSharegroup(bindingContext());
        loader = VLCanvasServices::textureLoader(bindingContext());
        std::shared_ptr<VLFontCache> fonts = VLCanvasServices::fontCache(bindingContext());
        std::shared_ptr<VLFontFaceRegistry> faces = VLCanvasServices::fontFaceRegistry(bindingContext());
        EXPECT_EQ(VLCanvasServices::glSharegroup(bindingContext()), sharegroup);
        EXPECT_EQ(VLCanvasServices::textureLoader(bindingContext()), loader);
        EXPECT_EQ(VLCanvasServices::fontCache(bindingContext()), fonts);
        EXPECT_EQ(VLCanvasServices::fontFaceRegistry(bindingContext()), faces);
        // The loader's context shares the runtime's objects.
        EXPECT_EQ(loader->glContext()->sharegroup(), sharegroup);
        EXPECT_EQ(loader->glContext()->api(), 2);
        // The loader's queue carries a fixed label, compared verbatim.
        EXPECT_EQ(loader->underlyingQueue()->label(), "app.velto.canvas.gles.texture-loader");

        VLCanvasServices::resetGLSharegroup(bindingContext());
        VLCanvasServices::resetTextureLoader(bindingContext());
        VLCanvasServices::resetFontCache(bindingContext());
        EXPECT_NE(VLCanvasServices::glSharegroup(bindingContext()), sharegroup);
        EXPECT_NE(VLCanvasServices::textureLoader(bindingContext()), loader);
        EXPECT_NE(VLCanvasServices::fontCache(bindingContext()), fonts);
        EXPECT_EQ(VLCanvasServices::fontFaceRegistry(bindingContext()), faces);
    });
}

// Only weak pointers are kept outside the inner block, so the runtime is left as the owner. The
// loader must still be alive while VLTestRuntime exists, and both must expire once it is
// destroyed.
TEST(VLCanvasServices, TheyAreFreedWithTheRuntime) {
    std::weak_ptr<VLEGLSharegroup> sharegroup;
    std::weak_ptr<VLGLTextureLoader> loader;
    {
        VLTestRuntime runtime;
        runtime->engine()->runLoop()->performBlockSync([&] {
            // The scope name selects the binding context belonging to this runtime, and the
            // services are looked up through it.
            std::shared_ptr<VLJSBindingContext> bindingContext =
                runtime->engine()->bindingContextForScope("VeltoRuntime");
            loader = VLCanvasServices::textureLoader(bindingContext);
            sharegroup = VLCanvasServices::glSharegroup(bindingContext);
        });
        EXPECT_FALSE(loader.expired());
    }
    EXPECT_TRUE(loader.expired());
    EXPECT_TRUE(sharegroup.expired());
}

// A default-made binding context belongs to no runtime, so every getter answers null and the reset
// returns without effect. A null binding context also yields null.
TEST(VLCanvasServices, ABindingContextWithoutARuntimeGetsNone) {
    auto bindingContext = std::make_shared<VLJSBindingContext>();
    EXPECT_EQ(VLCanvasServices::runtime(bindingContext), nullptr);
    EXPECT_EQ(VLCanvasServices::renderingLoop(bindingContext), nullptr);
    EXPECT_EQ(VLCanvasServices::glSharegroup(bindingContext), nullptr);
    EXPECT_EQ(VLCanvasServices::textureLoader(bindingContext), nullptr);
    VLCanvasServices::resetGLSharegroup(bindingContext);
    EXPECT_EQ(VLCanvasServices::glSharegroup(nullptr), nullptr);
}

// The mutex guards lines because the handler runs on the run loop while the test thread reads them
// later. The handler also checks that it is called on the run loop.
TEST_F(VLCanvasServicesTest, AWarningOnTheLoadersQueueReachesTheWidgetsConsoleOnItsThread) {
    std::mutex lock;
    std::vector<std::string> lines;
    runtime->engine()->setConsoleHandler([&](const std::string& level, const std::string& text) {
        std::lock_guard guard(lock);
        EXPECT_TRUE(runtime->engine()->runLoop()->isCurrent());
        lines.push_back(level + ": " + text);
    });
    std::shared_ptr<VLGLTextureLoader> loader;
    onJSThread([&] { loader = VLCanvasServices::textureLoader(bindingContext()); });
    // sync makes the warning on the loader's own queue, inside that loader's GL context scope, so
    // the line has to cross to the run loop to reach the handler.
    loader->underlyingQueue()->sync([&] {
        EXPECT_TRUE(VLGLEnterContextWithBlockScope(
            loader->glContext(), [] { VLEGLContext::vllog_warn("texture %@ failed", "a.png"); }));
    });
    // The empty block runs on the JS thread after what was queued before it, so lines is complete
    // when it is read.
    onJSThread([] {}); // behind the posted line
    std::lock_guard guard(lock);
    // The expected line is the level, then a bracketed date and time, then the message with %@
    // replaced by the string argument.
    EXPECT_THAT(lines,
                ElementsAre(MatchesRegex("warn: \\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\] "
                                         "texture a.png failed")));
}

} // namespace
