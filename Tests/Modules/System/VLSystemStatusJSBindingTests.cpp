/*
 * Tests how the script's Velto.systemStatus binding turns system-status readings into events,
 * frozen section objects and resume events, and when it holds or lets go of the shared monitor.
 * The fixture installs a fresh shared window server and a test monitor that reads the
 * discharging-laptop fixture files on manual time, then tears them down in reverse. Readings reach
 * the binding either through the monitor, by advancing its manual scheduler, or by a test calling
 * systemStatusMonitorDidRead on the binding directly. Either way, a test must settle the widget
 * before the script's handlers have run, and log() then drains what they recorded.
 */
#include "Modules/System/VLSystemStatusJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/Support/VLScopeExit.h"
#include "Core/Runtime/VLRuntime.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/WindowServer/VLWSDriver.h"
#include "Platform/WindowServer/VLWindowServer.h"
#include "Supports/SystemStatus/VLSystemStatusReading.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Support/VLSystemStatusTestMonitor.h"
#include "Tests/Support/VLTestWidget.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>

namespace {

// Each test has a window server of its own and a system-status monitor on manual time over the
// discharging laptop's files.
class VLSystemStatusJSBindingTest : public testing::Test {
protected:
    // The monitor is made shared before any widget is launched, since each test's script only
    // reaches it through Velto.systemStatus.
    void SetUp() override {
        VLWindowServer::setShared(std::make_shared<VLWindowServer>());
        _test = std::make_unique<VLSystemStatusTestMonitor>(std::filesystem::path(VELTO_FIXTURES) /
                                                            "system-status/laptop-discharging");
        VLSystemStatusMonitor::setShared(_test->monitor());
    }
    // The shared pointer is cleared before the test monitor that owns the monitor is destroyed,
    // then the window server goes, reversing SetUp.
    void TearDown() override {
        VLSystemStatusMonitor::setShared(nullptr);
        _test.reset();
        VLWindowServer::setShared(nullptr);
    }

    VLSystemStatusTestMonitor& test() { return *_test; }

    // Starts the monitor with a read of its own, so that scripts' reads are answered at once.
    void startMonitor() {
        // read() only returns once the manual scheduler fires the sample, so it runs on another
        // thread while this one drives time.
        auto reading = std::async(std::launch::async, [this] { return _test->monitor()->read(); });
        // Waiting until the read is scheduled ensures the advance below has something to fire;
        // advancing first could leave the read unanswered and get() waiting forever.
        ASSERT_TRUE(VLWaitUntil([this] { return _test->scheduler().pendingCount() > 0; }));
        _test->advance(0.15);
        ASSERT_TRUE(reading.get());
    }

    // Each widget has a single file, index.js, holding the script, and its payload allows system
    // information so that Velto.systemStatus is offered to it.
    static std::unique_ptr<VLTestWidget> launch(const std::string& script) {
        return std::make_unique<VLTestWidget>(
            std::map<std::string, std::string>{{"index.js", script}},
            [](VLLocalPathLaunchPayload& payload) { payload.setAllowsSystemInformation(true); });
    }

    static std::string evaluate(VLTestWidget& widget, const std::string& expression) {
        return widget.evaluate(expression);
    }

    // Runs on the script's side: if Velto.systemStatus is an object of the binding class, a shared
    // reference is kept so the test can feed readings to it directly; otherwise the result stays
    // null.
    static std::shared_ptr<VLSystemStatusJSBinding> binding(VLTestWidget& widget) {
        std::shared_ptr<VLSystemStatusJSBinding> found;
        widget.inspect("Velto.systemStatus", [&found](JSContextRef ctx, JSValueRef value) {
            if (auto* instance = VLJSBindingGetObjectOfClass<VLSystemStatusJSBinding>(ctx, value))
                found = instance->sharedFromThis();
        });
        return found;
    }

    // A reading of the generation whose other fields a test sets.
    static std::shared_ptr<VLSystemStatusReading> reading(uint64_t generation) {
        // Two readings made here differ only in generation, so delivering one after the other
        // changes no section and logs only 'change' events.
        auto made = std::make_shared<VLSystemStatusReading>();
        made->generation = generation;
        made->networkInterface = "wifi";
        made->online = true;
        return made;
    }

    // splice(0) empties the array as it returns it, so each call sees only what was logged since
    // the last; an empty log gives "".
    static std::string log(VLTestWidget& widget) { return evaluate(widget, "log.splice(0).join()"); }

