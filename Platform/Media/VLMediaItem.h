#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLSize.h"
#include "Platform/Media/VLMediaAudioQueue.h"
#include "Platform/Media/VLMediaByteSource.h"
#include "Platform/Media/VLMediaVideoTrack.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class VLAudioOutput;
class VLMediaAudioDecoder;
class VLMediaInput;
class VLMediaVideoOutput;
class VLDelayedBlock;

// One medium loaded for playing: its byte source opened on a decode thread of its own
// ("app.velto.media.decode"), which reads, decodes and converts the audio into a queue of at most
// kDecodedAhead seconds, and plays it through one VLAudioOutput while its player plays (opened at play,
// closed at pause and unload; VLMediaNullOutput when no real output opens). The output starts once a tenth
// of a second is decoded; the rest of the queue follows the output's first block. The thread sleeps on a
// wake counter while the queue is full, while it is paused, or while a remote source waits for bytes: an
// idle item wakes nobody.
//
// A medium with video also decodes its pictures (VLMediaVideoTrack, its own thread and demuxer over the
// same source) for the outputs added to it; it is ready once its first picture is decoded too. Without
// sound, its time runs on VLClock.
//
// An item is made for any source; one that can't be read fails. Its status goes from unknown to ready
// (stream information read, a decoder opened for the best audio stream, a first frame decoded) or to
// failed. Errors are the byte source's own when reading it failed, else VLMediaErrorDomain's.
//
// Time: while the output plays, the media time of the frames it took less its latency; otherwise the time
// where playback stands (a seek's target, where a pause stopped it).
//
// Threads: the state getters, setHandlers() and unload() on the main queue, which the handlers are called
// on, in order; the playback calls (setRate, setGain, seek) and currentTime() from any thread. The decode
// thread owns the decoder, the output and what the queue writes; the output's render thread reads the
// queue and a few atomics. The main-queue copy of the state is touched only on the main queue.
class VLMediaItem final : public std::enable_shared_from_this<VLMediaItem> {
public:
    // What the queue holds at most, in seconds of output.
    static constexpr double kDecodedAhead = 0.5;
    // The rate of every output the engine opens; the server resamples to its own.
    static constexpr double kOutputSampleRate = 48000;
    // A remote source keeps up while at least this much lies ahead of the reader (or the rest of it).
    static constexpr uint64_t kKeepUpBytes = 256 * 1024;

    enum class Status { Unknown, ReadyToPlay, Failed };
    struct TimeRange {
        double start = 0;
        double duration = 0;
        bool operator==(const TimeRange&) const = default;
    };
    // Which of the observed values changed.
    enum class Change {
        Status,
        Duration,
        PlaybackLikelyToKeepUp,
        PlaybackBufferFull,
        LoadedTimeRanges,
        Stalled
    };
    // The player's, called on the main queue while the item is loaded.
    struct Handlers {
        std::function<void(Change change)> changed;
        std::function<void()> didPlayToEnd;
        std::function<void(const VLErrorRef& error)> didFailToPlayToEnd;
        // A seek asked with that number reached its time, or (not finished) the item failed first.
        std::function<void(uint64_t seek, bool finished)> seekDidFinish;
    };

    // Starts loading at once, or when startLoading() is called: until then the item has no thread.
    static std::shared_ptr<VLMediaItem> create(std::shared_ptr<VLMediaByteSource> source,
                                               bool loadNow = true);
    // Once; later calls do nothing. Main queue.
    void startLoading();
    bool hasStartedLoading() const { return _thread.joinable() || _unloaded; }
    bool isUnloaded() const { return _unloaded; }
    // Unloads.
    ~VLMediaItem();
    VLMediaItem(const VLMediaItem&) = delete;
    VLMediaItem& operator=(const VLMediaItem&) = delete;

