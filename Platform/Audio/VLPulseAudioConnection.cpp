/*
 * Runs one PulseAudio threaded main loop, which the first Lock creates and starts, and turns the
 * library's asynchronous replies into blocking waits with a deadline. A caller takes a Lock,
 * connects a context whose state callback signals the loop, then waits for readiness or for
 * operations through waitUntil. Each reply callback signals the loop, so the waiting thread checks
 * its condition again; pa_threaded_mainloop_wait releases the lock while it sleeps, which lets the
 * loop's thread run those callbacks meanwhile. describeDefaultSink chains two such waits: server
 * info for the default sink's name, then that sink's details.
 */
#include "Platform/Audio/VLPulseAudioConnection.h"

#include <pulse/pulseaudio.h>

#include <utility>

VLPulseAudioConnection::VLPulseAudioConnection(std::string threadName) : _threadName(std::move(threadName)) {}

VLPulseAudioConnection::~VLPulseAudioConnection() {
    // No Lock was ever taken, so there is no loop to stop.
    if (!_mainloop)
        return;
    // Stopping ends the loop's thread before free releases the loop it runs.
    pa_threaded_mainloop_stop(_mainloop);
    pa_threaded_mainloop_free(_mainloop);
}

VLPulseAudioConnection::Lock::Lock(VLPulseAudioConnection& connection) {
    // call_once makes the first Lock create, name and start the loop even when several threads
    // race. Later Locks only take the lock.
    std::call_once(connection._started, [&] {
        connection._mainloop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_set_name(connection._mainloop, connection._threadName.c_str());
        pa_threaded_mainloop_start(connection._mainloop);
    });
    _mainloop = connection._mainloop;
    pa_threaded_mainloop_lock(_mainloop);
}

VLPulseAudioConnection::Lock::~Lock() {
    pa_threaded_mainloop_unlock(_mainloop);
}

pa_context* VLPulseAudioConnection::connect(StateCallback stateChanged, void* userdata, bool waitForServer) {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Velto");
    pa_context* context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(_mainloop), "Velto", properties);
    // The context has been made from the list by now, so the list is released whether or not that
    // succeeded.
    pa_proplist_free(properties);
    if (!context)
        return nullptr;
    pa_context_set_state_callback(context, stateChanged, userdata);
    // A failure here shows as the context's failed state.
    const auto flags = pa_context_flags_t(PA_CONTEXT_NOAUTOSPAWN | (waitForServer ? PA_CONTEXT_NOFAIL : 0));
    pa_context_connect(context, nullptr, flags, nullptr);
    return context;
}

void VLPulseAudioConnection::disconnect(pa_context* context) {
    if (!context)
        return;
    // The callbacks are cleared first, so no later state change calls into userdata whose owner
    // may be going away.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    // Only a connecting or ready context is disconnected. A failed or terminated one is just
    // unreferenced.
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        pa_context_disconnect(context);
    pa_context_unref(context);
}

bool VLPulseAudioConnection::waitUntil(const std::function<bool()>& condition, double seconds) {
    // A condition that already holds returns without arming a timer.
    if (condition())
        return true;
    struct Deadline {
        VLPulseAudioConnection* connection;
        bool passed = false;
    } deadline{this, false};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(_mainloop);
    timeval when{};
    pa_gettimeofday(&when);
    // For example, 10 s adds 10,000,000 µs to the current time.
    pa_timeval_add(&when, pa_usec_t(seconds * PA_USEC_PER_SEC));
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
            auto& deadline = *static_cast<Deadline*>(userdata);
            deadline.passed = true;
            deadline.connection->signal();
        },
        &deadline);
    bool held = false;
    // Every signal, whether from the timer or from any reply or state callback, wakes the wait to
    // check the condition again.
    while (!(held = condition()) && !deadline.passed)
        pa_threaded_mainloop_wait(_mainloop);
    // The timer is freed before `deadline`, which lives on this frame, goes out of scope, so its
    // callback can't fire afterwards.
    api->time_free(timer);
    return held;
}

bool VLPulseAudioConnection::waitUntilReady(pa_context* context) {
    waitUntil([context] {
        const pa_context_state_t state = pa_context_get_state(context);
        // Failure or termination also ends the wait. The state is read again afterwards, so a
        // timeout, a failure and termination all give false.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    return pa_context_get_state(context) == PA_CONTEXT_READY;
}

bool VLPulseAudioConnection::waitFor(pa_operation* operation) {
    // A null operation means the request could not be sent.
    if (!operation)
        return false;
    const bool ended =
        waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // Cancelling stops the operation's callback from ever running. That matters because callers
    // hand it pointers into their own stack frames.
    if (!ended)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return ended;
}

std::optional<VLPulseAudioConnection::SinkDescription>
VLPulseAudioConnection::describeDefaultSink(pa_context* context) {
    std::pair<VLPulseAudioConnection*, std::string> server{this, ""};
    waitFor(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            // `first` lets the captureless callback reach signal(). `second` stays empty when the
            // server names no default sink.
            auto& server = *static_cast<std::pair<VLPulseAudioConnection*, std::string>*>(userdata);
            if (info && info->default_sink_name)
                server.second = info->default_sink_name;
            server.first->signal();
        },
        &server));
    if (server.second.empty())
        return std::nullopt;
    std::pair<VLPulseAudioConnection*, SinkDescription> sink{this, {}};
    waitFor(pa_context_get_sink_info_by_name(
        context, server.second.c_str(),
        [](pa_context*, const pa_sink_info* info, int end, void* userdata) {
            auto& sink = *static_cast<std::pair<VLPulseAudioConnection*, SinkDescription>*>(userdata);
            // The list callback runs again with `end` nonzero at the end of the list or on an
            // error. Only an entry with a name and a monitor fills the description.
            if (end == 0 && info && info->name && info->monitor_source_name)
                sink.second = {info->name, info->monitor_source_name, info->sample_spec.rate,
                               info->sample_spec.channels};
            sink.first->signal();
        },
        &sink));
    // A sink without a monitor, rate or channels counts as no default sink.
    if (sink.second.monitorSource.empty() || sink.second.rate == 0 || sink.second.channels == 0)
        return std::nullopt;
    return sink.second;
}

void VLPulseAudioConnection::signal() {
    pa_threaded_mainloop_signal(_mainloop, 0);
}

int VLPulseAudioConnection::lastError(pa_context* context) {
    // pa_context_errno can be 0 when nothing was recorded. That 0 becomes "unknown", so a failure
    // always carries a nonzero status.
    const int error = context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
    return error != 0 ? error : PA_ERR_UNKNOWN;
}