    // Lets the monitor's queue and then the script's thread run what they were handed.
    void settle(VLTestWidget& widget) {
        // The monitor's queue runs first so that whatever it hands the script is already queued
        // when the widget settles.
        _test->settle();
        widget.settle();
    }

private:
    std::unique_ptr<VLSystemStatusTestMonitor> _test;
};

// Every on<type> handler and one added 'change' listener push their names; the expectations show
// the listener logging before onchange, e.g. "listener,change".
constexpr const char* kLoggingEvents = R"(
    globalThis.log = [];
    const status = Velto.systemStatus;
    for (const type of ['change', 'powerchange', 'thermalchange', 'networkchange', 'memorypressurechange'])
        status['on' + type] = () => log.push(type);
    status.addEventListener('change', () => log.push('listener'));
)";

} // namespace

// Readings are fed straight to the binding; each delivery logs the listener and onchange first,
// then a handler for each section that differs from the previous reading, in the order power,
// thermal, network, memory pressure.
TEST_F(VLSystemStatusJSBindingTest, ChangeComesFirstThenEachPartThatChangedInOrder) {
    startMonitor();
    std::unique_ptr<VLTestWidget> widget = launch(kLoggingEvents);
    ASSERT_TRUE(widget->runtime());
    std::shared_ptr<VLSystemStatusJSBinding> status = binding(*widget);
    ASSERT_TRUE(status);
    // Observing, it heard the monitor's latest reading at once.
    settle(*widget);
    // Only settling is needed here: becoming an observer delivered the monitor's latest reading
    // once.
    EXPECT_EQ(log(*widget), "listener,change");
    // The cpu object is kept in a global; reading it twice with no new reading in between gives
    // the same object, and after reading 100 it is a new one.
    EXPECT_EQ(
        evaluate(*widget, "globalThis.cpu = Velto.systemStatus.cpu; String(cpu === Velto.systemStatus.cpu)"),
        "true");

    // Reading 100 changes power source, thermal state, network interface (to none) and memory
    // pressure, so all four section events follow 'change'.
    auto changed = reading(100);
    changed->powerSource = "battery";
    changed->thermal = "serious";
    changed->networkInterface = std::nullopt;
    changed->memoryPressure = "critical";
    status->systemStatusMonitorDidRead(changed);
    widget->settle();
    EXPECT_EQ(log(*widget), "listener,change,powerchange,thermalchange,networkchange,memorypressurechange");
    EXPECT_EQ(evaluate(*widget, "String(cpu !== Velto.systemStatus.cpu)"), "true");

    // Each case changes one part: cpuUsage alone counts as no section change, battery charging and
    // low-power mode count as power, expensive counts as network.
    const struct {
        const char* name;
        void (*change)(VLSystemStatusReading&);
        std::string log;
    } cases[] = {
        {"nothing but the counters", [](VLSystemStatusReading& r) { r.cpuUsage = 0.5; }, "listener,change"},
        {"charging", [](VLSystemStatusReading& r) { r.batteryCharging = true; },
         "listener,change,powerchange"},
        {"low-power mode", [](VLSystemStatusReading& r) { r.lowPowerMode = true; },
         "listener,change,powerchange"},
        {"expensive", [](VLSystemStatusReading& r) { r.expensive = true; }, "listener,change,networkchange"},
        {"pressure and thermal",
         [](VLSystemStatusReading& r) {
             r.memoryPressure = "warning";
             r.thermal = "fair";
         },
         "listener,change,thermalchange,memorypressurechange"},
    };
    // Generations start at 200, above every reading delivered so far, and rise by two per case, so
    // no case's readings are dropped as older.
    uint64_t generation = 200;
    for (const auto& test : cases) {
        // Each case against a reading like the previous one.
        auto previous = reading(generation++), next = reading(generation++);
        test.change(*next);
        // The baseline is delivered and its log discarded first, so each expectation compares next
        // against previous alone, not against the last case's reading.
        status->systemStatusMonitorDidRead(previous);
        widget->settle();
        log(*widget);
        status->systemStatusMonitorDidRead(next);
        widget->settle();
        EXPECT_EQ(log(*widget), test.log) << test.name;
    }

    // An older generation is dropped; two readings before the script's thread runs make one "change".
    status->systemStatusMonitorDidRead(reading(299));
    widget->settle();
    log(*widget);
    status->systemStatusMonitorDidRead(reading(150));
    widget->settle();
    EXPECT_EQ(log(*widget), "");
    std::promise<void> release;
    // The script's thread is held on the future until release, so readings 300 and 301 both arrive
    // before it runs anything, and only one delivery is logged.
    widget->performLater([held = release.get_future().share()] { held.wait(); });
    status->systemStatusMonitorDidRead(reading(300));
    status->systemStatusMonitorDidRead(reading(301));
    release.set_value();
    widget->settle();
    EXPECT_EQ(log(*widget), "listener,change");
    // The reading shown is one made by reading(), which sets no cpuUsage, so usage reads 0.
    EXPECT_EQ(evaluate(*widget, "String(Velto.systemStatus.cpu.usage)"), "0");
}

