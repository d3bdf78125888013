/*
 * Runs a real PulseAudio test server, has a separate pacat process play a 440 Hz tone into it, and
 * checks that a system-audio monitor on the PulseAudio backend hears it. The test passes when the
 * observer is told the monitor became active, the snapshot's loudest band holds 440 Hz, and the
 * log reports capturing at 44100 Hz. Tone feeds the player through a pipe, and HeardObserver lets
 * the test wait for the first activity. The test is skipped when the server reports a failure.
 */
#include "Supports/SystemAudio/VLPulseAudioCaptureBackend.h"

#include "Core/Engine/Log/VLLog.h"
#include "Platform/Foundation/VLUserDefaults.h"
#include "Supports/SystemAudio/VLSystemAudioMonitor.h"
#include "Supports/SystemAudio/VLSystemAudioObserver.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Support/VLPulseAudioTestServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kPulseRate = 44100;

// A 440 Hz tone as stereo float32 frames, written on from where the last write ended. A write returns
// once the player took the frames in: the pipe and the player's 20 ms hold little of it.
class Tone {
public:
    void write(int descriptor, double seconds) {
        // Two floats per stereo frame: 0.5 s gives 22050 frames, so 44100 floats.
        std::vector<float> frames(2 * size_t(seconds * kPulseRate));
        // _position counts frames across calls, so the next write continues the sine with no jump
        // in phase.
        for (size_t frame = 0; frame < frames.size() / 2; ++frame, ++_position)
            frames[2 * frame] = frames[2 * frame + 1] =
                float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(_position) / kPulseRate));
        const auto* bytes = reinterpret_cast<const char*>(frames.data());
        size_t remaining = frames.size() * sizeof(float);
        while (remaining > 0) {
            const ssize_t written = ::write(descriptor, bytes, remaining);
            // A failed write, or one that wrote nothing, ends the loop instead of retrying
            // forever.
            if (written <= 0)
                return;
            bytes += written;
            remaining -= size_t(written);
        }
    }

private:
    uint64_t _position = 0;
};

class HeardObserver final : public VLSystemAudioObserver {
public:
    void systemAudioMonitorActiveDidChange(bool active) override {
        std::lock_guard lock(_lock);
        // Latches: a later false doesn't clear it, so waitUntilActive succeeds once any activity
        // was reported.
        _wasActive |= active;
        _changed.notify_all();
    }
    bool systemAudioObserverIsLive() override { return true; }
    // Waits until the monitor said it hears sound, at most `limit`.
    bool waitUntilActive(std::chrono::seconds limit) {
        std::unique_lock lock(_lock);
        return _changed.wait_for(lock, limit, [this] { return _wasActive; });
    }

private:
    std::mutex _lock; // guards _wasActive
    std::condition_variable _changed;
    bool _wasActive = false;
};

} // namespace

TEST(VLPulseAudioCaptureBackend, CapturesWhatAnotherProgramPlaysAtTheServersRate) {
    VLPulseAudioTestServer server(kPulseRate, kPulseRate);
    if (!server.failure().empty())
        GTEST_SKIP() << server.failure();
    server.use();
    VLLogCapture log(VLLogFlagInfo | VLLogFlagDefault);
    auto monitor = VLSystemAudioMonitor::create({std::make_shared<VLPulseAudioCaptureBackend>(),
                                                 {},
                                                 {},
                                                 std::make_shared<VLUserDefaults>(),
                                                 "pulse-test"});
    auto observer = std::make_shared<HeardObserver>();
    // The second argument is the observer's may-ask flag; in the monitor tests only a reader that
    // may ask starts a first capture.
    monitor->addObserver(observer, true);
    // Runs what the monitor queued, so watching has started before it is checked.
    monitor->flush();
    ASSERT_TRUE(monitor->isWatching());

    // Another process plays, so that what is heard isn't ours.
    int pipe[2];
    // O_CLOEXEC keeps the player from inheriting the write end; otherwise closing ours would never
    // end its input.
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const pid_t player =
        VLPulseAudioTestServer::spawn({"pacat", "--raw", "--format=float32le", "--channels=2",
                                       "--rate=" + std::to_string(kPulseRate), "--latency-msec=20"},
                                      {"PULSE_SERVER=" + server.address(), "HOME=/nonexistent"}, pipe[0]);
    close(pipe[0]);
    ASSERT_GT(player, 0);
    Tone tone;
    tone.write(pipe[1], 0.5);
    EXPECT_TRUE(observer->waitUntilActive(std::chrono::seconds(30)));
    // Two more seconds of the tone: whatever the server's delay, the capture has heard it steadily since.
    tone.write(pipe[1], 2);
    VLSystemAudioSnapshot snapshot;
    monitor->readSnapshot(snapshot);
    EXPECT_TRUE(monitor->isCapturing());
    // Closing the write end ends pacat's input, so it exits and waitpid returns; status 0 means a
    // normal exit with code 0.
    close(pipe[1]);
    int status = -1;
    ASSERT_EQ(waitpid(player, &status, 0), player);
    EXPECT_EQ(status, 0);
    // Index of the loudest of the 128 bands. The two checks below hold when 440 Hz lies between
    // that band's low edge and the next band's.
    const auto loudest = int(std::max_element(snapshot.bands, snapshot.bands + 128) - snapshot.bands);
    EXPECT_LE(VLSystemAudioBandLowFrequency(loudest), 440);
    EXPECT_GT(VLSystemAudioBandLowFrequency(loudest + 1), 440) << "the tone's band is the loudest";

    // The monitor, and its capture, end before the server stops.
    monitor.reset();
    server.stop();
    unsetenv("PULSE_SERVER");
    // Flushed first, so every logged line is in the capture before it is read.
    VLLogFlush();
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Capturing at 44100 Hz") != std::string::npos;
    }));
}
