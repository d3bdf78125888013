#pragma once

#include "Tests/Support/VLTemporaryDirectory.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A PulseAudio server of the test's own with one null sink, "velto_test", in a private runtime and home
// directory, ready once made (it says so on a notification socket) or with the reason it isn't. Clients
// reach it through PULSE_SERVER, which use() sets and the destructor clears.
class VLPulseAudioTestServer {
public:
    static constexpr const char* kSinkName = "velto_test";

    // The sink runs at `sinkRate`; the server's default sample spec is at `defaultRate`, so that a test
    // can tell the two apart.
    explicit VLPulseAudioTestServer(uint32_t sinkRate = 32000, uint32_t defaultRate = 44100);
    ~VLPulseAudioTestServer();
    VLPulseAudioTestServer(const VLPulseAudioTestServer&) = delete;
    VLPulseAudioTestServer& operator=(const VLPulseAudioTestServer&) = delete;

    // Empty when the server runs, else why it doesn't (tests skip with it).
    const std::string& failure() const { return _failure; }
    const std::string& address() const { return _address; }
    uint32_t sinkRate() const { return _sinkRate; }

    // Points PULSE_SERVER of this process at the server.
    void use() const;
    // Ends the server at once, as a crash would.
    void stop();

    // Records `seconds` of the sink's monitor as interleaved float32 frames at the sink's rate, waiting
    // for them. Empty when the monitor can't be read.
    std::vector<float> recordMonitor(double seconds, unsigned channels = 2) const;
    // How far ahead of the clock the sink has rendered, in seconds, as the server tells; nothing when it
    // can't be asked.
    std::optional<double> sinkLatency() const;

    // A program run with the given environment added (and the given standard input, unless -1), which
    // dies with the test; -1 when it can't start.
    static pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& additions,
                       int input = -1);

private:
    VLTemporaryDirectory _directory{"velto-pulse"};
    const uint32_t _sinkRate;
    pid_t _pid = -1;
    std::string _failure;
    std::string _address;
};
