/*
 * Tests the EGL context wrapper. The checks cover contexts of APIs 2 and 3 in a shared sharegroup,
 * the per-thread record of the current context, and the scoped entries that switch into a context
 * and restore the previous one. They also cover how the first reset kind found is latched and how
 * entries act when the context is current on another thread. VLGLCallCounter counts calls to named
 * EGL functions, proving when eglMakeCurrent, eglInitialize or eglTerminate is or isn't called.
 * The fixtures and threads rely on the VLGLTest helpers and on signals that order work across
 * threads.
 */
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLEGLDisplay.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Tests/Support/VLGLCallCounter.h"
#include "Tests/Support/VLGLContextOnOtherThread.h"
#include "Tests/Support/VLGLTest.h"
#include "Tests/Support/VLRecordingGLLogger.h"
#include "Tests/Support/VLTestSignal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using EnterFunction = std::function<bool(const std::shared_ptr<VLEGLContext>&, const std::function<void()>&)>;

// An entry that answers nothing, made to answer whether it ran the block.
EnterFunction runsBlock(void (*enter)(const std::shared_ptr<VLEGLContext>&, const std::function<void()>&)) {
    // The flag is set inside the wrapped block, so an entry that skips the block reads as false.
    return [enter](const std::shared_ptr<VLEGLContext>& context, const std::function<void()>& block) {
        bool ran = false;
        enter(context, [&] {
            ran = true;
            block();
        });
        return ran;
    };
}

// Each scoped entry, answering whether it ran the block.
const std::vector<std::pair<const char*, EnterFunction>>& scopedEntries() {
    // Built once. The first two entries already answer a bool; the other two are wrapped by
    // runsBlock.
    static const std::vector<std::pair<const char*, EnterFunction>> entries = {
        {"VLGLTryEnterContextWithBlockScope", VLGLTryEnterContextWithBlockScope},
        {"VLGLEnterContextWithBlockScope", VLGLEnterContextWithBlockScope},
        {"VLGLEnterContextOfObjectsWithBlockScope", runsBlock(VLGLEnterContextOfObjectsWithBlockScope)},
        {"VLEGLEnterContextWithBlockScope", runsBlock(VLEGLEnterContextWithBlockScope)},
    };
    return entries;
}

using VLEGLContextTests = VLGLTest;

TEST_F(VLEGLContextTests, ContextsOfBothAPIsAreValidAndNotCurrentWhenMade) {
    EXPECT_TRUE(VLEGLIsSupported());
    for (int api : {2, 3}) {
        SCOPED_TRACE(api);
        std::shared_ptr<VLEGLContext> context = sharedContext(api);
        EXPECT_TRUE(context->isValid());
        EXPECT_EQ(context->api(), api);
        EXPECT_TRUE(context->clientArraysEnabled());
        EXPECT_EQ(context->reset(), VLEGLContext::ResetNone);
        EXPECT_EQ(VLEGLContext::currentContext(), nullptr);
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    }
    // Both shared contexts come from one sharegroup.
    EXPECT_EQ(sharedContext(2)->sharegroup(), sharedContext(3)->sharegroup());
    // Passing false as the third argument makes a context without client arrays.
    EXPECT_FALSE(VLEGLContext::create(3, nullptr, false)->clientArraysEnabled());
}

TEST_F(VLEGLContextTests, TheCurrentContextIsRecordedPerThread) {
    std::shared_ptr<VLEGLContext> context = makeCurrentSharedContext(3);
    EXPECT_EQ(VLEGLContext::currentContext(), context);
    EXPECT_EQ(eglGetCurrentContext(), context->eglContext());
    {
        // Already current without surfaces: only recorded.
        VLGLCallCounter<eglMakeCurrent> makeCurrent;
        // The per-thread record matches EGL's binding, so nothing is asked of EGL.
        EXPECT_TRUE(VLEGLContext::setCurrentContext(context));
        EXPECT_EQ(makeCurrent.calls(), 0);
    }
    // A new thread sees no current context, because the record is kept per thread.
    std::thread([] { EXPECT_EQ(VLEGLContext::currentContext(), nullptr); }).join();

    EXPECT_TRUE(VLEGLContext::setCurrentContext(nullptr));
    EXPECT_EQ(VLEGLContext::currentContext(), nullptr);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    {
        // Nothing current: nothing to release.
        VLGLCallCounter<eglMakeCurrent> makeCurrent;
        EXPECT_TRUE(VLEGLContext::setCurrentContext(nullptr));
        EXPECT_EQ(makeCurrent.calls(), 0);
    }
}

