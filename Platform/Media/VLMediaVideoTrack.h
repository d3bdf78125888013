#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLSize.h"
#include "Platform/Media/VLMediaByteSource.h"

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class VLMediaInput;
class VLMediaVideoDecoder;
class VLSurface;
struct AVFrame;

// The pictures of one item, decoded on a thread of their own ("app.velto.video") with a demuxer of their
// own over the item's source. The thread keeps at most kDecodedAhead frames beyond the one showing, and
// converts them into BGRA surfaces only while someone wants pictures; it sleeps otherwise.
//
// Surfaces come from a pool of at most kSurfaces, reused: one still held elsewhere (its shared_ptr shared,
// or in use) is never written; with all of them held, the frame is dropped rather than waited for.
//
// Whoever reads pictures drives the track: asking for the picture at a time lets go of the frames before
// it, and the thread decodes on.
//
// Threads: any; the decoder, the input and the pool belong to the track's thread, the frame queue and the
// state to _lock.
class VLMediaVideoTrack {
public:
    static constexpr size_t kSurfaces = 8;
    static constexpr size_t kDecodedAhead = 4;
    // Of those, converted ahead: enough for the next picture to be on time, while the few surfaces that go
    // round stay warm in memory.
    static constexpr size_t kConvertedAhead = 2;

    // Called on the track's thread when it opened or failed, and when the picture at a seek's time decoded.
    using Changed = std::function<void()>;

    // Starts opening at once; with an input already open over the source, takes it over instead.
    static std::unique_ptr<VLMediaVideoTrack> create(std::shared_ptr<VLMediaByteSource> source,
                                                     Changed changed,
                                                     std::unique_ptr<VLMediaInput> input = nullptr);
    // Stops and joins the thread; the pool's surfaces go with the last holder.
    ~VLMediaVideoTrack();
    VLMediaVideoTrack(const VLMediaVideoTrack&) = delete;
    VLMediaVideoTrack& operator=(const VLMediaVideoTrack&) = delete;

    bool isOpened() const;
    // The picture at the last seek's time (or the first) is decoded.
    bool isReady() const;
    VLErrorRef failure() const;
    VLSize presentationSize() const;
    // Seconds; NaN until opened, +∞ when the medium doesn't tell.
    double duration() const;

    // The frames from the time on; the picture at it is shown next.
    void seek(double seconds);
    // Counted: pictures are converted while the count is above 0.
    void addPictureWanter();
    void removePictureWanter();

    struct Picture {
        std::shared_ptr<VLSurface> surface;
        // Which frame it is, and which seek it follows.
        uint64_t serial = 0;
        uint64_t seekCount = 0;
        explicit operator bool() const { return bool(surface); }
    };
    // The converted frame whose span holds the time (the last one from its start on); none while it isn't
    // known or converted yet.
    Picture pictureAt(double seconds);
    // Seeks asked so far.
    uint64_t seekCount() const;

    // Called once, on the track's thread, at the next change of what pictureAt can give.
    using Watcher = std::function<void()>;
    // The start of the first picture pictureAt can give that is newer than the one with the serial and seek
    // count (converted, and its end known); NaN once the track failed, as none will come. Without one, the
    // watcher is kept, and called at the next change (a frame decoded or converted, a seek done, a
    // failure), so that readers wait on that, not on a timer.
    std::optional<double> pictureAfter(uint64_t serial, uint64_t seekCount, Watcher watcher);

    // For tests: the thread's id while it runs (0 otherwise), and the pool's size.
    pid_t threadId() const { return _threadId.load(); }
    size_t poolSize() const;
    // Ready, with every frame it may hold ahead decoded, and converted when wanted: nothing to do until read.
    bool isIdle() const;

private:
    struct Frame {
        std::shared_ptr<AVFrame> decoded;
        double start = 0;
        double end = 0; // +∞ for the last one, until the next one decoded
        uint64_t serial = 0;
        std::shared_ptr<VLSurface> surface;
        bool dropped = false; // no surface was free
    };

    VLMediaVideoTrack(std::shared_ptr<VLMediaByteSource> source, Changed changed);
    void run();
    bool open();
    // One step of work; false when there is none.
    bool step(std::unique_lock<std::mutex>& lock);
    void decodeOne(std::unique_lock<std::mutex>& lock);
    void convertOne(std::unique_lock<std::mutex>& lock, Frame& frame);
    struct PooledSurface {
        std::shared_ptr<VLSurface> surface;
        int writes = 0;
    };
    // A surface of the pool no one holds, made when there is room; null when all are held.
    PooledSurface* freeSurface();
    void fail(const VLErrorRef& error);
    // Under _lock.
    bool hasWork() const;
    // Until a picture is read after loading or a seek, only what the first one needs is decoded: the frames
    // up to the one at the time, and no further once that one is known, unless a reader asked past it.
    size_t framesToHold() const { return _pictureRead ? kDecodedAhead + 1 : _ready && !_readPast ? 1 : 2; }
    // Only the first picture is wanted before one is read.
    size_t framesToConvert() const {
        return _wanters > 0 ? std::min(_frames.size(), _pictureRead ? kConvertedAhead + 1 : 1) : 0;
    }
    // Under _lock: where the frame at the index ends; NaN while that isn't known. Until the next frame
    // decodes, the only one is taken to last part of a frame's duration, so that a first picture needn't
    // wait for the second.
    double endOf(size_t index) const;
    // Calls the watchers kept so far, with the lock let go meanwhile.
    void notifyWatchers(std::unique_lock<std::mutex>& lock);
    // Waits while the source has nothing; false to give the read up.
    bool waitForSource();

    std::shared_ptr<VLMediaByteSource> _source;
    const Changed _changed;
    std::thread _thread;
    std::atomic<pid_t> _threadId{0};

    mutable std::mutex _lock; // guards what follows, up to the thread's own
    std::condition_variable _work;
    bool _stopping = false;
    bool _sourceReadable = false;
    bool _opened = false;
    bool _ready = false;
    VLErrorRef _failure;
    VLSize _presentationSize;
    double _duration = 0;
    double _frameDuration = 0;
    std::deque<Frame> _frames;
    bool _decodedToEnd = false;
    std::optional<double> _seekTime;
    double _target = 0; // the time whose picture shows first after the last seek
    uint64_t _seekCount = 0;
    int _wanters = 0;
    bool _pictureRead = false; // since loading or the last seek
    bool _readPast = false;    // asked, before one was read, for a time past the frames held
    std::vector<Watcher> _watchers;

    // The track's thread.
    std::unique_ptr<VLMediaInput> _input;
    std::unique_ptr<VLMediaVideoDecoder> _decoder;
    std::vector<PooledSurface> _pool;
    uint64_t _serial = 0;
    std::atomic<size_t> _poolSize{0};
};