// Sections come from the monitor's latest fixture reading: plain objects with Object.prototype,
// nested battery frozen, and null wherever the fixture gives no value.
TEST_F(VLSystemStatusJSBindingTest, SectionsAreFrozenPlainObjectsOfTheLatestReading) {
    startMonitor();
    std::unique_ptr<VLTestWidget> widget = launch("");
    ASSERT_TRUE(widget->runtime());
    EXPECT_EQ(evaluate(*widget, R"(const s = Velto.systemStatus;
        [JSON.stringify(s.power), Object.isFrozen(s.power.battery), s.thermal, s.temperature,
         Object.getPrototypeOf(s.memory) === Object.prototype, JSON.stringify(s.memory)].join('\n'))"),
              "{\"source\":\"battery\",\"battery\":{\"level\":0.76,\"charging\":false,\"full\":false,"
              "\"timeToEmpty\":120,\"timeToFull\":null},\"adapterWatts\":null,\"systemWatts\":12.5,"
              "\"lowPowerMode\":true}\ntrue\nnominal\n51.2\ntrue\n"
              "{\"total\":16384000000,\"used\":5063680000,\"app\":4608000000,\"wired\":430080000,"
              "\"compressed\":25600000,\"cached\":5939200000,\"swapUsed\":512000000,\"pressure\":\"warning\","
              "\"swapping\":false}");
}

// No monitor is started here; each case suspends and resumes the runtime, logs nothing while
// suspended, and on resume logs the reason, that resumedAt is not before suspendedAt, that the
// event is frozen, and its keys in order.
TEST_F(VLSystemStatusJSBindingTest, ResumeTellsOfTheGapThatEndedWithItsLargestReason) {
    std::unique_ptr<VLTestWidget> widget = launch(R"(
        globalThis.log = [];
        Velto.systemStatus.onresume = e => log.push([e.reason, e.resumedAt >= e.suspendedAt,
                                                     Object.isFrozen(e), Object.keys(e).join(' ')].join(' '));
    )");
    ASSERT_TRUE(widget->runtime());
    VLRuntime& runtime = *widget->runtime();
    VLWSDriver& driver = VLTestWidget::driver();
    // The suffix each case expects: true for the times' order, true for frozen, then the keys in
    // order.
    const std::string keys = " true true suspendedAt resumedAt reason";
    const struct {
        const char* name;
        std::function<void()> begin, end;
        std::string resumed;
    } cases[] = {
        {"paused", [&] { runtime.setSuspended(true); }, [&] { runtime.setSuspended(false); },
         "paused" + keys},
        {"the displays asleep",
         [&] {
             // The case named for sleeping displays sets suspension reason 1 before suspending,
             // and clears it only after resuming.
             runtime.setSuspensionReason(1);
             runtime.setSuspended(true);
         },
         [&] {
             runtime.setSuspended(false);
             runtime.setSuspensionReason(0);
         },
         "displaysleep" + keys},
        {"the machine asleep", [&] { driver.sleep(); }, [&] { driver.wake(); }, "sleep" + keys},
        {"the displays, then the machine",
         [&] {
             // Displays then the machine sleep and wake within one gap; the single resume comes
             // only when the runtime is unsuspended, and it reports "sleep".
             runtime.setSuspensionReason(1);
             runtime.setSuspended(true);
             widget->settle();
             driver.sleep();
             widget->settle();
             driver.wake();
         },
         [&] {
             runtime.setSuspended(false);
             runtime.setSuspensionReason(0);
         },
         "sleep" + keys},
    };
    for (const auto& test : cases) {
        test.begin();
        widget->settle();
        EXPECT_EQ(log(*widget), "") << test.name;
        test.end();
        widget->settle();
        EXPECT_EQ(log(*widget), test.resumed) << test.name;
    }
    // "resume" alone never starts the monitor.
    EXPECT_FALSE(test().monitor()->isSampling());
    EXPECT_EQ(test().scheduler().pendingCount(), 0u);
}

