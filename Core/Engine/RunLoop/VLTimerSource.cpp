#include "Core/Engine/RunLoop/VLTimerSource.h"

#include "Platform/Foundation/VLClock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

namespace {

struct HandlerSource {
    GSource source;
    std::function<void()> handler;
    int timerfd;      // -1 without one: the ready time alone
    int64_t fireTime; // microseconds, -1 while parked
};

HandlerSource& handlerSource(GSource* source) {
    return *reinterpret_cast<HandlerSource*>(source);
}

// Whether the timerfd has expired since it was last armed; a re-arming after the poll saw it ready
// takes that expiry back.
bool takeExpiry(int timerfd) {
    uint64_t expirations = 0;
    ssize_t result;
    while ((result = read(timerfd, &expirations, sizeof expirations)) < 0 && errno == EINTR)
        ;
    return result == sizeof expirations;
}

GSourceFuncs handlerSourceFunctions = {
    nullptr, // readiness is the timerfd's, or the ready time alone
    nullptr,
    [](GSource* source, GSourceFunc, gpointer) -> gboolean {
        HandlerSource& timer = handlerSource(source);
        if (timer.timerfd >= 0 && !takeExpiry(timer.timerfd))
            return G_SOURCE_CONTINUE;
        timer.fireTime = -1;
        g_source_set_ready_time(source, -1);
        // GLib holds a reference for the dispatch, so the handler outlives its own destruction request.
        timer.handler();
        return G_SOURCE_CONTINUE;
    },
    [](GSource* source) {
        HandlerSource& timer = handlerSource(source);
        if (timer.timerfd >= 0)
            close(timer.timerfd);
        timer.handler.~function();
    },
    nullptr,
    nullptr,
};

} // namespace

VLTimerSource::VLTimerSource(std::function<void()> handler)
    : _source(g_source_new(&handlerSourceFunctions, sizeof(HandlerSource))) {
    HandlerSource& timer = handlerSource(_source);
    new (&timer.handler) std::function<void()>(std::move(handler));
    timer.fireTime = -1;
    // GLib's monotonic time is CLOCK_MONOTONIC, so the moment arms the timerfd as it is.
    timer.timerfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer.timerfd >= 0)
        g_source_add_unix_fd(_source, timer.timerfd, G_IO_IN);
    g_source_set_ready_time(_source, -1);
}

VLTimerSource::~VLTimerSource() {
    g_source_destroy(_source);
    g_source_unref(_source);
}

void VLTimerSource::attach(GMainContext* context) {
    g_source_attach(_source, context);
}

void VLTimerSource::fireAt(int64_t time) {
    HandlerSource& timer = handlerSource(_source);
    timer.fireTime = time < 0 ? -1 : time;
    if (timer.timerfd < 0) {
        g_source_set_ready_time(_source, time);
        return;
    }
    // A zero moment would disarm: a moment due at once is armed at the clock's first nanosecond.
    itimerspec due{};
    if (time >= 0) {
        const int64_t nanoseconds = std::max<int64_t>(std::min(time, INT64_MAX / 1000) * 1000, 1);
        due.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
        due.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
    }
    timerfd_settime(timer.timerfd, TFD_TIMER_ABSTIME, &due, nullptr);
}

int64_t VLTimerSource::fireTime() const {
    return handlerSource(_source).fireTime;
}

void VLTimerSource::fireAfter(double seconds) {
    fireAt(now() + microseconds(seconds));
}

int64_t VLTimerSource::microseconds(double seconds) {
    if (!(seconds > 0)) {
        return 0;
    }
    return static_cast<int64_t>(std::min(seconds, VLClock::longestInterval) * 1e6);
}
