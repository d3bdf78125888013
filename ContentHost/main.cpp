// VeltoContent: the process that the main application starts to run widgets. The application's
// connection is a stream socket on descriptor 3; a SOCK_SEQPACKET socket on descriptor 4, when there
// is one, carries window mirrors. SIGTERM, SIGINT and SIGHUP end it as the connection's closing does,
// with 128 and the signal's number.
#include "ContentHost/ContentHostAgent.h"
#include "ContentHost/ContentHostApplication.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/Log/VLLogLevels.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Launcher/VLManager.h"
#include "Core/Runtime/VLProcessTemporaryDirectory.h"
#include "Platform/Foundation/VLHeapSettings.h"
#include "Platform/Foundation/VLMainQueue.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr int kConnectionDescriptor = 3;
constexpr int kAppPortDescriptor = 4;
// How long the runtimes' threads get to end once the connection closed.
constexpr std::chrono::seconds kEndingGrace{5};

int socketType(int descriptor) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 ? type : -1;
}

bool isUnixSeqpacketSocket(int descriptor) {
    sockaddr_storage address = {};
    socklen_t length = sizeof address;
    return socketType(descriptor) == SOCK_SEQPACKET &&
           getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

bool isConnectedStreamSocket(int descriptor) {
    sockaddr_storage peer = {};
    socklen_t length = sizeof peer;
    return socketType(descriptor) == SOCK_STREAM &&
           getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

void closeOnExec(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFD);
    if (flags >= 0)
        fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

// What a signal ends: GLib's handler only notes it, and the agent's connection closes on the main queue,
// which ends the program as the application's closing it does. Main thread.
struct Ending {
    std::weak_ptr<ContentHostAgent> agent;
    int signal = 0; // the first that came
};

// Waits for the runtimes' threads to end, for the grace at most, while the main queue goes on: a launch
// that ends meanwhile lets go of its runtime there.
bool waitForThreadsToEnd(std::chrono::nanoseconds grace) {
    auto ended = std::make_shared<std::optional<bool>>(); // the main queue's
    std::thread waiter([grace, ended] {
        const bool finished = VLRunLoopThread::waitUntilAllFinished(grace);
        VLMainQueue::async([ended, finished] { *ended = finished; });
    });
    while (!ended->has_value())
        g_main_context_iteration(g_main_context_default(), TRUE);
    waiter.join();
    return **ended;
}

void endOnSignals(Ending& ending) {
    struct Source {
        Ending* ending;
        int signal;
    };
    static Source sources[] = {{&ending, SIGTERM}, {&ending, SIGINT}, {&ending, SIGHUP}};
    for (Source& source : sources) {
        g_unix_signal_add(
            source.signal,
            [](gpointer data) -> gboolean {
                const Source& source = *static_cast<Source*>(data);
                if (!source.ending->signal)
                    source.ending->signal = source.signal;
                if (std::shared_ptr<ContentHostAgent> agent = source.ending->agent.lock())
                    agent->connection()->close();
                return G_SOURCE_CONTINUE;
            },
            &source);
    }
}

} // namespace

int main() {
    // A burst of script messages allocates a few megabytes on the engine's thread and frees them on the
    // main thread, and its frames do the same between the main thread and the writer: kept for the next.
    VLHeapSettings::keepFreedMemoryForReuse();
    // Before anything opens a descriptor that could take number 4.
    const std::optional<int> appPort =
        isUnixSeqpacketSocket(kAppPortDescriptor) ? std::optional<int>(kAppPortDescriptor) : std::nullopt;
    closeOnExec(kConnectionDescriptor);
    closeOnExec(kAppPortDescriptor);
    if (!isConnectedStreamSocket(kConnectionDescriptor)) {
        std::fprintf(stderr, "VeltoContent: descriptor 3 is not a connected stream socket\n");
        return 2;
    }
    VLLogSetLevelFromEnvironment();
    Ending ending;
    endOnSignals(ending);

    ContentHostApplication application;
    application.setActivationPolicy(ContentHostApplication::ActivationPolicy::Prohibited);
    std::shared_ptr<ContentHostAgent> agent = ContentHostAgent::create(kConnectionDescriptor, appPort);
    ending.agent = agent;
    agent->setTerminationHandler([&application] { application.terminate(); });
    application.run([&application, &agent] {
        application.setActivationPolicy(ContentHostApplication::ActivationPolicy::Accessory);
        agent->applicationDidFinishLaunching();
    });

    agent.reset();
    const bool ended = waitForThreadsToEnd(kEndingGrace);
    // Whatever is left there is no one's now: the folder of a script that never returns (its thread
    // cannot be waited for), or of a runtime whose launch had not ended.
    VLRemoveProcessTemporaryDirectory("Velto-runtimes");
    // What the widgets stored is on the disk before the process goes.
    VLManager::flushStorage();
    VLLogFlush();
    const int status = ending.signal ? 128 + ending.signal : 0;
    if (!ended)
        _exit(status);
    return status;
}