    // Main queue.
    Status status() const { return _shown.status; }
    VLErrorRef error() const { return _shown.error; }
    // Seconds; +∞ when the medium doesn't tell, NaN until ready.
    double duration() const { return _shown.duration; }
    // The picture's size (the sample aspect ratio applied); zero for sound.
    VLSize presentationSize() const { return _shown.presentationSize; }
    bool isPlaybackLikelyToKeepUp() const { return _shown.likelyToKeepUp; }
    bool isPlaybackBufferFull() const { return _shown.bufferFull; }
    // The first range is all there is: a local source is loaded whole from ready on.
    std::vector<TimeRange> loadedTimeRanges() const;
    // Playback waits for bytes: the output ran dry before the end, or a remote source hasn't given
    // enough to start.
    bool isStalled() const { return _shown.stalled; }
    void setHandlers(Handlers handlers);
    // Ends the decode thread and frees the decoder, the queue, the output and the byte source. Once only;
    // nothing is called back afterwards.
    void unload();

    // Any thread. The rate of playback: 0 (or anything not finite or not above 0) holds it. The caller
    // clamps the rate to what the engine plays.
    void setRate(double rate);
    // The gain samples leave with, ramped over each render call from the last one's (the first block an
    // output plays leaves at it); taken as is (the caller clamps it).
    void setGain(float gain);
    // Moves playback to the time (NaN and negative as 0, past the end as the end); the number that
    // seekDidFinish will carry.
    uint64_t seek(double seconds);
    double currentTime() const;

    // Pictures: outputs are added and removed on the main queue; the picture at a time from any thread.
    void addOutput(const std::shared_ptr<VLMediaVideoOutput>& output);
    void removeOutput(const std::shared_ptr<VLMediaVideoOutput>& output);
    const std::vector<std::shared_ptr<VLMediaVideoOutput>>& outputs() const { return _outputs; }
    VLMediaVideoTrack::Picture pictureAt(double seconds);
    // As VLMediaVideoTrack::pictureAfter; before the pictures open, the watcher is called once they do.
    std::optional<double> pictureAfter(uint64_t serial, uint64_t seekCount,
                                       VLMediaVideoTrack::Watcher watcher);
    // For tests: the pictures' thread while it runs (0 otherwise), and whether it has nothing left to do.
    pid_t videoThreadId() const;
    bool isVideoIdle() const;

    // For tests and benchmarks: frames decoded ahead, whether the medium was decoded to its end, and the
    // decode thread's id while it runs (0 otherwise).
    size_t queuedFrames() const { return _queue.queuedFrames(); }
    bool hasDecodedToEnd() const { return _queue.isEndMarked(); }
    pid_t decodeThreadId() const { return _threadId.load(); }

private:
    // What the main queue shows, published by the decode thread when it changes.
    struct State {
        Status status = Status::Unknown;
        VLErrorRef error;
        double duration = std::numeric_limits<double>::quiet_NaN();
        bool likelyToKeepUp = false;
        bool bufferFull = false;
        std::optional<TimeRange> loadedRange;
        bool stalled = false;
        VLSize presentationSize;
        bool operator==(const State& other) const;
    };
    // What the other threads ask of the decode thread, under _commandLock.
    struct Commands {
        double rate = 0;
        std::optional<double> seekTime;
        uint64_t seekNumber = 0;
    };

    explicit VLMediaItem(std::shared_ptr<VLMediaByteSource> source);

    // Main queue.
    void show(const State& state);
    void tell(const std::function<void(const Handlers&)>& call);

    // Decode thread (VLMediaItemDecoding.cpp).
    void run();
    bool load();
    void play();
    // Runs what was asked; false once the item should stop.
    bool follow();
    // The rate asked for, and whether a seek or a new rate waits.
    double askedRate(bool& repositionWaits) const;
    void performSeek(double seconds, std::optional<uint64_t> number);
    bool decodeAhead();
    // The decoder's sink: into the queue, and what doesn't fit into the pending frames.
    std::function<void(const float* frames, size_t count, double mediaTime)> queueing();
    void writePending();
    void manageOutput();
    void openOutput();
    // Where the output stopped becomes where playback stands; what it took but didn't play yet is
    // decoded again when `keepPosition`.
    void closeOutput(bool keepPosition);
    void tellSeekFinished(bool finished = true);
    void publish();
    void fail(const VLErrorRef& error);
    // While the source waits for bytes: runs what needs no reading; false to give the read up.
    bool waitForSource();
    void waitForWork(uint32_t seen);
    void post(std::function<void(VLMediaItem&)> block);
    State currentState() const;
    // Frames decoded ahead before the output starts.
    size_t startFrames() const;
    // An output that may start, or that hasn't taken its first block yet, has what it needs first.
    bool outputWaitsForFirstBlock() const;
    double heardTime() const;

