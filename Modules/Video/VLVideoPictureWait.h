#pragma once

#include <condition_variable>
#include <mutex>

// A frame reader's wait for a video output's next picture: told once, from the output's thread or the main
// thread, while the reader waits on its own thread. Any thread; `_told` is guarded by `_lock`.
class VLVideoPictureWait {
public:
    void tell();
    // Whether it was told within the time.
    bool waitFor(double seconds);

private:
    std::mutex _lock;
    std::condition_variable _toldChanged;
    bool _told = false;
};
