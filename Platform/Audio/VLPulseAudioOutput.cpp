/*
 * Plays the render callback's audio through a PulseAudio playback stream. open connects a context,
 * makes a corked float32 stream at the rounded rate and waits until it is ready. start flushes,
 * restarts an idle null sink and uncorks, waiting for the server's reply; stop corks and flushes
 * without waiting. Audio is made in the loop's write callback: writeSamples fills the server's
 * buffer in chunks of at most kChunkFrames, calling the render callback only while _rendering is
 * set and writing silence otherwise. _rendering is read and changed only with the loop's lock
 * held, by the owner's calls and the loop's callbacks alike.
 */
#include "Platform/Audio/VLPulseAudioOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr char kStreamName[] = "Velto";
// The driver that PulseAudio names its null sinks by.
constexpr char kNullSinkDriver[] = "module-null-sink.c";

} // namespace

VLPulseAudioOutput::~VLPulseAudioOutput() {
    // Without a loop no Lock was ever taken, so there is no context or stream to release and no
    // loop is started just to destroy one.
    if (!_connection.mainloop())
        return;
    Lock lock(_connection);
    _rendering = false;
    if (_stream) {
        // The callbacks are cleared before disconnecting, so neither the write callback nor the
        // state callback reaches this object while it is destroyed.
        pa_stream_set_write_callback(_stream, nullptr, nullptr);
        pa_stream_set_state_callback(_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(_stream)))
            pa_stream_disconnect(_stream);
        pa_stream_unref(std::exchange(_stream, nullptr));
    }
    _connection.disconnect(std::exchange(_context, nullptr));
}

bool VLPulseAudioOutput::ensureConnected() {
    if (_context && PA_CONTEXT_IS_GOOD(pa_context_get_state(_context)))
        return pa_context_get_state(_context) == PA_CONTEXT_READY || _connection.waitUntilReady(_context);
    // A failed context can't connect again: a later call makes a new one.
    if (_context && _stream)
        return false;
    // With no context, or a failed one and no stream, the old context is released and a new one
    // made. It passes false, so an absent server fails within the timeout instead of being waited
    // for.
    _connection.disconnect(std::exchange(_context, nullptr));
    _context = _connection.connect(stateDidChange, this, false);
    return _context && _connection.waitUntilReady(_context);
}

VLAudioOutput::Failure VLPulseAudioOutput::failure(Step step) const {
    return {step, VLPulseAudioConnection::lastError(_context)};
}

bool VLPulseAudioOutput::streamIsReady() const {
    return _stream && pa_stream_get_state(_stream) == PA_STREAM_READY;
}

std::optional<double> VLPulseAudioOutput::defaultSampleRate() {
    Lock lock(_connection);
    if (!ensureConnected())
        return std::nullopt;
    const auto sink = _connection.describeDefaultSink(_context);
    // This is the sink's nominal rate, not the stream's.
    return sink ? std::optional<double>(sink->rate) : std::nullopt;
}

