/*
 * Connects to a PulseAudio server on a threaded main loop, tracks other programs' sink inputs as
 * processes, and records float samples from the default sink's monitor source. Each public method
 * takes the connection's lock and calls ensureConnected, which makes the context on first use,
 * before it issues operations. Callbacks run on the loop's thread: they update _processes, call
 * the handlers, and signal any caller blocked in a wait. When the context fails, a deferred
 * reconnect replaces it with one that waits for the server, and that context's next READY is
 * reported as a restart.
 */
#include "Supports/SystemAudio/VLPulseAudioCaptureBackend.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>
#include <utility>

namespace {

constexpr char kPulseAudioStreamName[] = "Velto System Audio";
// How much the server gathers before it hands samples over: about one analysis.
constexpr pa_usec_t kPulseAudioFragment = 15000;

// Returns -1 when there are no properties, or when the process id property is missing, empty, has
// trailing non-digits (strtol leaves end short of the terminator) or is not positive.
pid_t pulseAudioProcessIdentifier(const pa_proplist* properties) {
    const char* text = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 ? pid_t(value) : -1;
}

} // namespace

VLPulseAudioCaptureBackend::~VLPulseAudioCaptureBackend() {
    // With no main loop there is nothing to lock. Otherwise the stream is closed before the
    // context is released, under the lock, so no loop callback runs against a half-torn backend.
    if (!_connection.mainloop())
        return;
    Lock lock(_connection);
    closeStream();
    _connection.disconnect(std::exchange(_context, nullptr));
}

// Connection

void VLPulseAudioCaptureBackend::connectContext(bool waitForServer) {
    // Set before connecting, so the context's first READY can tell a returning server from the
    // first connection.
    _waitingForServer = waitForServer;
    _context = _connection.connect(contextStateDidChange, this, waitForServer);
    if (!_context)
        return;
    // The subscription callback belongs to this context and has to be installed again on every
    // context that reconnect makes.
    pa_context_set_subscribe_callback(
        _context,
        [](pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* userdata) {
            sinkInputsDidChange(context, int(event), index, userdata);
        },
        this);
}

bool VLPulseAudioCaptureBackend::ensureConnected() {
    if (!_context)
        connectContext(false);
    if (!_context)
        return false;
    // The first connection settles soon, either way; one that waits for a server does not.
    if (!_waitingForServer)
        _connection.waitUntilReady(_context);
    // A context made by reconnect is not waited for here, so this is false until its server comes
    // back.
    return pa_context_get_state(_context) == PA_CONTEXT_READY;
}

void VLPulseAudioCaptureBackend::contextStateDidChange(pa_context* context, void* userdata) {
    auto& self = *static_cast<VLPulseAudioCaptureBackend*>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        // Both parts must hold: the first READY finds _hadServer false, while a reconnected
        // context finds it true and _waitingForServer set, so only a server's return counts as a
        // restart.
        const bool restarted = std::exchange(self._hadServer, true) && self._waitingForServer;
        self._waitingForServer = false;
        // A new context starts without a subscription or a list of processes, so both are set up
        // again whenever watching is on.
        self.subscribe(self._watching);
        if (restarted && self._watching && self._handlers.serverRestarted)
            self._handlers.serverRestarted();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // The sink inputs belonged to the lost server, so observers are told the list is empty.
        self._processes.clear();
        self.tellProcessesChanged();
        // A failed context can't connect again: a new one is made once this callback is over.
        pa_mainloop_api_once(
            pa_threaded_mainloop_get_api(self._connection.mainloop()),
            [](pa_mainloop_api*, void* data) { reconnect(data); }, userdata);
    }
    // Every state change wakes callers blocked in waitUntilReady or waitUntil, so they recheck.
    self._connection.signal();
}

