#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// What every PulseAudio client of ours shares: a threaded main loop of its own, started on first use,
// its lock, contexts that never spawn a daemon, bounded waits for the server, and the default sink's
// description. Each client keeps its own context and decides what to do when the server goes away.
//
// Threads: the loop's thread runs every callback with the loop's lock held. Everything else is called
// under a Lock, off the loop's thread; the waits release the lock while they sleep.
class VLPulseAudioConnection final {
public:
    // How long a wait for the server lasts at most: a server that doesn't answer counts as none. Generous,
    // since on a busy machine a live server's round trips take seconds, and a live server taken for none
    // leaves the process without sound.
    static constexpr double kServerTimeout = 10.0;

    struct SinkDescription {
        std::string name;
        std::string monitorSource;
        uint32_t rate = 0;
        uint8_t channels = 0;
    };

    // The loop's thread takes the name (the OS keeps its first 15 bytes).
    explicit VLPulseAudioConnection(std::string threadName);
    // Stops the loop; the clients' contexts and streams must be gone by then.
    ~VLPulseAudioConnection();
    VLPulseAudioConnection(const VLPulseAudioConnection&) = delete;
    VLPulseAudioConnection& operator=(const VLPulseAudioConnection&) = delete;

    // Starts the loop on first use and holds its lock.
    class Lock {
    public:
        explicit Lock(VLPulseAudioConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* _mainloop;
    };

    // Null until a Lock started the loop.
    pa_threaded_mainloop* mainloop() const { return _mainloop; }

    // Under the lock. A new context named "Velto", connecting to the default server without spawning
    // one; `stateChanged` runs on the loop's thread at each change of its state and must signal the loop.
    // With `waitForServer` it waits for a server that is not there yet. Null when PulseAudio can't make
    // one.
    using StateCallback = void (*)(pa_context* context, void* userdata);
    pa_context* connect(StateCallback stateChanged, void* userdata, bool waitForServer);
    // Under the lock. Forgets the context's callbacks, disconnects and releases it.
    void disconnect(pa_context* context);

    // Under the lock. Waits until the condition holds or `seconds` have passed; whether it holds. A timer
    // on the loop ends the wait; every change signalled on the loop checks the condition again.
    bool waitUntil(const std::function<bool()>& condition, double seconds = kServerTimeout);
    // Under the lock. Whether the context became ready within the server timeout.
    bool waitUntilReady(pa_context* context);
    // Under the lock. Waits for the operation (unreferenced afterwards) within the server timeout; whether
    // it ended.
    bool waitFor(pa_operation* operation);
    // Under the lock, on a ready context. The default sink's name, monitor, rate and channels; nothing
    // when there is no default sink or the server doesn't tell within the timeout.
    std::optional<SinkDescription> describeDefaultSink(pa_context* context);

    // From the loop's thread: wakes the waits.
    void signal();
    // PulseAudio's last error on the context, never 0 (refused when there is no context).
    static int lastError(pa_context* context);

private:
    const std::string _threadName;
    std::once_flag _started;
    pa_threaded_mainloop* _mainloop = nullptr; // made on first use, then fixed
};
