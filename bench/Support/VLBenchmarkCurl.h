#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Runs the curl tool on the URL, its body written to `output` (/dev/null: dropped), and waits for it;
// whether it succeeded. For benchmarks that measure a download against curl's.
bool VLBenchmarkRunCurl(const std::string& url, const std::string& output = "/dev/null");

// The same, the body kept in memory as a download that hands it back does: in a file of a tmpfs, whose
// fresh pages the kernel clears as it clears a buffer's, removed again.
bool VLBenchmarkRunCurlIntoMemory(const std::string& url);

// libcurl in this process keeping the body in memory, as a download that hands it back must: one buffer
// sized by the announced length and filled once, in huge pages as the download's, so that both pay the
// same fresh pages. The body's length, or nothing when the transfer failed.
std::optional<size_t> VLBenchmarkCurlIntoBuffer(const std::string& url);