void VLPulseAudioCaptureBackend::reconnect(void* userdata) {
    auto& self = *static_cast<VLPulseAudioCaptureBackend*>(userdata);
    // A reconnect queued for a context that has since gone away or recovered does nothing.
    if (!self._context || PA_CONTEXT_IS_GOOD(pa_context_get_state(self._context)))
        return;
    // The stream died with its context; the capture stays unknown until it is stopped.
    if (self._stream) {
        // The dead stream keeps its pointer but loses its callbacks, and clearing _samples makes
        // captureIsKnown false until stopCapture closes it.
        pa_stream_set_read_callback(self._stream, nullptr, nullptr);
        pa_stream_set_state_callback(self._stream, nullptr, nullptr);
    }
    self._samples = nullptr;
    self._connection.disconnect(std::exchange(self._context, nullptr));
    self.connectContext(true);
    self._connection.signal();
}

// Other programs' output

void VLPulseAudioCaptureBackend::subscribe(bool watching) {
    // Only a ready context can subscribe. Until then, the READY callback makes this call.
    if (!_context || pa_context_get_state(_context) != PA_CONTEXT_READY)
        return;
    // PA_SUBSCRIPTION_MASK_NULL turns events off. An operation is unreferenced at once, and its
    // callback still runs.
    if (pa_operation* operation = pa_context_subscribe(
            _context, watching ? PA_SUBSCRIPTION_MASK_SINK_INPUT : PA_SUBSCRIPTION_MASK_NULL, nullptr,
            nullptr))
        pa_operation_unref(operation);
    if (!watching)
        return;
    // Every sink input, then the change is told once.
    if (pa_operation* operation = pa_context_get_sink_input_info_list(_context, sinkInputDescribed, this))
        pa_operation_unref(operation);
}

void VLPulseAudioCaptureBackend::sinkInputsDidChange(pa_context* context, int event, uint32_t index,
                                                     void* userdata) {
    auto& self = *static_cast<VLPulseAudioCaptureBackend*>(userdata);
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT || !self._watching)
        return;
    // A removed input is erased by its server index. A new or changed one is described again, and
    // the end call of that query tells of the change.
    if ((event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        self._processes.erase(index);
        self.tellProcessesChanged();
        return;
    }
    if (pa_operation* operation =
            pa_context_get_sink_input_info(context, index, sinkInputDescribed, userdata))
        pa_operation_unref(operation);
}

void VLPulseAudioCaptureBackend::sinkInputDescribed(pa_context*, const pa_sink_input_info* info, int end,
                                                    void* userdata) {
    auto& self = *static_cast<VLPulseAudioCaptureBackend*>(userdata);
    // end is nonzero at the end of a list and on failure. In either case observers are told once,
    // after all entries are stored.
    if (end != 0) {
        self.tellProcessesChanged();
        return;
    }
    // Keyed by server index, so a changed input overwrites its entry. A corked input counts as not
    // playing.
    self._processes[info->index] = {info->index, pulseAudioProcessIdentifier(info->proplist), !info->corked};
}

void VLPulseAudioCaptureBackend::tellProcessesChanged() {
    if (_watching && _handlers.processesChanged)
        _handlers.processesChanged();
}

void VLPulseAudioCaptureBackend::startWatching(Handlers handlers) {
    Lock lock(_connection);
    _handlers = std::move(handlers);
    // Set before connecting, so a READY arriving during the wait subscribes by itself. The call
    // below covers a context that was already ready.
    _watching = true;
    if (ensureConnected())
        subscribe(true);
}

void VLPulseAudioCaptureBackend::stopWatching() {
    Lock lock(_connection);
    _watching = false;
    _handlers = {};
    _processes.clear();
    // Turns events off but keeps the connection for capture and later watching.
    subscribe(false);
}

std::vector<VLSystemAudioCaptureBackend::Process> VLPulseAudioCaptureBackend::processes() {
    Lock lock(_connection);
    std::vector<Process> processes;
    for (const auto& [index, process] : _processes)
        processes.push_back(process);
    return processes;
}

// Capture

double VLPulseAudioCaptureBackend::nominalRate() {
    Lock lock(_connection);
    // 0 means no server or no default sink.
    if (!ensureConnected())
        return 0;
    const auto sink = _connection.describeDefaultSink(_context);
    return sink ? double(sink->rate) : 0;
}

