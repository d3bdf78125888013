/*
 * Tests VLRuntime's own state and behaviour: identity and defaults, suspension, rendering pause
 * and volume with the notifications they post on the main queue, key-value setting, drop tokens,
 * delayed garbage collection, parameter updates, package loading errors, termination and the
 * throttling of timers. The fixture builds runtimes over a VLTestPackage and keeps every runtime
 * it makes, so that TearDown can release them and wait for their JavaScript threads. makeRuntime
 * also injects VLProbeJSBindingContext, whose polyfill creates a second Utils object in probeUtils
 * and whose SystemProbe class stands in for the System binding; probeThrottle reads that Utils
 * object's timer throttle on the engine's thread. NoticeCounter observes the notifications a
 * runtime posts and counts any that arrive off the main queue.
 */
#include "Core/Runtime/VLRuntime.h"

#include "Core/Engine/Binding/VLEventedJSBindingBase.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/Binding/VLJSClassLoader.h"
#include "Core/Engine/CoreScope/VLUtilsJSBinding.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Engine/Support/VLScopeExit.h"
#include "Core/Runtime/VLBlobURLStore.h"
#include "Core/Runtime/VLBundle.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLWidgetWindowComponent.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Support/VLPrivateTMPDIR.h"
#include "Tests/Support/VLTestPackage.h"
#include "Tests/Support/VLTestSignal.h"
#include "Tests/Support/VLValuePrinter.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <thread>

using testing::Contains;
using testing::StartsWith;

namespace {

// Stands in for the System module's binding: an evented object scripts put at Velto.system.
class VLSystemProbeJSBinding final : public VLJSBinding<VLSystemProbeJSBinding, VLEventedJSBindingBase> {
public:
    // The only registered member is the onparameterschange handler; a parameter update reaches
    // scripts only through an instance that has one set.
    static void describe(VLJSClassBuilder<VLSystemProbeJSBinding>& b) {
        b.eventHandler("onparameterschange");
    }
};

// A second Utils object and a System stand-in in a scope of their own, which the test can reach.
class VLProbeJSBindingContext : public VLJSBindingContext {
public:
    // Scripts reach this scope's classes as VeltoProbe.Utils and VeltoProbe.SystemProbe.
    std::string scopeName() const override { return "VeltoProbe"; }
    // probeUtils is made when the context is injected, so its first throttle reflects the
    // runtime's state at that moment.
    std::optional<std::string> polyfillScript() const override {
        return "var probeUtils = new VeltoProbe.Utils();";
    }
    // Any other name gets no class.
    const VLJSClassInfo* bindingClassForName(std::string_view name) const override {
        if (name == "Utils")
            return &VLJSClassLoader::loadNativeClass<VLUtilsJSBinding>();
        if (name == "SystemProbe")
            return &VLJSClassLoader::loadNativeClass<VLSystemProbeJSBinding>();
        return nullptr;
    }
};

class VLRuntimeTest : public testing::Test {
protected:
    // Ends the runtimes and waits for their threads, so that none outlives the test.
    void TearDown() override {
        // The threads are gathered first because once the list is cleared the runtimes, and the
        // path to their threads, may be gone.
        std::vector<std::shared_ptr<VLRunLoopThread>> threads;
        for (const auto& runtime : runtimes)
            threads.push_back(runtime->engine()->runLoop()->thread());
        runtimes.clear();
        for (const auto& thread : threads)
            EXPECT_TRUE(thread->waitUntilFinished(std::chrono::seconds(20)));
    }

    std::shared_ptr<VLRuntime> makeBareRuntime() {
        // Without the probe scope; tests that need it either call makeRuntime or inject it later
        // themselves.
        std::shared_ptr<VLRuntime> runtime = VLRuntime::create(std::make_shared<VLBundle>(package.path()));
        runtimes.push_back(runtime);
        return runtime;
    }

    std::shared_ptr<VLRuntime> makeRuntime() {
        std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
        runtime->engine()->injectBindingContext(std::make_shared<VLProbeJSBindingContext>());
        return runtime;
    }

    static VLValue evaluate(const std::shared_ptr<VLRuntime>& runtime, std::string_view script) {
        // Runs synchronously and returns the result; errors name the source test.js.
        return runtime->engine()->evaluateScript(script, "test.js");
    }

