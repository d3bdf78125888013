/*
 * Runs a GLib main context on a thread of its own that watches a nonblocking timerfd, and blocks
 * the caller in join until it ends. When the fd is readable the callback reads the expiry count,
 * asks onExpiry whether to go on and, if so, rearms the timer through arm. Loop lives on the
 * thread's stack; its references to arm and onExpiry stay valid because the caller waits in join.
 */
#include "bench/Support/VLBenchmarkTimerfdLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

void VLBenchmarkRunTimerfdLoop(const std::function<void(int timerfd)>& arm,
                               const std::function<bool()>& onExpiry) {
    std::thread([&] {
        GMainContext* context = g_main_context_new();
        const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        GSource* source = g_unix_fd_source_new(timer, G_IO_IN);
        struct Loop {
            int timer;
            const std::function<void(int)>& arm;
            const std::function<bool()>& onExpiry;
            bool running = true;
        } loop{timer, arm, onExpiry};
        g_source_set_callback(source, G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
                                  auto* loop = static_cast<Loop*>(data);
                                  uint64_t expiries = 0;
                                  // A failed read, such as a wake-up with nothing to read on the
                                  // nonblocking fd, neither counts an expiry nor calls onExpiry.
                                  if (read(loop->timer, &expiries, sizeof expiries) < 0)
                                      return G_SOURCE_CONTINUE;
                                  loop->running = loop->onExpiry();
                                  if (loop->running)
                                      loop->arm(loop->timer);
                                  return G_SOURCE_CONTINUE;
                              }),
                              &loop, nullptr);
        g_source_attach(source, context);
        // Armed only after the source is attached, so even a first expiry that is already due is
        // seen.
        arm(timer);
        // Blocks in each iteration until a source dispatches, so the thread sleeps between
        // expiries.
        while (loop.running)
            g_main_context_iteration(context, TRUE);
        // The source is destroyed before the fd is closed, so the context never polls a closed
        // descriptor.
        g_source_destroy(source);
        g_source_unref(source);
        close(timer);
        g_main_context_unref(context);
    }).join();
}
