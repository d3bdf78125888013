/*
 * Checks how native Probe instances pair with their script objects. It covers how an object is
 * made for an instance and found again from either side, and how dropped objects are retired after
 * a collection or all together when the context ends. It also covers how the per-thread lookup
 * cache refuses entries older than a finalization, and how blocks reach the binding context's
 * thread. Each test starts from zeroed Probe counters. Code inside run() executes on the binding
 * context's thread, as the check of VLRunLoopThread::current() shows.
 */
#include "Core/Engine/Binding/VLJSBindingBase.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/Binding/VLJSBindingObjectCache.h"
#include "Core/Engine/Binding/VLJSClassLoader.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Tests/Core/Engine/Binding/VLJSBindingTestFixture.h"
#include "Tests/Core/Engine/Binding/VLJSTestBindings.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class VLJSBindingBaseTest : public VLJSBindingFixture {
protected:
    void SetUp() override {
        VLProbeCounters::reset();
        VLJSBindingFixture::SetUp();
        // The class list is set between the fixture's SetUp and bind(), so binding exposes Probe
        // to scripts as VeltoTest.Probe.
        bindingContext->classes = {{"Probe", &VLJSClassLoader::loadNativeClass<VLProbeJSBinding>()}};
        bind();
    }
};

} // namespace

TEST_F(VLJSBindingBaseTest, DroppedObjectsAreRetiredOnceOnTheirThreadAndFreed) {
    evaluate("(function () { for (let i = 0; i < 10000; i++) new VeltoTest.Probe().echo(); })()");
    // Each reached its binding context already while it read its arguments.
    EXPECT_EQ(10000, VLProbeCounters::constructedInContext);
    // The counters are read only after a forced collection. All 10000 must then be gone, and
    // retired equal to retiredOnThread means each was retired on its own thread.
    collectGarbage();
    EXPECT_EQ(0, VLProbeCounters::alive);
    EXPECT_EQ(10000, VLProbeCounters::retired);
    EXPECT_EQ(10000, VLProbeCounters::retiredOnThread);
}

TEST_F(VLJSBindingBaseTest, ObjectsAliveWhenTheContextEndsAreRetiredWithoutIt) {
    evaluate("var kept = []; for (let i = 0; i < 100; i++) kept.push(new VeltoTest.Probe());");
    EXPECT_EQ(100, VLProbeCounters::alive);
    // The global array keeps all 100 alive through the evaluation, so ending the context must
    // retire them without any collection.
    endContext();
    EXPECT_EQ(0, VLProbeCounters::alive);
    EXPECT_EQ(100, VLProbeCounters::retired);
}

TEST_F(VLJSBindingBaseTest, NativeCodeReachesInstancesObjectsAndContexts) {
    run([&] {
        auto instance = std::make_shared<VLProbeJSBinding>();
        // An instance has no script object until createJSObjectWithContext makes one. A second
        // call hands back that same object instead of a new one.
        EXPECT_EQ(nullptr, VLJSBindingGetJSObject(instance.get()));
        JSObjectRef object = VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, instance);
        EXPECT_EQ(object, VLJSBindingGetJSObject(instance.get()));
        EXPECT_EQ(object, VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, instance));
        EXPECT_EQ(instance.get(), VLJSBindingGetObject(ctx, object));
        EXPECT_EQ(instance.get(), VLJSValueGetPrivate(ctx, object));
        EXPECT_EQ(instance.get(), VLJSBindingGetObjectOfClass<VLProbeJSBinding>(ctx, object));
        EXPECT_EQ(nullptr, VLJSBindingGetObjectOfClass<VLOtherJSBinding>(ctx, object));
        EXPECT_EQ(bindingContext, VLJSBindingGetContext(instance.get()));
        EXPECT_TRUE(JSValueIsObjectOfClass(ctx, object, VLJSBindingObjectClass()));

        JSObjectRef plain = JSObjectMake(ctx, nullptr, nullptr);
        // A plain object, a number, null and an empty JSValueRef all give nullptr instead of an
        // instance.
        for (JSValueRef value :
             {JSValueRef(plain), JSValueMakeNumber(ctx, 1), JSValueMakeNull(ctx), JSValueRef()})
            EXPECT_EQ(nullptr, VLJSBindingGetObject(ctx, value));
        EXPECT_FALSE(JSValueIsObjectOfClass(ctx, plain, VLJSBindingObjectClass()));
        EXPECT_EQ(nullptr, VLJSBindingGetContext(nullptr));
        EXPECT_EQ(nullptr, VLJSBindingGetJSObject(nullptr));
    });
}