    static void waitFor(const std::shared_ptr<VLRuntime>& runtime, std::string_view condition) {
        // Polls the script until it yields exactly true, so a number or a truthy string never
        // satisfies it.
        EXPECT_TRUE(VLWaitUntil([&] { return evaluate(runtime, condition) == VLValue(true); })) << condition;
    }

    // The throttle of the probe's timers, read on the JavaScript thread.
    static double probeThrottle(const std::shared_ptr<VLRuntime>& runtime) {
        double throttle = -1;
        const std::shared_ptr<VLJSEngine>& engine = runtime->engine();
        // The JavaScript context belongs to the engine's run loop, so it is read there; throttle
        // stays at -1 when probeUtils is not a Utils object.
        engine->runLoop()->performBlockSync([&] {
            JSGlobalContextRef ctx = engine->context()->globalContext();
            JSValueRef probe = VLGetJSObjectProperty(ctx, JSContextGetGlobalObject(ctx), "probeUtils");
            if (auto* utils = VLJSBindingGetObjectOfClass<VLUtilsJSBinding>(ctx, probe))
                throttle = utils->timerThrottleInterval();
        });
        return throttle;
    }

    // The answer of a parameters update, which arrives on the main queue.
    static std::optional<bool> updateParameters(const std::shared_ptr<VLRuntime>& runtime,
                                                const VLValue& parameters) {
        std::optional<bool> answer;
        // The callback must run on the main queue, so nothing can set answer before this function
        // pumps that queue.
        runtime->updateParameters(parameters, [&](bool updated) {
            EXPECT_TRUE(VLMainQueue::isCurrent());
            answer = updated;
        });
        EXPECT_FALSE(answer) << "answered before the main queue ran";
        VLMainQueue::runUntil([&] { return answer.has_value(); });
        return answer;
    }

    // What loading the package reports.
    static VLErrorRef loadPackage(const std::shared_ptr<VLRuntime>& runtime) {
        VLErrorRef result;
        VLTestSignal loaded;
        // The callback may come from another thread, so completion is signalled and waited on; the
        // empty-index test shows it can also come before loadPackage returns.
        runtime->loadPackage([&](const VLErrorRef& error) {
            result = error;
            loaded.raise();
        });
        EXPECT_TRUE(loaded.wait());
        return result;
    }

    VLTestPackage package;
    std::vector<std::shared_ptr<VLRuntime>> runtimes;
};

// Counts the notifications of one name posted for the runtime, and on which thread they came.
class NoticeCounter {
public:
    // The observer only receives notifications posted with this runtime as the object, and it
    // lives exactly as long as the counter.
    NoticeCounter(const char* name, const std::shared_ptr<VLRuntime>& runtime)
        : _observer(
              VLNotificationCenter::defaultCenter().addObserver(name, runtime.get(), [this](const auto&) {
                  ++_count;
                  // Every test expects this to stay 0.
                  _offMainThread += !VLMainQueue::isCurrent();
              })) {}

    int count() const { return _count.load(); }
    int offMainThread() const { return _offMainThread.load(); }

private:
    std::atomic<int> _count{0};
    std::atomic<int> _offMainThread{0};
    // Declared after the two counters, so it is built after them and destroyed before them, and
    // the lambda never touches a counter that is not alive.
    std::shared_ptr<VLNotificationCenter::Observer> _observer;
};

} // namespace

TEST_F(VLRuntimeTest, ANewRuntimeHasItsIdentityDefaultsAndAPIVersion) {
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    const std::string identity = runtime->identity(); // a copy each time: one string for both ends
    // 36 characters with no lowercase letter, the shape of an uppercase UUID string.
    EXPECT_EQ(36u, identity.size());
    EXPECT_TRUE(std::none_of(identity.begin(), identity.end(), ::islower));
    EXPECT_NE(runtime->identity(), makeBareRuntime()->identity());
    EXPECT_EQ(1.0f, runtime->volume());
    EXPECT_TRUE(runtime->nudgesWidgetResizeHint());
    EXPECT_TRUE(runtime->hostArea().isNull());
    EXPECT_EQ(60u, runtime->preferredFramesPerSecond());
    EXPECT_EQ(package.path(), runtime->bundlePath());
    EXPECT_EQ(VLValue("9 true true"),
              evaluate(runtime, "Velto.apiVersion + ' ' + Object.keys(Velto).includes('apiVersion') + ' ' + "
                                "(typeof VeltoRuntime === 'object')"));
}

