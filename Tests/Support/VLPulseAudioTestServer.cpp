/*
 * Runs a private PulseAudio daemon for tests and talks to it as a client. The constructor writes a
 * daemon.conf with the default rate into a temporary home, spawns pulseaudio with an anonymous
 * native socket and a null sink at the sink rate, and waits up to 30 s for READY=1 on a datagram
 * socket passed as NOTIFY_SOCKET, or for the child to exit. A failure is kept as text in _failure
 * rather than thrown. recordMonitor and sinkLatency each open a connection of their own to
 * _address; stop kills and reaps the daemon.
 */
#include "Tests/Support/VLPulseAudioTestServer.h"

#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

VLPulseAudioTestServer::VLPulseAudioTestServer(uint32_t sinkRate, uint32_t defaultRate)
    : _sinkRate(sinkRate) {
    // The daemon finds this config through XDG_CONFIG_HOME, set below to this directory's .config.
    std::filesystem::create_directories(_directory / ".config" / "pulse");
    std::ofstream(_directory / ".config" / "pulse" / "daemon.conf")
        << "default-sample-rate = " << defaultRate << "\n";
    const std::string notifyPath = (_directory / "notify").string();
    const int notify = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", notifyPath.c_str());
    // Bound before the daemon starts, so its readiness datagram has somewhere to land.
    if (bind(notify, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        _failure = "can't make the notification socket";
        close(notify);
        return;
    }
    const std::string home = _directory.path().string();
    _pid = spawn(
        {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
         "--load=module-native-protocol-unix auth-anonymous=1",
         std::string("--load=module-null-sink sink_name=") + kSinkName + " rate=" + std::to_string(sinkRate)},
        {"XDG_RUNTIME_DIR=" + home, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
         "NOTIFY_SOCKET=" + notifyPath});
    // A pidfd turns readable when the child exits, so a daemon that dies ends the poll early
    // instead of after 30 s; with no child, the -1 entry is ignored by poll.
    const int exited = _pid > 0 ? int(syscall(SYS_pidfd_open, _pid, 0)) : -1;
    // Ready, or gone: whichever comes first.
    pollfd waits[2] = {{notify, POLLIN, 0}, {exited, POLLIN, 0}};
    char message[256] = {};
    // Failure is any of: no child, a timeout or poll error, an exit with no datagram, or a message
    // without READY=1. For example, a daemon that exits at once wakes the poll through the pidfd
    // while waits[0] stays unset.
    if (_pid <= 0 || poll(waits, 2, 30000) <= 0 || !(waits[0].revents & POLLIN) ||
        recv(notify, message, sizeof message - 1, 0) <= 0 ||
        std::string(message).find("READY=1") == std::string::npos)
        _failure = "no PulseAudio server could start here";
    close(notify);
    if (exited >= 0)
        close(exited);
    // Set even on failure; it names the native socket under XDG_RUNTIME_DIR, which is this
    // directory.
    _address = "unix:" + (_directory / "pulse" / "native").string();
}

VLPulseAudioTestServer::~VLPulseAudioTestServer() {
    // stop does nothing when the server never started or has already been stopped.
    stop();
    unsetenv("PULSE_SERVER");
}

void VLPulseAudioTestServer::use() const {
    setenv("PULSE_SERVER", _address.c_str(), 1);
}

void VLPulseAudioTestServer::stop() {
    if (_pid <= 0)
        return;
    // SIGKILL leaves the daemon no chance to clean up; waitpid reaps it, and a _pid of -1 turns
    // later calls into no-ops.
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
}

std::vector<float> VLPulseAudioTestServer::recordMonitor(double seconds, unsigned channels) const {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, _sinkRate, uint8_t(channels)};
    // Small fragments, so that the recording starts close to the call.
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    // Ten milliseconds of audio: at 32000 Hz, stereo float32, that is 320 frames or 2560 bytes.
    attributes.fragsize = uint32_t(pa_usec_to_bytes(10000, &format));
    const std::string monitor = std::string(kSinkName) + ".monitor";
    int error = 0;
    pa_simple* recording = pa_simple_new(_address.c_str(), "Velto test", PA_STREAM_RECORD, monitor.c_str(),
                                         "monitor", &format, nullptr, &attributes, &error);
    if (!recording)
        return {};
    // Sized as seconds × rate × channels: 0.5 s at 32000 Hz stereo is 32000 floats, and
    // pa_simple_read blocks until all of them are filled.
    std::vector<float> frames(size_t(seconds * _sinkRate) * channels);
    // On a read error the vector is emptied rather than returned half filled.
    if (pa_simple_read(recording, frames.data(), frames.size() * sizeof(float), &error) < 0)
        frames.clear();
    pa_simple_free(recording);
    return frames;
}

std::optional<double> VLPulseAudioTestServer::sinkLatency() const {
    // A main loop and context are made for this one query, driven by hand, and freed before
    // returning.
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Velto test");
    std::optional<double> latency;
    if (pa_context_connect(context, _address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        pa_context_state_t state;
        // Blocks in the loop until the context is ready or has failed or terminated.
        while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
            pa_mainloop_iterate(loop, 1, nullptr);
        pa_operation* operation =
            state == PA_CONTEXT_READY
                ? pa_context_get_sink_info_by_name(
                      context, kSinkName,
                      [](pa_context*, const pa_sink_info* info, int end, void* userdata) {
                          // The callback also runs once more with end set; only the entry carrying
                          // info sets the latency, converted from microseconds: 25000 µs gives
                          // 0.025.
                          if (end == 0 && info)
                              *static_cast<std::optional<double>*>(userdata) =
                                  double(info->latency) / PA_USEC_PER_SEC;
                      },
                      &latency)
                : nullptr;
        // Waits for the operation to finish, so the callback has run before latency is returned.
        while (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_mainloop_iterate(loop, 1, nullptr);
        if (operation)
            pa_operation_unref(operation);
        pa_context_disconnect(context);
    }
    // Unreferenced whether or not the connection succeeded.
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return latency;
}

pid_t VLPulseAudioTestServer::spawn(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& additions, int input) {
    // The additions are placed ahead of the inherited environment.
    std::vector<std::string> environment = additions;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // Taken before fork so the child can tell whether its parent has already gone.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // PDEATHSIG kills the child when the parent dies; if the parent died between fork and
        // prctl, getppid no longer matches and the child exits on its own.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        if (input >= 0)
            dup2(input, STDIN_FILENO);
        // The program's output and errors are discarded.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec fails; _exit runs none of the parent's atexit handlers or stream
        // flushes in the child.
        _exit(127);
    }
    // A failed fork's -1 is passed back as the failure value.
    return pid;
}
