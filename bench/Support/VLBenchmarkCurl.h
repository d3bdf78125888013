#pragma once

#include <string>

// Runs the curl tool on the URL, its body written to `output` (/dev/null: dropped), and waits for it;
// whether it succeeded. For benchmarks that measure a download against curl's.
bool VLBenchmarkRunCurl(const std::string& url, const std::string& output = "/dev/null");
