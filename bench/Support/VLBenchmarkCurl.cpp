#include "bench/Support/VLBenchmarkCurl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

bool VLBenchmarkRunCurl(const std::string& url, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "curl", silent = "-sS", option = "-o", sink = output, address = url;
    char* arguments[] = {program.data(), silent.data(), option.data(), sink.data(), address.data(), nullptr};
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawnp(&child, "curl", &actions, nullptr, arguments, environ) == 0 &&
                     ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

bool VLBenchmarkRunCurlIntoMemory(const std::string& url) {
    const std::string file = "/dev/shm/velto-curl-benchmark-" + std::to_string(::getpid());
    const bool ran = VLBenchmarkRunCurl(url, file);
    std::remove(file.c_str());
    return ran;
}