VLSystemAudioCaptureBackend::StartResult VLPulseAudioCaptureBackend::startCapture(const std::set<pid_t>&,
                                                                                  SamplesHandler handler) {
    Lock lock(_connection);
    // Only one stream exists at a time, so any earlier one is closed first.
    closeStream();
    std::optional<VLPulseAudioConnection::SinkDescription> sink;
    if (!ensureConnected() || !(sink = _connection.describeDefaultSink(_context)))
        return {VLPulseAudioConnection::lastError(_context), Step::Tap};
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, sink->rate, sink->channels};
    _stream = pa_stream_new(_context, kPulseAudioStreamName, &sampleFormat, nullptr);
    if (!_stream)
        return {VLPulseAudioConnection::lastError(_context), Step::Tap};
    _channels = sink->channels;
    _samples = std::move(handler);
    pa_stream_set_state_callback(_stream, stateDidChange, this);
    pa_stream_set_read_callback(_stream, samplesAreReadable, this);
    pa_buffer_attr attributes{};
    // uint32_t(-1) leaves maxlength to the server. fragsize asks for deliveries of about 15 ms,
    // and PA_STREAM_ADJUST_LATENCY makes the server size its latency to match.
    attributes.maxlength = uint32_t(-1);
    attributes.fragsize = uint32_t(pa_usec_to_bytes(kPulseAudioFragment, &sampleFormat));
    if (pa_stream_connect_record(_stream, sink->monitorSource.c_str(), &attributes,
                                 PA_STREAM_ADJUST_LATENCY) < 0) {
        const int error = VLPulseAudioConnection::lastError(_context);
        closeStream();
        return {error, Step::Device};
    }
    // stateDidChange signals on each stream change, so this rechecks until the stream is ready or
    // has failed.
    _connection.waitUntil([this] { return pa_stream_get_state(_stream) != PA_STREAM_CREATING; });
    if (pa_stream_get_state(_stream) != PA_STREAM_READY) {
        const int error = VLPulseAudioConnection::lastError(_context);
        closeStream();
        return {error, Step::Start};
    }
    return {};
}

void VLPulseAudioCaptureBackend::closeStream() {
    if (_stream) {
        // Callbacks are cleared before disconnecting, so nothing is read after this returns. Only
        // a good stream can be disconnected.
        pa_stream_set_read_callback(_stream, nullptr, nullptr);
        pa_stream_set_state_callback(_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(_stream)))
            pa_stream_disconnect(_stream);
        pa_stream_unref(_stream);
        _stream = nullptr;
    }
    _samples = nullptr;
}

void VLPulseAudioCaptureBackend::stopCapture() {
    Lock lock(_connection);
    closeStream();
}

int VLPulseAudioCaptureBackend::changeExclusions(const std::set<pid_t>&) {
    // Returning 0 reports success, so the caller records the new exclusions.
    return 0; // a sink's monitor has nothing to leave out
}

bool VLPulseAudioCaptureBackend::captureIsKnown() {
    Lock lock(_connection);
    // Known only while the stream is ready and still has a handler. reconnect clears the handler
    // when the context dies.
    return _stream && _samples && pa_stream_get_state(_stream) == PA_STREAM_READY;
}

void VLPulseAudioCaptureBackend::stateDidChange(pa_stream*, void* userdata) {
    static_cast<VLPulseAudioCaptureBackend*>(userdata)->_connection.signal();
}

void VLPulseAudioCaptureBackend::samplesAreReadable(pa_stream* stream, size_t, void* userdata) {
    auto& self = *static_cast<VLPulseAudioCaptureBackend*>(userdata);
    // Each peek is paired with a drop, and the loop drains every readable fragment in one
    // callback.
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole (no data) is skipped.
        if (data && self._samples && self._channels > 0)
            self._samples(static_cast<const float*>(data), bytes / (sizeof(float) * self._channels),
                          self._channels);
        pa_stream_drop(stream);
    }
}
