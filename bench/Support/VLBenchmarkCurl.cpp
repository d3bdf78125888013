/*
 * Baselines for download benchmarks. One is the curl program spawned as a child, writing to a file
 * or to a tmpfs file that is removed afterwards. The other is libcurl in this process, appending
 * the body to one buffer reserved from the announced length. The spawned runs succeed only on a
 * normal exit with status 0, and the in-process run gives the body's size or nothing.
 */
#include "bench/Support/VLBenchmarkCurl.h"

#include "Platform/Foundation/VLHugePages.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

bool VLBenchmarkRunCurl(const std::string& url, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to /dev/null; -sS keeps the progress quiet but still prints
    // errors on standard error.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "curl", silent = "-sS", option = "-o", sink = output, address = url;
    // posix_spawnp takes non-const char*, hence the mutable string copies; the array ends with the
    // null that closes argv.
    char* arguments[] = {program.data(), silent.data(), option.data(), sink.data(), address.data(), nullptr};
    pid_t child = 0;
    int status = 0;
    // Short-circuits: a failed spawn skips waitpid, and a child killed by a signal fails
    // WIFEXITED.
    const bool ran = posix_spawnp(&child, "curl", &actions, nullptr, arguments, environ) == 0 &&
                     ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

bool VLBenchmarkRunCurlIntoMemory(const std::string& url) {
    // The process id keeps concurrent benchmark processes apart; the file is removed even when
    // curl failed.
    const std::string file = "/dev/shm/velto-curl-benchmark-" + std::to_string(::getpid());
    const bool ran = VLBenchmarkRunCurl(url, file);
    std::remove(file.c_str());
    return ran;
}

namespace {

struct CurlBuffer {
    CURL* handle = nullptr;
    VLData body;
};

size_t appendToCurlBuffer(char* bytes, size_t size, size_t count, void* context) {
    auto* buffer = static_cast<CurlBuffer*>(context);
    // Capacity is 0 only before anything was appended, so the reservation is tried on the first
    // chunk; with an unknown length (-1) the vector grows as chunks come.
    if (buffer->body.capacity() == 0) {
        curl_off_t announced = -1;
        curl_easy_getinfo(buffer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0) {
            VLReserveInHugePages(buffer->body, size_t(announced));
        }
    }
    // Bytes of the body's own type: a plain memmove, where chars would be converted one at a time.
    const auto* piece = reinterpret_cast<const uint8_t*>(bytes);
    buffer->body.insert(buffer->body.end(), piece, piece + size * count);
    // Returning the full count tells libcurl every byte was taken; any other value aborts the
    // transfer.
    return size * count;
}

} // namespace

std::optional<size_t> VLBenchmarkCurlIntoBuffer(const std::string& url) {
    CurlBuffer buffer;
    buffer.handle = curl_easy_init();
    if (!buffer.handle)
        return std::nullopt;
    curl_easy_setopt(buffer.handle, CURLOPT_URL, url.c_str());
    // An empty proxy also turns off proxies named in the environment, so the transfer goes direct.
    curl_easy_setopt(buffer.handle, CURLOPT_PROXY, "");
    // As large a read as the remote session's, so that neither pays more system calls.
    curl_easy_setopt(buffer.handle, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(buffer.handle, CURLOPT_WRITEFUNCTION, &appendToCurlBuffer);
    curl_easy_setopt(buffer.handle, CURLOPT_WRITEDATA, &buffer);
    const CURLcode result = curl_easy_perform(buffer.handle);
    // Cleaned up before the result is checked, so the handle is freed on failure too.
    curl_easy_cleanup(buffer.handle);
    if (result != CURLE_OK)
        return std::nullopt;
    return buffer.body.size();
}
