/*
 * Checks a timer source attached to a GLib main context that belongs to the test alone. Each
 * test's timer callback counts firings and then runs an optional hook. runDue drains only the work
 * that is already due, without blocking. The table test checks the fire count and parked state
 * after scheduling a past moment, no delay, an hour ahead, a park, or a move; the second test
 * checks that a handler can schedule again from inside its own firing.
 */
#include "Core/Engine/RunLoop/VLTimerSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// 3.6e9, an hour if now() counts microseconds; any moment this far ahead stays out of reach for
// the whole test.
constexpr int64_t kHour = 3'600'000'000;

// A timer on a context of the test's own, iterated without blocking: only what is due already runs.
class VLTimerSourceTest : public testing::Test {
protected:
    void SetUp() override {
        context = g_main_context_new();
        timer = std::make_unique<VLTimerSource>([this] {
            ++fired;
            if (onFire)
                onFire();
        });
        timer->attach(context);
    }
    void TearDown() override {
        // The timer is released before the context it was attached to loses its reference.
        timer.reset();
        g_main_context_unref(context);
    }
    void runDue() {
        // A non-blocking iteration returns false once it dispatched nothing, so the loop ends when
        // no due work is left.
        while (g_main_context_iteration(context, FALSE)) {
        }
    }

    GMainContext* context = nullptr;
    std::unique_ptr<VLTimerSource> timer;
    int fired = 0;
    std::function<void()> onFire;
};

TEST_F(VLTimerSourceTest, FiresOncePerSchedulingOfAMomentThatHasCome) {
    struct Case {
        const char* name;
        std::function<void(VLTimerSource&)> schedule;
        int fired;
        bool parked;
    };
    const int64_t now = VLTimerSource::now();
    const Case cases[] = {
        {"a past moment", [&](VLTimerSource& t) { t.fireAt(now - 1000); }, 1, true},
        {"no delay", [](VLTimerSource& t) { t.fireAfter(0); }, 1, true},
        {"an hour ahead", [&](VLTimerSource& t) { t.fireAt(now + kHour); }, 0, false},
        {"parked after a past moment",
         [&](VLTimerSource& t) {
             t.fireAt(now - 1000);
             t.park();
         },
         0, true},
        {"moved from a past moment to an hour ahead",
         [&](VLTimerSource& t) {
             t.fireAt(now - 1000);
             t.fireAt(now + kHour);
         },
         0, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fired = 0;
        // Each case starts from a parked timer, so what an earlier case scheduled cannot carry
        // over.
        timer->park();
        testCase.schedule(*timer);
        runDue();
        // A second drain proves a timer that fired does not fire again for the same scheduling.
        runDue();
        EXPECT_EQ(fired, testCase.fired);
        // Parked once it has fired, or when told to.
        EXPECT_EQ(timer->fireTime() == -1, testCase.parked);
    }
}

TEST_F(VLTimerSourceTest, AHandlerSchedulesTheNextMomentAndReportsIt) {
    onFire = [this] {
        // The first firing schedules moment 0, which is already past, so the same drain fires it
        // again; the second firing moves an hour ahead, so the count stops at two.
        if (fired == 1)
            timer->fireAt(0);
        else
            timer->fireAt(VLTimerSource::now() + kHour);
    };
    timer->fireAt(0);
    runDue();
    EXPECT_EQ(fired, 2);
    // The moment set inside the handler is what fireTime reports once the drain is over.
    EXPECT_GT(timer->fireTime(), VLTimerSource::now());
}

} // namespace