std::optional<VLAudioOutput::Failure> VLPulseAudioOutput::open(double sampleRate, uint32_t channels,
                                                               RenderCallback render) {
    Lock lock(_connection);
    // A second open returns no failure and leaves the first stream as it was.
    if (_stream)
        return std::nullopt;
    if (!ensureConnected())
        return failure(Step::Connect);
    // A non-finite or non-positive rate becomes 0; others round, so 44100.4 gives 44100. The
    // clamps keep the rate and channel count within the spec's field widths.
    const double rate = std::isfinite(sampleRate) && sampleRate > 0 ? std::round(sampleRate) : 0;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(std::min(rate, 4e9)),
                                uint8_t(std::min<uint32_t>(channels, 255))};
    _stream = pa_stream_new(_context, kStreamName, &format, nullptr);
    if (!_stream)
        return failure(Step::Make);
    _render = std::move(render);
    _channels = channels;
    _sampleRate = rate;
    // Planar scratch, allocated here so that writeSamples never allocates. With 2 channels it
    // holds 2048 floats, and channel 1 starts at index 1024.
    _scratch.assign(size_t(kChunkFrames) * channels, 0.0f);
    for (uint32_t channel = 0; channel < channels; ++channel)
        _channelPointers.push_back(_scratch.data() + size_t(channel) * kChunkFrames);
    pa_stream_set_state_callback(_stream, streamStateDidChange, this);
    pa_stream_set_write_callback(_stream, streamWantsData, this);
    // At 48000 Hz with 2 channels (8 bytes a frame), 0.02 s gives 960 frames, which is 7680 bytes,
    // and 0.01 s gives 3840 bytes.
    const auto bytes = [&format](double seconds) {
        return uint32_t(pa_usec_to_bytes(pa_usec_t(seconds * PA_USEC_PER_SEC), &format));
    };
    pa_buffer_attr attributes;
    // A value of -1 leaves that field to the server. ADJUST_LATENCY makes it size its buffers to
    // tlength. START_CORKED keeps the stream silent until start().
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = bytes(kTargetLatency);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = bytes(kRequestLength);
    attributes.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(_stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
        return failure(Step::SetUp);
    // streamStateDidChange signals every change. A timeout gets its own status, since the
    // context's error would not show it.
    if (!_connection.waitUntil([this] { return pa_stream_get_state(_stream) != PA_STREAM_CREATING; }))
        return Failure{Step::SetUp, PA_ERR_TIMEOUT};
    if (!streamIsReady())
        return failure(Step::SetUp);
    return std::nullopt;
}

std::optional<VLAudioOutput::Failure> VLPulseAudioOutput::start() {
    Lock lock(_connection);
    if (!streamIsReady())
        return failure(Step::Start);
    // The sink is restarted and the stream flushed only when rendering has not begun. A repeated
    // start only uncorks again.
    if (!_rendering) {
        restartIdleNullSink();
        _rendering = true;
        // The silence written while corked would play first: dropped, so that the server's next request,
        // the first that the stream answers, renders.
        if (pa_operation* operation = pa_stream_flush(_stream, nullptr, nullptr))
            pa_operation_unref(operation);
    }
    // Lives on this frame. waitFor cancels the operation on timeout, so the callback never writes
    // here after return.
    struct Uncorking {
        VLPulseAudioConnection* connection;
        std::optional<bool> succeeded;
    } uncorking{&_connection, std::nullopt};
    pa_operation* operation = pa_stream_cork(
        _stream, 0,
        [](pa_stream*, int success, void* userdata) {
            auto& uncorking = *static_cast<Uncorking*>(userdata);
            uncorking.succeeded = success != 0;
            uncorking.connection->signal();
        },
        &uncorking);
    // A timeout, an unsent request and a refusal by the server all clear _rendering, so the write
    // callback goes back to silence.
    if (!_connection.waitFor(operation) || !uncorking.succeeded.value_or(false)) {
        _rendering = false;
        return failure(Step::Start);
    }
    return std::nullopt;
}

void VLPulseAudioOutput::restartIdleNullSink() {
    struct Sink {
        VLPulseAudioConnection* connection;
        bool idleNullSink = false;
    } sink{&_connection};
    // The sink the stream actually plays on, which may not be the default one.
    const uint32_t index = pa_stream_get_device_index(_stream);
    _connection.waitFor(pa_context_get_sink_info_by_index(
        _context, index,
        [](pa_context*, const pa_sink_info* info, int end, void* userdata) {
            auto& sink = *static_cast<Sink*>(userdata);
            // The sink counts as an idle null sink when it is not running and its driver is
            // PulseAudio's null sink.
            if (end == 0 && info)
                sink.idleNullSink = info->state != PA_SINK_RUNNING && info->driver &&
                                    std::strcmp(info->driver, kNullSinkDriver) == 0;
            sink.connection->signal();
        },
        &sink));
    if (!sink.idleNullSink)
        return;
    // A refusal leaves the sink as it was: the stream starts late, as it would have.
    for (const int suspended : {1, 0})
        _connection.waitFor(pa_context_suspend_sink_by_index(
            _context, index, suspended,
            [](pa_context*, int, void* userdata) {
                static_cast<VLPulseAudioConnection*>(userdata)->signal();
            },
            &_connection));
}