TEST_F(VLEGLContextTests, AThreadThatEndsWithAContextCurrentLetsGoOfIt) {
    std::shared_ptr<VLEGLContext> context = sharedContext(3);
    // Left current on purpose, as a script thread that ends in the middle of its work would.
    std::thread([&] { ASSERT_TRUE(VLEGLContext::setCurrentContext(context)); }).join();
    // EGL refuses a context still bound to another thread, and would never free it.
    EXPECT_TRUE(VLEGLContext::setCurrentContext(context));
    EXPECT_TRUE(VLEGLContext::setCurrentContext(nullptr));
}

TEST_F(VLEGLContextTests, EveryScopedEntryRunsInTheContextAndRestoresThePreviousOne) {
    std::shared_ptr<VLEGLContext> inner = sharedContext(2);
    for (const auto& [name, enter] : scopedEntries()) {
        SCOPED_TRACE(name);
        // Each entry is tried with no previous context and with another context current, and the
        // previous one must be restored both times.
        for (std::shared_ptr<VLEGLContext> previous : {std::shared_ptr<VLEGLContext>(), sharedContext(3)}) {
            ASSERT_TRUE(VLEGLContext::setCurrentContext(previous));
            std::shared_ptr<VLEGLContext> inside;
            EXPECT_TRUE(enter(inner, [&] { inside = VLEGLContext::currentContext(); }));
            EXPECT_EQ(inside, inner);
            EXPECT_EQ(VLEGLContext::currentContext(), previous);
            EXPECT_EQ(eglGetCurrentContext(), previous ? previous->eglContext() : EGL_NO_CONTEXT);
        }
        // Entering the current context runs the block at once.
        ASSERT_TRUE(VLEGLContext::setCurrentContext(inner));
        VLGLCallCounter<eglMakeCurrent> makeCurrent;
        EXPECT_TRUE(enter(inner, [] {}));
        // No eglMakeCurrent call means the entry noticed the context was already current.
        EXPECT_EQ(makeCurrent.calls(), 0);
        EXPECT_EQ(VLEGLContext::currentContext(), inner);
    }
}