TEST_F(VLRuntimeTest, SuspensionPostsOnTheMainThreadOnlyOnChangesWhileAlive) {
    std::shared_ptr<VLRuntime> runtime = makeRuntime();
    NoticeCounter notices(VLRuntimeSuspendedDidChangeNotification, runtime);

    // While running, a reason is only stored: 3, then 4 set by key.
    runtime->setSuspensionReason(3);
    EXPECT_EQ(0, notices.count()) << "a reason alone, while running, is only stored";
    EXPECT_TRUE(runtime->setValueForKey("suspensionReason", VLValue(4.0)));
    EXPECT_EQ(4, runtime->suspensionReason());

    // Set from another thread, the change takes effect at once but its notice waits for the main
    // queue.
    std::thread([&] { runtime->setSuspended(true); }).join();
    EXPECT_EQ(0, notices.count()) << "not posted off the main thread";
    VLMainQueue::runUntil([&] { return notices.count() == 1; });
    EXPECT_TRUE(runtime->isSuspended());
    EXPECT_TRUE(runtime->isPlaybackPaused());

    // Repeating the same state or the same reason posts nothing; a new reason while suspended
    // posts, and so does resuming, giving 3.
    runtime->setSuspended(true);
    EXPECT_EQ(1, notices.count()) << "unchanged";
    runtime->setSuspensionReason(4);
    EXPECT_EQ(1, notices.count()) << "the same reason";
    EXPECT_TRUE(runtime->setValueForKey("suspensionReason", VLValue(int64_t(5))));
    EXPECT_EQ(2, notices.count()) << "a new reason while suspended";
    runtime->setSuspended(false);
    EXPECT_EQ(3, notices.count());
    EXPECT_FALSE(runtime->isPlaybackPaused());

    // After termination both setters are ignored: no notice, and isSuspended reads false.
    runtime->terminate();
    runtime->setSuspended(true);
    runtime->setSuspensionReason(9);
    EXPECT_EQ(3, notices.count());
    EXPECT_FALSE(runtime->isSuspended());
    EXPECT_EQ(0, notices.offMainThread());
}

TEST_F(VLRuntimeTest, RenderingPausesPausePlaybackWithoutANotice) {
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    NoticeCounter notices(VLRuntimeSuspendedDidChangeNotification, runtime);
    // Pausing rendering pauses playback but posts no suspension notice.
    EXPECT_TRUE(runtime->setValueForKey("renderingPaused", VLValue(true)));
    EXPECT_TRUE(runtime->isRenderingPaused());
    EXPECT_TRUE(runtime->isPlaybackPaused());
    runtime->setSuspended(true);
    // The number 0 is taken as false, but playback stays paused while the runtime is suspended.
    EXPECT_TRUE(runtime->setValueForKey("renderingPaused", VLValue(0)));
    EXPECT_TRUE(runtime->isPlaybackPaused()) << "still suspended";
    runtime->setSuspended(false);
    EXPECT_FALSE(runtime->isPlaybackPaused());
    // The two notices are those of suspending and resuming.
    EXPECT_EQ(2, notices.count());

    runtime->terminate();
    // Ignored after termination.
    runtime->setRenderingPaused(true);
    EXPECT_FALSE(runtime->isRenderingPaused());
}

TEST_F(VLRuntimeTest, KeyValueSettingTakesOnlyItsKeysAndTypes) {
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    const struct {
        const char* key;
        VLValue value;
    } refused[] = {
        {"suspensionReason", VLValue("7")},  {"suspensionReason", VLValue(NAN)},
        {"suspensionReason", VLValue(1e19)}, {"suspensionReason", VLValue()},
        {"renderingPaused", VLValue("yes")}, {"renderingPaused", VLValue::null()},
        {"suspended", VLValue(true)},        {"volume", VLValue(0.5)},
    };
    for (const auto& [key, value] : refused)
        EXPECT_FALSE(runtime->setValueForKey(key, value)) << key << " " << value.description();
    EXPECT_EQ(0, runtime->suspensionReason());
    EXPECT_FALSE(runtime->isRenderingPaused());
    EXPECT_FALSE(runtime->isSuspended());
    EXPECT_EQ(1.0f, runtime->volume());
    // A fractional reason is truncated toward zero: -2.9 is stored as -2.
    EXPECT_TRUE(runtime->setValueForKey("suspensionReason", VLValue(-2.9)));
    EXPECT_EQ(-2, runtime->suspensionReason());
}