    // Pictures (VLMediaItemVideo.cpp). Decode thread: opens the track when the medium has video, waits for
    // its first picture, and plays a medium without sound on the clock.
    void openVideo();
    bool waitForVideo();
    void playWithoutSound();
    void followWithoutSound();
    // Any thread: the clock moves to a seek's time or goes on at a new rate.
    void moveClock(std::optional<double> seekTime, double rate);
    double clockTime() const;
    // Main queue: the end of a medium without sound, when its time reaches it.
    void scheduleClockEnd();

    // Render thread (VLMediaItemRendering.cpp).
    void render(float* const* channels, uint32_t channelCount, uint32_t frames);
    void wake();

    std::shared_ptr<VLMediaByteSource> _source; // dropped at unload
    std::thread _thread;
    std::atomic<pid_t> _threadId{0};
    std::atomic<uint32_t> _wakeups{0}; // counted up by whoever has work for the decode thread
    std::atomic<bool> _unloading{false};
    std::atomic<bool> _sourceReadable{false}; // the source told it may have more since the last look

    mutable std::mutex _commandLock; // guards _commands; any thread
    Commands _commands;

    // Decode thread only.
    std::unique_ptr<VLMediaInput> _input;
    std::unique_ptr<VLMediaAudioDecoder> _decoder;
    std::shared_ptr<VLAudioOutput> _output;
    bool _outputStarted = false;
    bool _ready = false;
    bool _failed = false;
    VLErrorRef _failure;
    bool _toldEnd = false;
    bool _decodedToEnd = false;
    std::optional<uint64_t> _seekToTell;
    std::optional<double> _reposition; // where decoding starts again once it may
    std::vector<float> _pending;       // decoded frames that didn't fit the queue yet
    State _published;
    double _playingRate = 0;

    // Written by the decode thread, read by the render thread.
    VLMediaAudioQueue _queue;
    std::atomic<float> _gain{1.0f};
    std::atomic<bool> _starved{false};     // the render thread ran out of frames before the end
    std::atomic<bool> _playedToEnd{false}; // the render thread took the last frame
    // The render thread took a block since the output last started; cleared by the decode thread while the
    // output is stopped.
    std::atomic<bool> _outputRendered{false};

    // Render thread only.
    float _renderedGain = 1.0f;

    // The time base: written by the decode thread, read by any. Under _timeLock.
    mutable std::mutex _timeLock;
    double _anchorTime = 0;    // where playback stands while the output doesn't play
    double _queueStart = 0;    // media time of the queue's first frame since its reset
    double _frameSeconds = 0;  // media seconds one output frame stands for
    double _outputLatency = 0; // seconds of output
    double _endTime = 0;       // the medium's end, once decoded to it
    bool _outputRuns = false;

    // The pictures: the track made by the decode thread, the number of outputs; under _videoLock.
    mutable std::mutex _videoLock;
    std::shared_ptr<VLMediaVideoTrack> _video;
    int _pictureWanters = 0;
    std::vector<VLMediaVideoTrack::Watcher> _pictureWatchers; // until the track opens
    // Decode thread: the medium has pictures and no sound; its time then runs on the clock from
    // _anchorTime at _clockStart (seconds of VLClock) at _clockRate, under _timeLock.
    bool _withoutSound = false;
    double _clockStart = 0;
    double _clockRate = 0;

    // Main queue.
    std::vector<std::shared_ptr<VLMediaVideoOutput>> _outputs;
    std::shared_ptr<VLDelayedBlock> _clockEnd;
    State _shown;
    Handlers _handlers;
    bool _unloaded = false;
};