TEST_F(VLEGLContextTests, TheFirstResetKindFoundIsKeptForever) {
    struct Row {
        GLenum status;
        VLEGLContext::Reset kind;
    };
    const Row rows[] = {
        {GL_NO_ERROR, VLEGLContext::ResetNone},
        {GL_GUILTY_CONTEXT_RESET, VLEGLContext::ResetGuilty},
        {GL_INNOCENT_CONTEXT_RESET, VLEGLContext::ResetInnocent},
        {GL_UNKNOWN_CONTEXT_RESET, VLEGLContext::ResetUnknown},
        {0x1234, VLEGLContext::ResetUnknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        std::shared_ptr<VLEGLContext> context = VLEGLContext::create(3, sharedContext(3)->sharegroup());
        ASSERT_TRUE(VLEGLContext::setCurrentContext(context));
        // The faked status is what the next checkReset reads instead of the driver's.
        context->setResetStatusForTesting(row.status);
        EXPECT_EQ(context->checkReset(), row.kind);
        EXPECT_EQ(context->reset(), row.kind);
        // The next check asks GL itself, and llvmpipe never resets.
        context->setResetStatusForTesting(GL_GUILTY_CONTEXT_RESET == row.status ? GL_INNOCENT_CONTEXT_RESET
                                                                                : GL_GUILTY_CONTEXT_RESET);
        // Nothing was latched for a clean first check, so the second check reports the new fake
        // guilty status.
        if (row.kind == VLEGLContext::ResetNone) {
            EXPECT_EQ(context->checkReset(), VLEGLContext::ResetGuilty);
            continue;
        }
        EXPECT_EQ(context->checkReset(), row.kind);
        EXPECT_EQ(context->checkReset(), row.kind);
        EXPECT_EQ(context->reset(), row.kind);
    }
    // A real check: llvmpipe never resets.
    std::shared_ptr<VLEGLContext> context = makeCurrentSharedContext(2);
    EXPECT_EQ(context->checkReset(), VLEGLContext::ResetNone);
}

// A context current on another thread is never waited for.
class VLEGLContextOnOtherThreadTests : public VLGLTest {
protected:
    std::shared_ptr<VLRecordingGLLogger> logger = std::make_shared<VLRecordingGLLogger>();
    // Tests make this context current on another thread through VLGLContextOnOtherThread.
    std::shared_ptr<VLEGLContext> busy = sharedContext(3);
    std::shared_ptr<VLEGLSharegroup> sharegroup = busy->sharegroup();
    // Current on the test's thread, so that the group's logger hears the warnings.
    std::shared_ptr<VLEGLContext> own = makeCurrentSharedContext(2);

    // Every warning from the sharegroup is recorded by the test's logger; TearDown removes the
    // provider before the base teardown.
    void SetUp() override {
        sharegroup->vl_setLoggerProviderBlock([logger = logger] { return logger; });
    }
    void TearDown() override {
        sharegroup->vl_removeLoggerProvider();
        VLGLTest::TearDown();
    }
};

TEST_F(VLEGLContextOnOtherThreadTests, EntriesFailWithoutRunningTheBlock) {
    VLGLContextOnOtherThread other(busy);
    ASSERT_TRUE(other.isCurrent());
    // Binding fails because EGL won't make a context current on two threads.
    EXPECT_FALSE(VLEGLContext::setCurrentContext(busy));

    bool ran = false;
    EXPECT_FALSE(VLGLTryEnterContextWithBlockScope(busy, [&] { ran = true; }));
    VLEGLEnterContextWithBlockScope(busy, [&] { ran = true; });
    EXPECT_FALSE(ran);
    // These two entries fail silently, while VLGLEnterContextWithBlockScope below logs a warning.
    EXPECT_TRUE(logger->lines().empty());

    EXPECT_FALSE(VLGLEnterContextWithBlockScope(busy, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_THAT(logger->lines(), testing::ElementsAre(testing::Pair(
                                     "warn", "can't make a context current, it's in use on another thread")));
    // A failed entry leaves the test thread's own context current in both the record and EGL.
    EXPECT_EQ(VLEGLContext::currentContext(), own);
    EXPECT_EQ(eglGetCurrentContext(), own->eglContext());
}

TEST_F(VLEGLContextOnOtherThreadTests, ObjectsAreFreedInTheSharedContextOrNotAtAll) {
    VLGLContextOnOtherThread other(busy);
    std::shared_ptr<VLEGLContext> hidden = sharegroup->sharedContext();
    ASSERT_NE(hidden, nullptr);

    std::shared_ptr<VLEGLContext> inside;
    // With the context busy elsewhere, the block runs in the group's hidden shared context
    // instead.
    VLGLEnterContextOfObjectsWithBlockScope(busy, [&] { inside = VLEGLContext::currentContext(); });
    EXPECT_EQ(inside, hidden);
    EXPECT_TRUE(logger->lines().empty());

    // Once the hidden context is busy too, no context of the group is available, so the block is
    // skipped and one warning is logged.
    VLGLContextOnOtherThread otherHidden(hidden);
    ASSERT_TRUE(otherHidden.isCurrent());
    bool ran = false;
    VLGLEnterContextOfObjectsWithBlockScope(busy, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_THAT(
        logger->lines(),
        testing::ElementsAre(testing::Pair(
            "warn", "can't make a context of the sharegroup current, it's in use on another thread")));
    EXPECT_EQ(VLEGLContext::currentContext(), own);
}

TEST(VLEGLDisplayTests, TheLastContextEndsTheDisplayAndTheNextMakesANewOne) {
    VLGLCallCounter<eglInitialize> initialize;
    VLGLCallCounter<eglTerminate> terminate;
    {
        std::shared_ptr<VLEGLContext> first = VLEGLContext::create(2);
        std::shared_ptr<VLEGLContext> second = VLEGLContext::create(3, first->sharegroup());
        ASSERT_TRUE(second->isValid());
        EXPECT_EQ(initialize.calls(), 1);
        // The display stays up while the second context still holds the group.
        first.reset();
        EXPECT_EQ(terminate.calls(), 0);
        // The group's hidden context goes with the last context that holds the group.
    }
    // The scope's end frees the second context and the hidden one, which ends the display.
    EXPECT_EQ(terminate.calls(), 1);
    // The next context starts a fresh display, giving a second eglInitialize.
    std::shared_ptr<VLEGLContext> next = VLEGLContext::create(3);
    EXPECT_TRUE(next->isValid());
    EXPECT_EQ(initialize.calls(), 2);
    ASSERT_TRUE(VLEGLContext::setCurrentContext(next));
    EXPECT_TRUE(VLEGLContext::setCurrentContext(nullptr));
}

// A destroyed context stays bound to a thread until the thread lets go: its display must not end before,
// nor while the next context starts it again, or that thread's letting go frees into the new screen.
TEST(VLEGLDisplayTests, ADisplayEndsOnlyOnceNoThreadHasOneOfItsContextsBound) {
    // This context uses the default lane, so the thread can switch to a context of another
    // display.
    std::shared_ptr<VLEGLContext> engine = VLEGLContext::create(3);
    auto webGLContext = [] {
        // Each call makes a context in a new WebGL-lane sharegroup, without client arrays.
        return VLEGLContext::create(3, std::make_shared<VLEGLSharegroup>(VLEGLDisplayLane::WebGL), false);
    };
    VLGLCallCounter<eglTerminate> terminate;
    std::shared_ptr<VLEGLContext> destroyed = webGLContext();
    VLTestSignal bound;
    VLTestSignal leave;
    std::thread thread([&, context = destroyed]() mutable {
        EXPECT_TRUE(VLEGLContext::setCurrentContext(context));
        context.reset(); // the thread's record of it is weak
        bound.raise();
        EXPECT_TRUE(leave.wait());
        // Leaves it for a context of the other display, as a script thread drawing 2D next would.
        EXPECT_TRUE(VLEGLContext::setCurrentContext(engine));
        EXPECT_TRUE(VLEGLContext::setCurrentContext(nullptr));
    });
    ASSERT_TRUE(bound.wait());
    std::weak_ptr<VLEGLContext> watched = destroyed;
    destroyed.reset();
    // The last strong reference is gone, yet the display isn't ended while the thread still binds
    // the context.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(terminate.calls(), 0);
    // Starting the display again while the old context is still bound must not end it either.
    std::shared_ptr<VLEGLContext> next = webGLContext();
    EXPECT_TRUE(next->isValid());
    leave.raise();
    thread.join();
    // After the thread lets go, the display still serves the next context, so it isn't ended.
    EXPECT_EQ(terminate.calls(), 0);
    ASSERT_TRUE(VLEGLContext::setCurrentContext(next));
    EXPECT_TRUE(VLEGLContext::setCurrentContext(nullptr));
    next.reset();
    // Freeing the last context of the display ends it exactly once.
    EXPECT_EQ(terminate.calls(), 1);
}

} // namespace