TEST_F(VLRuntimeTest, VolumeIsClampedAndEachChangePostedOnceOnTheMainThread) {
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    NoticeCounter notices(VLRuntimeVolumeDidChangeNotification, runtime);
    const struct {
        float set;
        float stored;
        int notices;
    } steps[] = {{1.7f, 1.0f, 0}, {-0.2f, 0.0f, 1}, {NAN, 1.0f, 2}, {0.5f, 0.5f, 3}, {0.5f, 0.5f, 3}};
    for (const auto& step : steps) {
        runtime->setVolume(step.set);
        EXPECT_EQ(step.stored, runtime->volume()) << step.set;
        EXPECT_EQ(step.notices, notices.count()) << step.set;
    }

    // Muting by the user zeroes the output volume at once, while its notice arrives later on the
    // main queue (4).
    std::thread([&] { runtime->setMutedByUser(true); }).join();
    EXPECT_EQ(0.0f, runtime->outputVolume());
    VLMainQueue::runUntil([&] { return notices.count() == 4; });
    // Muted (5), unmuted by the user (6) while still muted, so the output stays 0, then unmuted
    // (7), bringing back 0.5: each muting change posts, even when the output volume does not
    // change.
    runtime->setMuted(true);
    runtime->setMutedByUser(false);
    EXPECT_EQ(0.0f, runtime->outputVolume());
    runtime->setMuted(false);
    EXPECT_EQ(0.5f, runtime->outputVolume());
    EXPECT_EQ(7, notices.count());

    runtime->terminate();
    // Unlike suspension, setting the volume still applies and posts after termination (8).
    runtime->setVolume(0.25f);
    EXPECT_EQ(0.25f, runtime->volume()) << "volume still works after termination";
    EXPECT_EQ(8, notices.count());
    EXPECT_EQ(0, notices.offMainThread());
}

TEST_F(VLRuntimeTest, DropTokensBeyond256ForgetTheOldest) {
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    std::vector<VLURL> urls;
    for (int i = 0; i < 300; ++i)
        urls.emplace_back("file:///drop/" + std::to_string(i));
    // 300 registrations into a store of 256: the oldest 300 − 256 = 44 tokens no longer resolve.
    const std::vector<std::string> tokens = runtime->registerDroppedFileURLs(urls);
    ASSERT_EQ(300u, tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::optional<VLURL> url = runtime->fileURLForDropToken(tokens[i]);
        if (i < 44)
            EXPECT_FALSE(url) << i;
        else
            EXPECT_EQ(urls[i].absoluteString(), url ? url->absoluteString() : "") << i;
    }

    runtime->forgetDropToken(tokens[299]);
    // Forgetting an unknown token is silently ignored.
    runtime->forgetDropToken("not a token");
    EXPECT_FALSE(runtime->fileURLForDropToken(tokens[299]));
    // The forgotten token left the order too: 256 more still push out exactly the 255 that remained.
    const std::vector<std::string> more = runtime->registerDroppedFileURLs(std::vector<VLURL>(256, urls[0]));
    EXPECT_FALSE(runtime->fileURLForDropToken(tokens[298]));
    // One of 256 registrations of the same URL still resolves.
    EXPECT_TRUE(runtime->fileURLForDropToken(more.front()));
}

TEST_F(VLRuntimeTest, GarbageCollectionRequestsMadeWhileOneIsPendingJoinIt) {
    auto scheduler = std::make_shared<VLManualDelayScheduler>();
    // Manual delays stand in for real ones for this test; the scope exit restores the shared
    // scheduler on every path out.
    VLDelayScheduler::setShared(scheduler);
    VLScopeExit restoreScheduler([] { VLDelayScheduler::setShared(nullptr); });
    std::shared_ptr<VLRuntime> runtime = makeRuntime();
    const auto collections = [&] {
        // The empty block waits for work already queued on the JavaScript thread before the count
        // is read.
        runtime->engine()->runLoop()->performBlockSync([] {});
        return runtime->garbageCollectionCount();
    };

    // The first request starts a one-second delay; the second, 0.5 s later, joins it, so the
    // collection comes at 1.0 s, not at 1.5 s.
    runtime->setNeedsGarbageCollection();
    scheduler->advance(0.5);
    runtime->setNeedsGarbageCollection();
    EXPECT_EQ(0u, collections());
    scheduler->advance(0.5);
    EXPECT_EQ(1u, collections()) << "a second after the first request";
    scheduler->advance(5);
    EXPECT_EQ(1u, collections()) << "the second request joined the first";

    runtime->setNeedsGarbageCollection();
    EXPECT_EQ(scheduler->pendingDelays(), std::vector<double>{1.0})
        << "a request after the collection asks again";
    runtime->terminate();
    // Advancing past the pending delay after termination runs no collection, and later requests
    // schedule nothing.
    scheduler->advance(1);
    EXPECT_EQ(1u, collections()) << "none once terminated";
    runtime->setNeedsGarbageCollection();
    EXPECT_EQ(0u, scheduler->pendingCount());
}

