/*
 * Runs every transfer of a session on one detached thread, which owns the session until
 * invalidation and the last transfer end its loop. Other threads reach the session's state only
 * through post(), which queues a block under the lock and wakes libcurl's poll. Each turn of the
 * loop does these steps in order: it runs the posted blocks, lets libcurl move data with the
 * delegate held, ends each transfer's data pass, calls the tasks whose asked-for time has come,
 * and hands finished transfers back to their tasks before it sleeps.
 */
#include "Platform/Network/VLHTTPSession.h"

#include "Platform/Foundation/VLComposedCharacters.h"
#include "Platform/Network/VLHTTPDataTask.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

CURLM* makeMulti() {
    static std::once_flag initialized;
    // Global initialisation runs once per process, before the first multi handle, whichever thread
    // makes the first session.
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl_multi_init();
}

// Only the session's thread uses the store, so it needs no lock.
CURLSH* makeCookieShare(bool keepsCookies) {
    if (!keepsCookies)
        return nullptr;
    CURLSH* share = curl_share_init();
    if (share)
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return share;
}

} // namespace

std::shared_ptr<VLHTTPSession> VLHTTPSession::create(std::string label,
                                                     std::weak_ptr<VLHTTPSessionDelegate> delegate,
                                                     VLHTTPSessionConfiguration configuration) {
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<VLHTTPSession> session(
        new VLHTTPSession(std::move(label), std::move(delegate), std::move(configuration)));
    // The thread keeps the session until it is invalidated.
    std::thread([session] { session->run(); }).detach();
    return session;
}

VLHTTPSession::VLHTTPSession(std::string label, std::weak_ptr<VLHTTPSessionDelegate> delegate,
                             VLHTTPSessionConfiguration configuration)
    : _label(std::move(label)), _delegate(std::move(delegate)), _configuration(std::move(configuration)),
      _multi(makeMulti()), _cookieShare(makeCookieShare(_configuration.keepsCookies)) {
    // Transfers beyond the limit wait, in the order they came, for a connection to the host.
    curl_multi_setopt(_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(_configuration.maximumConnectionsPerHost));
}

VLHTTPSession::~VLHTTPSession() {
    curl_multi_cleanup(_multi);
    // Transfers leave the store when they end, so nothing uses it by now.
    if (_cookieShare)
        curl_share_cleanup(_cookieShare);
}

std::shared_ptr<VLHTTPDataTask> VLHTTPSession::dataTaskWithRequest(VLHTTPRequest request) {
    return std::shared_ptr<VLHTTPDataTask>(
        new VLHTTPDataTask(weak_from_this(), _nextTaskIdentifier.fetch_add(1), std::move(request)));
}

void VLHTTPSession::invalidateAndCancel() {
    post([this] {
        _invalidated = true;
        // The tasks are copied out before any is cancelled, so _tasks may change during the
        // cancellations without breaking the iteration.
        std::vector<std::shared_ptr<VLHTTPDataTask>> tasks;
        for (const auto& [identifier, task] : _tasks)
            tasks.push_back(task);
        for (const auto& task : tasks)
            task->cancelNow();
    });
}

void VLHTTPSession::post(Block block) {
    {
        std::lock_guard lock(_queueLock);
        // Once run() has ended, blocks are dropped, since no thread would run them; the lock
        // orders this check against the final clear in run().
        if (_ended)
            return;
        _queue.push_back(std::move(block));
    }
    // The wakeup happens outside the lock. It interrupts a sleeping curl_multi_poll, or makes the
    // next poll return at once, so the block runs on the next turn.
    curl_multi_wakeup(_multi);
}

void VLHTTPSession::taskDidStart(const std::shared_ptr<VLHTTPDataTask>& task) {
    _tasks.emplace(task->taskIdentifier(), task);
}

void VLHTTPSession::taskDidComplete(const VLHTTPDataTask& task) {
    _tasks.erase(task.taskIdentifier());
}

void VLHTTPSession::addTransfer(const std::shared_ptr<VLHTTPDataTask>& task, CURL* handle) {
    _transfers.emplace(handle, task);
    curl_multi_add_handle(_multi, handle);
}

void VLHTTPSession::removeTransfer(CURL* handle) {
    curl_multi_remove_handle(_multi, handle);
    // Out of the cookie store too, so that the store can go before a handle that a task keeps.
    curl_easy_setopt(handle, CURLOPT_SHARE, nullptr);
    _transfers.erase(handle);
}