void VLPulseAudioOutput::stop() {
    if (!_connection.mainloop())
        return;
    Lock lock(_connection);
    // A stop before start, or a second stop, returns here. Clearing _rendering first makes the
    // write callback answer with silence from now on.
    if (!std::exchange(_rendering, false) || !streamIsReady())
        return;
    // What was written but not played is dropped: the server asks again, and hears silence, while corked.
    for (pa_operation* operation :
         {pa_stream_cork(_stream, 1, nullptr, nullptr), pa_stream_flush(_stream, nullptr, nullptr)})
        if (operation)
            pa_operation_unref(operation);
}

double VLPulseAudioOutput::latency() {
    if (!_connection.mainloop())
        return 0;
    Lock lock(_connection);
    if (!streamIsReady())
        return 0;
    pa_usec_t microseconds = 0;
    int negative = 0;
    // The reading comes from the last timing info the stream holds. It is not known until the
    // server has sent some.
    const bool known = pa_stream_get_latency(_stream, &microseconds, &negative) == 0;
    if (pa_operation* operation = pa_stream_update_timing_info(_stream, nullptr, nullptr))
        pa_operation_unref(operation);
    if (!known)
        return kTargetLatency;
    // A negative latency is reported as 0.
    return negative ? 0 : double(microseconds) / PA_USEC_PER_SEC;
}

void VLPulseAudioOutput::stateDidChange(pa_context*, void* userdata) {
    // The only job is waking the waits, which then read the state themselves.
    static_cast<VLPulseAudioOutput*>(userdata)->_connection.signal();
}

void VLPulseAudioOutput::streamStateDidChange(pa_stream*, void* userdata) {
    auto& self = *static_cast<VLPulseAudioOutput*>(userdata);
    // A failed stream renders no more.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(self._stream)))
        self._rendering = false;
    self._connection.signal();
}

void VLPulseAudioOutput::streamWantsData(pa_stream*, size_t bytes, void* userdata) {
    static_cast<VLPulseAudioOutput*>(userdata)->writeSamples(bytes);
}

void VLPulseAudioOutput::writeSamples(size_t bytes) {
    // Requests are filled one whole frame at a time; a trailing partial frame is left unwritten.
    const size_t frameBytes = sizeof(float) * _channels;
    while (bytes >= frameBytes) {
        void* memory = nullptr;
        size_t length = bytes;
        // begin_write hands out server memory of at most `length` bytes, possibly less than asked.
        // For example, a request of 7680 bytes with 2 channels may get 4096 bytes: that is 512
        // frames written now, with 3584 bytes left for the next pass.
        if (pa_stream_begin_write(_stream, &memory, &length) < 0 || !memory || length < frameBytes)
            return;
        auto* interleaved = static_cast<float*>(memory);
        const auto frames = uint32_t(std::min<size_t>(length, bytes) / frameBytes);
        for (uint32_t done = 0; done < frames;) {
            // No render call is asked for more than kChunkFrames frames, which is what the scratch
            // holds per channel.
            const uint32_t chunk = std::min(kChunkFrames, frames - done);
            float* out = interleaved + size_t(done) * _channels;
            if (!_rendering) {
                std::memset(out, 0, size_t(chunk) * frameBytes);
            } else {
                // The callback fills the planar scratch. The loop below interleaves it so that
                // frame f, channel c lands at f·channels + c.
                _render(_channelPointers.data(), _channels, chunk);
                for (uint32_t frame = 0; frame < chunk; ++frame)
                    for (uint32_t channel = 0; channel < _channels; ++channel)
                        out[size_t(frame) * _channels + channel] = _channelPointers[channel][frame];
            }
            done += chunk;
        }
        const size_t written = size_t(frames) * frameBytes;
        // The write commits the memory from begin_write. A failure stops filling this request.
        if (pa_stream_write(_stream, memory, written, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= written;
    }
}