TEST_F(VLRuntimeTest, ParameterUpdatesReachAListeningSystemBinding) {
    std::shared_ptr<VLRuntime> runtime = makeRuntime();
    evaluate(runtime, R"(
        Velto.launchOptions = Object.freeze({ parameters: Object.freeze({ a: 1, b: 2, d: 5 }), size: 'large' });
        var before = Velto.launchOptions;
        var events = [];
        Velto.system = new VeltoProbe.SystemProbe();
        Velto.system.onparameterschange = (update) => events.push(update);
    )");

    // Parameters equal to the current ones answer yes, but no event fires and launchOptions keeps
    // its identity.
    EXPECT_EQ(std::optional<bool>(true),
              updateParameters(runtime, VLDictionary{{"a", 1}, {"b", 2}, {"d", 5}}));
    EXPECT_EQ(VLValue(true), evaluate(runtime, "events.length === 0 && Velto.launchOptions === before"));

    // Compared with {a:1, b:2, d:5}: a was removed, b changed and c was added, while d is the
    // same, so changed is a,b,c.
    EXPECT_EQ(std::optional<bool>(true),
              updateParameters(runtime, VLDictionary{{"d", 5}, {"c", 4}, {"b", 3}}));
    EXPECT_EQ(VLValue("a,b,c"), evaluate(runtime, "events.length === 1 && events[0].changed.join()"));
    EXPECT_EQ(VLValue(true), evaluate(runtime, R"(
        var options = Velto.launchOptions;
        options !== before && options.size === 'large' && options.parameters === events[0].parameters &&
            options.parameters.c === 4 && Object.isFrozen(options) && Object.isFrozen(options.parameters) &&
            Object.getOwnPropertyDescriptor(Velto, 'launchOptions').enumerable)"));

    // Keys named "__proto__" stay own keys, among the options kept and the new parameters.
    evaluate(runtime,
             R"(Velto.launchOptions = Object.freeze(JSON.parse('{"__proto__": 7, "parameters": {}}'));)");
    EXPECT_EQ(std::optional<bool>(true),
              updateParameters(runtime, VLDictionary{{"__proto__", VLDictionary{}}}));
    // The new parameter __proto__ is listed as changed, both own keys of the options survive with
    // 7 kept, and the new parameters hold __proto__ as an own key while their prototype is still
    // Object.prototype.
    EXPECT_EQ(VLValue("__proto__ __proto__,parameters 7 __proto__ true"), evaluate(runtime, R"(
        var options = Velto.launchOptions;
        [events[1].changed.join(), Object.keys(options).join(), options.__proto__,
         Object.keys(options.parameters).join(), Object.getPrototypeOf(options.parameters) === Object.prototype].join(' '))"));
}

TEST_F(VLRuntimeTest, ParameterUpdatesThatCannotApplyAnswerNoAndChangeNothing) {
    const struct {
        const char* setUp;
        VLValue parameters;
    } cases[] = {
        {"", VLDictionary{{"a", 2}}},
        {"Velto.system = { addEventListener() {} };", VLDictionary{{"a", 2}}},
        {"Velto.system = new VeltoProbe.SystemProbe();", VLDictionary{{"a", 2}}},
        {"Velto.system = new VeltoProbe.SystemProbe(); Velto.system.onparameterschange = () => {};",
         VLDictionary{{"when", VLDate{0}}}},
        {"Velto.system = new VeltoProbe.SystemProbe(); Velto.system.onparameterschange = () => {};",
         VLValue("a")},
    };
    for (const auto& [setUp, parameters] : cases) {
        std::shared_ptr<VLRuntime> runtime = makeRuntime();
        // Each case starts from the same options, so that "before" can show nothing was replaced.
        evaluate(runtime, std::string("Velto.launchOptions = { parameters: { a: 1 } }; var before = "
                                      "Velto.launchOptions;") +
                              setUp);
        EXPECT_EQ(std::optional<bool>(false), updateParameters(runtime, parameters))
            << setUp << parameters.description();
        EXPECT_EQ(VLValue(true),
                  evaluate(runtime, "Velto.launchOptions === before && before.parameters.a === 1"))
            << setUp;
    }

    VLLogCapture log(VLLogFlagError);
    std::shared_ptr<VLRuntime> throwing = makeRuntime();
    evaluate(throwing, R"(
        Velto.system = new VeltoProbe.SystemProbe();
        Velto.system.onparameterschange = () => {};
        Object.defineProperty(Velto, 'launchOptions', { get() { throw new Error('unreadable'); } });)");
    EXPECT_EQ(std::optional<bool>(false), updateParameters(throwing, VLDictionary{{"a", 2}}));
    VLLogFlush();
    EXPECT_THAT(log.lines(),
                Contains(StartsWith("app.velto.engine/VLRuntime error: update parameters failed: "
                                    "Error: unreadable, at line: ")));

    std::shared_ptr<VLRuntime> terminated = makeRuntime();
    evaluate(terminated,
             "Velto.system = new VeltoProbe.SystemProbe(); Velto.system.onparameterschange = () => {};");
    // A terminated runtime answers no even though a handler is set.
    terminated->terminate();
    EXPECT_EQ(std::optional<bool>(false), updateParameters(terminated, VLDictionary{{"a", 2}}));
}

TEST_F(VLRuntimeTest, LoadingThePackageReportsEachFailureAsError202) {
    const struct {
        const char* name;
        std::function<void(VLTestPackage&, VLRuntime&)> setUp;
        const char* description; // nothing: loaded
    } cases[] = {
        {"no index.js", [](VLTestPackage&, VLRuntime&) {}, "The package has no index.js"},
        {"a folder named index.js",
         [](VLTestPackage& package, VLRuntime&) { package.write("index.js/a", "1"); },
         "The package has no index.js"},
        {"a link out of the package, to a device that never ends",
         [](VLTestPackage& package, VLRuntime&) {
             // /dev/zero never ends when read, so this case passes only if the link is refused as
             // outside the package without reading it.
             std::filesystem::create_symlink("/dev/zero", std::filesystem::path(package.path()) / "index.js");
         },
         "Can't read index.js: Not a file of the package: index.js"},
        {"not UTF-8",
         [](VLTestPackage& package, VLRuntime&) { package.write("index.js", "var a = '\xff';"); },
         "Can't read index.js: it isn't UTF-8"},
        {"a digest that does not match",
         [](VLTestPackage& package, VLRuntime& runtime) {
             package.write("index.js", "1");
             // Digests are taken for "1", then the file is changed to "2", so the installed digest
             // no longer matches.
             runtime.setPackageDigests(package.digests());
             package.write("index.js", "2");
         },
         "Can't read index.js: the file was changed after it was installed"},
        {"no digest at all",
         [](VLTestPackage& package, VLRuntime& runtime) {
             package.write("index.js", "1");
             // An empty digest dictionary makes every file count as not part of the package.
             runtime.setPackageDigests(VLDictionary());
         },
         "Can't read index.js: Not a file of the package: index.js"},
        {"a throwing script",
         [](VLTestPackage& package, VLRuntime&) {
             package.write("index.js", "throw new TypeError('100%@')");
         },
         "TypeError: 100%@, at line: 1, source file: velto:///index.js"},
        {"a matching digest",
         [](VLTestPackage& package, VLRuntime& runtime) {
             package.write("index.js", "var loaded = 1;");
             runtime.setPackageDigests(package.digests());
         },
         nullptr},
    };
    for (const auto& [name, setUp, description] : cases) {
        VLTestPackage casePackage;
        std::shared_ptr<VLRuntime> runtime =
            VLRuntime::create(std::make_shared<VLBundle>(casePackage.path()));
        runtimes.push_back(runtime);
        setUp(casePackage, *runtime);
        const VLErrorRef error = loadPackage(runtime);
        if (!description) {
            EXPECT_FALSE(error) << name;
            EXPECT_EQ(VLValue(1), evaluate(runtime, "loaded")) << name;
            continue;
        }
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(VLRuntimeErrorDomain, error->domain()) << name;
        EXPECT_EQ(202, error->code()) << name;
        // The description and the failure reason carry the same text.
        EXPECT_EQ(description, error->localizedDescription()) << name;
        EXPECT_EQ(description, error->localizedFailureReason()) << name;
    }
}

TEST_F(VLRuntimeTest, AnEmptyIndexRunsNothingAndLoadsAtOnce) {
    package.write("index.js", "");
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    bool loaded = false;
    // With an empty index.js the callback runs before loadPackage returns.
    runtime->loadPackage([&](const VLErrorRef& error) { loaded = !error; });
    EXPECT_TRUE(loaded) << "on the calling thread";
}

TEST_F(VLRuntimeTest, TerminationRunsOnceAndAnnouncesItAfterMarkingEveryContext) {
    // Files the runtime creates go into a private temporary directory for this test.
    VLPrivateTMPDIR temporary;
    std::shared_ptr<VLRuntime> runtime = makeRuntime();
    const std::string temporaryDirectory = *runtime->fileSystemManager()->rootOfHost("temp");
    const std::string blobURL = runtime->blobURLStore()->addData(VLData{1, 2, 3}, "text/plain");
    const std::string blobFile = *runtime->blobURLStore()->filePathForURL(blobURL);
    ASSERT_TRUE(std::filesystem::exists(temporaryDirectory));
    ASSERT_TRUE(std::filesystem::exists(blobFile));

    JSGlobalContextRef ctx = nullptr;
    runtime->engine()->runLoop()->performBlockSync(
        [&] { ctx = runtime->engine()->context()->globalContext(); });
    struct Announcement {
        bool onJavaScriptThread;
        size_t unmarkedContexts;
    };
    std::vector<Announcement> announcements;
    auto observer = VLNotificationCenter::defaultCenter().addObserver(
        VLRuntimeWillTerminateNotification, nullptr, [&](const VLNotification& notification) {
            const auto* context = notification.userInfoValue<JSGlobalContextRef>(VLRuntimeGlobalContextKey);
            if (!context || *context != ctx)
                return;
            size_t unmarked = 0;
            for (const auto& bindingContext : runtime->engine()->bindingContexts())
                unmarked += !bindingContext->isTerminated();
            announcements.push_back({runtime->engine()->runLoop()->isCurrent(), unmarked});
        });

    runtime->terminate();
    // The second call must not announce again.
    runtime->terminate();
    // Waits for the termination work queued on the engine's thread before inspecting the results.
    runtime->engine()->runLoop()->performBlockSync([] {});
    ASSERT_EQ(1u, announcements.size());
    EXPECT_TRUE(announcements[0].onJavaScriptThread);
    EXPECT_EQ(0u, announcements[0].unmarkedContexts);
    EXPECT_EQ(3u, runtime->engine()->bindingContexts().size()) << "core, runtime and probe scopes";
    // Termination deletes blob files.
    EXPECT_FALSE(std::filesystem::exists(blobFile));
    // The empty sync block waits for the file system manager's pending work, after which the
    // temporary directory is gone.
    runtime->fileSystemManager()->sync([](VLFileSystemManager&) {});
    EXPECT_FALSE(std::filesystem::exists(temporaryDirectory));
}

TEST_F(VLRuntimeTest, TheHostMovesTheWidgetWindowThroughItsComponent) {
    struct Component : VLWidgetWindowComponent {
        std::vector<VLPoint> places;
        void moveWidgetToPlace(VLPoint place) override { places.push_back(place); }
    };
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    // With no component set, the move is dropped.
    runtime->moveWidgetWindowToPlace({1, 2}); // none yet
    auto component = std::make_shared<Component>();
    runtime->setWidgetWindowComponent(component);
    runtime->moveWidgetWindowToPlace({3, 4});
    EXPECT_EQ(component->places, (std::vector<VLPoint>{VLPoint{3, 4}}));
    component.reset();
    // The runtime held the component weakly, so after reset this move reaches nothing and places
    // keeps only {3, 4}.
    runtime->moveWidgetWindowToPlace({5, 6}); // held weakly: gone
}

TEST_F(VLRuntimeTest, SuspensionThrottlesTheTimersOfItsOwnRuntimeOnly) {
    std::shared_ptr<VLRuntime> suspended = makeRuntime();
    std::shared_ptr<VLRuntime> other = makeRuntime();
    // A running runtime's timers are not throttled (0); a suspended one's are throttled to 1.0.
    ASSERT_EQ(0, probeThrottle(suspended));
    ASSERT_EQ(0, probeThrottle(other));

    // Each change reaches the runtime's own thread ahead of the reading that follows it.
    suspended->setSuspended(true);
    EXPECT_EQ(1.0, probeThrottle(suspended));
    EXPECT_EQ(0, probeThrottle(other));
    suspended->setSuspended(false);
    EXPECT_EQ(0, probeThrottle(suspended));
    // Changes from two threads at once: the timers end with the runtime's last state.
    std::thread([&] { suspended->setSuspended(true); }).join();
    suspended->setSuspended(false);
    suspended->setSuspended(true);
    EXPECT_EQ(1.0, probeThrottle(suspended));
}

TEST_F(VLRuntimeTest, AUtilsObjectMadeWhileSuspendedStartsThrottled) {
    std::shared_ptr<VLRuntime> runtime = makeBareRuntime();
    runtime->setSuspended(true);
    // The probe's Utils object is made after the change has gone by.
    runtime->engine()->injectBindingContext(std::make_shared<VLProbeJSBindingContext>());
    EXPECT_EQ(1.0, probeThrottle(runtime));

    runtime->setSuspended(false);
    EXPECT_EQ(0, probeThrottle(runtime));
}

TEST_F(VLRuntimeTest, TimersOfASuspendedRuntimeRunOnceASecondUntilItResumes) {
    // Manual time from before the engine is made, so that performance.now() reads it too.
    auto scheduler = std::make_shared<VLManualDelayScheduler>();
    // Both the scheduler and the clock are set before the runtime exists, and the scope exit
    // restores both.
    VLDelayScheduler::setShared(scheduler);
    VLClock::setShared(scheduler->clock());
    VLScopeExit restoreTime([] {
        VLDelayScheduler::setShared(nullptr);
        VLClock::setShared(nullptr);
    });
    std::shared_ptr<VLRuntime> runtime = makeRuntime();
    // What falls due runs on the JavaScript thread, as it would.
    auto advance = [&](double seconds) {
        // Advancing inside a synchronous block makes due timers fire on the engine's thread and
        // return before the next step.
        runtime->engine()->runLoop()->performBlockSync([&] { scheduler->advance(seconds); });
    };
    // The change reaches the engine's thread ahead of the reading.
    runtime->setSuspended(true);
    ASSERT_EQ(1.0, probeThrottle(runtime));

    evaluate(runtime, "var runs = []; setInterval(() => runs.push(Math.round(performance.now())), 10);");
    advance(2.5);
    // The first run needs no wait; the others wait for the ticks a second apart.
    EXPECT_EQ(VLValue("10,1010,2010"), evaluate(runtime, "runs.join()"));

    runtime->setSuspended(false);
    EXPECT_EQ(0, probeThrottle(runtime));
    advance(0.03);
    // The run that waited for the next tick comes at once, and the interval goes on at its own pace.
    EXPECT_EQ(VLValue("10,1010,2010,2500,2510,2520,2530"), evaluate(runtime, "runs.join()"));
}

TEST_F(VLRuntimeTest, TerminationEndsTheTimersOfItsOwnContextOnly) {
    std::shared_ptr<VLRuntime> ending = makeRuntime();
    std::shared_ptr<VLRuntime> other = makeRuntime();
    for (const auto& runtime : {ending, other})
        evaluate(runtime, "var ticks = 0; setInterval(() => ticks++, 1);");
    waitFor(ending, "ticks > 0");

    ending->terminate();
    // The termination work runs on the ending runtime's thread ahead of this evaluation.
    const VLValue ticksAtEnd = evaluate(ending, "ticks");
    // After termination setTimeout still returns an id, but its callback never runs: ticks is
    // unchanged below.
    EXPECT_EQ(VLValue(true), evaluate(ending, "typeof setTimeout(() => ticks++, 0) === 'number'"));
    // The other runtime's interval keeps running while the terminated one stays still.
    waitFor(other, "ticks > 20");
    EXPECT_EQ(ticksAtEnd, evaluate(ending, "ticks"));
}