// Lookups are remembered per thread; a collected object's address may go to any other object, so no
// remembered lookup stands once a binding object was finalized, nor one that began before.
TEST_F(VLJSBindingBaseTest, RememberedLookupsEndWhenABindingObjectIsFinalized) {
    auto kept = std::make_shared<VLProbeJSBinding>();
    JSObjectRef keptObject = nullptr;
    uint64_t stampBefore = 0;
    run([&] {
        keptObject = VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, kept);
        // Protecting keptObject keeps it through the collection below, so only the dropped Probes
        // are finalized.
        JSValueProtect(ctx, keptObject);
        EXPECT_EQ(kept.get(), VLJSBindingGetObject(ctx, keptObject));
        EXPECT_EQ(kept.get(), VLJSBindingObjectCache::find(keptObject));
        stampBefore = VLJSBindingObjectCache::stamp();
    });
    evaluate("(function () { for (let i = 0; i < 100; i++) new VeltoTest.Probe(); })()");
    collectGarbage();
    ASSERT_GT(VLProbeCounters::retired, 0);
    run([&] {
        EXPECT_EQ(nullptr, VLJSBindingObjectCache::find(keptObject));
        // An entry stamped before the finalization is refused, so a lookup from before it can't be
        // put back.
        VLJSBindingObjectCache::remember(keptObject, kept.get(), stampBefore);
        EXPECT_EQ(nullptr, VLJSBindingObjectCache::find(keptObject));
        // Found the slow way, and remembered again.
        EXPECT_EQ(kept.get(), VLJSBindingGetObject(ctx, keptObject));
        EXPECT_EQ(kept.get(), VLJSBindingObjectCache::find(keptObject));
        // Unprotected again so the object can go when the context ends.
        JSValueUnprotect(ctx, keptObject);
    });
}

TEST_F(VLJSBindingBaseTest, BindingsOutlivingTheirContextAnswerUndefined) {
    evaluate("var p = new VeltoTest.Probe();");
    run([&] {
        bindingContext->unbindJSContext();
        bindingContext.reset();
    });
    // Once the context is gone the probe's size reads undefined, while echo still answers, with 0
    // for its zero arguments.
    EXPECT_EQ("undefined probe:0", evaluate("p.size + ' ' + p.echo()"));
}

TEST_F(VLJSBindingBaseTest, BlocksRunOnTheBindingContextsThread) {
    std::vector<int> order;
    run([&] {
        // Called on the context's own thread, the block runs before the call returns, so 1 comes
        // before 2.
        VLJSBindingPerformBlockOnThread(bindingContext, [&] { order.push_back(1); });
        order.push_back(2);
        EXPECT_EQ(VLRunLoopThread::current(), VLJSBindingGetThread(bindingContext));
    });
    std::thread other([&] { VLJSBindingPerformBlockOnThread(bindingContext, [&] { order.push_back(3); }); });
    other.join();
    // The empty run gives the thread a turn after the other thread sent its block, so 3 is
    // expected to be in place when order is read.
    run([] {});
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    // With a null context there is no thread, and the block must not run at all.
    VLJSBindingPerformBlockOnThread(nullptr, [] { FAIL() << "no context, no thread"; });
}