// Replacing onchange and removing then re-adding a listener within one evaluate keep the monitor
// observed, so the log shows one start and one stop over the whole test.
TEST_F(VLSystemStatusJSBindingTest, HandlersReplacedOrReaddedWithinATurnKeepTheMonitorObserved) {
    VLLogCapture capture(VLLogFlagInfo);
    std::unique_ptr<VLTestWidget> widget = launch(R"(
        globalThis.log = [];
        globalThis.status = Velto.systemStatus;
        status.onchange = () => log.push('first');
    )");
    ASSERT_TRUE(widget->runtime());
    // No startMonitor here: setting onchange starts the monitor, and 0.15 s lets its first read
    // run.
    test().advance(0.15);
    widget->settle();
    EXPECT_EQ(log(*widget), "first");
    evaluate(*widget, "status.onchange = () => log.push('second'); "
                      "const l = () => log.push('listener'); status.addEventListener('change', l); "
                      "status.removeEventListener('change', l); status.addEventListener('change', l);");
    test().advance(1);
    widget->settle();
    // The re-added listener fires once, before the new onchange.
    EXPECT_EQ(log(*widget), "listener,second");
    // Without reading handlers it lets go of the monitor, which stops at its next tick.
    evaluate(*widget, "status.offchange(); status.removeEventListener('change', l)");
    test().advance(1);
    widget->settle();
    EXPECT_EQ(log(*widget), "");
    EXPECT_FALSE(test().monitor()->isSampling());
    VLLogFlush();
    std::vector<std::string> lines = capture.lines();
    // Only the monitor's lines about the system status are kept, so the expectation proves it
    // never restarted in between.
    std::erase_if(
        lines, [](const std::string& line) { return line.find("the system status") == std::string::npos; });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "app.velto.engine/VLSystemStatusMonitor info: Reading the system status",
                         "app.velto.engine/VLSystemStatusMonitor info: Stopped reading the system status"}));
}

// A manual delay scheduler is made shared for this test only and cleared on scope exit, so the
// runtime's delayed collection can be timed.
TEST_F(VLSystemStatusJSBindingTest, LettingGoOfTheMonitorCollectsWhatTheReadingsLeft) {
    auto scheduler = std::make_shared<VLManualDelayScheduler>();
    VLDelayScheduler::setShared(scheduler);
    VLScopeExit restoreScheduler([] { VLDelayScheduler::setShared(nullptr); });
    std::unique_ptr<VLTestWidget> widget = launch(R"(
        globalThis.status = Velto.systemStatus;
        status.onchange = () => {};
    )");
    std::shared_ptr<VLRuntime> runtime = widget->runtime();
    ASSERT_TRUE(runtime);
    const auto collectionsAfter = [&](double seconds) {
        widget->settle();
        scheduler->advance(seconds);
        // An empty synchronous block on the engine's run loop ensures whatever the advance queued
        // there has run before the collection count is read.
        runtime->engine()->runLoop()->performBlockSync([] {});
        return runtime->garbageCollectionCount();
    };
    test().advance(0.15);
    evaluate(*widget, "status.onchange = () => {}");
    // Replacing the handler keeps the monitor, and no collection follows even after 2 s; removing
    // the last handler yields one collection 1 s later.
    EXPECT_EQ(0u, collectionsAfter(2)) << "a handler replaced keeps the monitor";
    evaluate(*widget, "status.offchange()");
    EXPECT_EQ(1u, collectionsAfter(1)) << "a second after the last handler went";
}

// Terminating the runtime ends the binding's observation, so later readings reach no script and
// the monitor is let go.
TEST_F(VLSystemStatusJSBindingTest, NothingIsDeliveredOnceTheRuntimeEnded) {
    startMonitor();
    std::unique_ptr<VLTestWidget> widget = launch(kLoggingEvents);
    ASSERT_TRUE(widget->runtime());
    std::shared_ptr<VLSystemStatusJSBinding> status = binding(*widget);
    settle(*widget);
    EXPECT_TRUE(status->systemStatusObserverIsLive());
    widget->runtime()->terminate();
    widget->settle();
    EXPECT_FALSE(status->systemStatusObserverIsLive());
    status->systemStatusMonitorDidRead(reading(500));
    settle(*widget);
    // The binding let go of the monitor at once: two seconds after the last read it stops.
    test().advance(2);
    EXPECT_FALSE(test().monitor()->isSampling());
}