void VLHTTPSession::run() {
    // Recorded here, so isCurrent() is true only on this thread.
    _thread.store(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), VLStringShortenedBelowByteCount(_label, 16).c_str());
    for (;;) {
        runPostedBlocks();
        // After invalidation the loop keeps serving any transfers that remain, until they are
        // removed.
        if (_invalidated && _transfers.empty())
            break;
        {
            // The strong reference keeps the delegate alive for the whole pass, while the write
            // callback uses the raw pointer. The pointer is cleared before the reference goes.
            const std::shared_ptr<VLHTTPSessionDelegate> held = delegate();
            _passDelegate = held.get();
            int running = 0;
            curl_multi_perform(_multi, &running);
            _passDelegate = nullptr;
        }
        // Every task with a transfer gets endDataPass after libcurl's pass, even a task that
        // received nothing in it.
        for (const auto& [handle, task] : _transfers)
            task->endDataPass();
        callDueTasks();
        finishTransfers();
        {
            std::lock_guard lock(_queueLock);
            // Blocks posted during this turn run at once, without a poll.
            if (!_queue.empty())
                continue;
        }
        // Sleeps until a socket, a libcurl timer, a posted block or a task's call needs the thread.
        curl_multi_poll(_multi, nullptr, 0, millisecondsUntilNextCall(), nullptr);
    }
    // Under the lock, so no post() can queue a block after the loop is over. Blocks still queued
    // are destroyed with what they hold.
    std::lock_guard lock(_queueLock);
    _ended = true;
    _queue.clear();
}

void VLHTTPSession::runPostedBlocks() {
    std::deque<Block> blocks;
    {
        std::lock_guard lock(_queueLock);
        // The swap takes the whole queue at once, so the lock is not held while blocks run, and
        // blocks they post wait for the next turn.
        blocks.swap(_queue);
    }
    for (Block& block : blocks) {
        block();
        block = nullptr; // what it held goes now, not after the next wait
    }
}

void VLHTTPSession::callDueTasks() {
    // An entry stays only while its task is under way and its time lies ahead. Entries for
    // completed tasks, or for tasks that no longer give a time, are dropped without a call.
    for (auto identifier = _tasksCalledLater.begin(); identifier != _tasksCalledLater.end();) {
        const auto found = _tasks.find(*identifier);
        std::shared_ptr<VLHTTPDataTask> task = found == _tasks.end() ? nullptr : found->second;
        const std::optional<VLHTTPDataTask::Clock::time_point> time =
            task ? task->availableDataCallTime() : std::nullopt;
        if (time && *time > VLHTTPDataTask::Clock::now()) {
            ++identifier;
            continue;
        }
        identifier = _tasksCalledLater.erase(identifier);
        if (time)
            task->endDataPass();
    }
}

int VLHTTPSession::millisecondsUntilNextCall() const {
    std::optional<VLHTTPDataTask::Clock::time_point> next;
    for (const uint64_t identifier : _tasksCalledLater) {
        const auto found = _tasks.find(identifier);
        const auto time = found == _tasks.end() ? std::nullopt : found->second->availableDataCallTime();
        if (time && (!next || *time < *next))
            next = time;
    }
    if (!next)
        return INT_MAX;
    // Rounded up: waking before the time would only wait again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - VLHTTPDataTask::Clock::now());
    // For example, a time 2.3 ms ahead gives 3, and a time already past gives 0, so the poll
    // returns at once.
    return int(std::clamp<int64_t>(wait.count(), 0, INT_MAX));
}

void VLHTTPSession::finishTransfers() {
    int remaining = 0;
    // Only completed transfers matter here; handles that are not in _transfers are skipped.
    while (CURLMsg* message = curl_multi_info_read(_multi, &remaining)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const auto found = _transfers.find(message->easy_handle);
        if (found == _transfers.end())
            continue;
        // The task is taken before removeTransfer erases the map entry, which may hold the last
        // reference. The result is read before the handle leaves the multi handle, because the
        // message does not outlive that removal.
        std::shared_ptr<VLHTTPDataTask> task = found->second;
        const CURLcode result = message->data.result;
        removeTransfer(message->easy_handle);
        // The transfer is already out of _transfers when the task acts on its result.
        task->transferDidEnd(result);
    }
}
