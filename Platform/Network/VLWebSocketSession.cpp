/*
 * Runs one detached thread per session that drives an Asio io_context, where every connection of
 * the session does its work; other threads reach that thread only through IO::post. The work guard
 * keeps run() from returning while nothing is queued. invalidateAndCancel posts the cancellation
 * of each tracked task and then, behind them, the guard's reset, so run() can return once those
 * have run and no operation is outstanding. After that, ended is set and later posts are dropped.
 * Each session captures the process-wide test authority file when it is made.
 */
#include "Platform/Network/VLWebSocketSession.h"

#include "Platform/Foundation/VLComposedCharacters.h"
#include "Platform/Network/VLWebSocketSessionIO.h"

#include <boost/asio/post.hpp>

#include <pthread.h>

namespace {

std::mutex testAuthorityLock;
std::string testAuthorityFile; // guarded by testAuthorityLock

// Returns a copy taken under the lock, so a session made while another thread sets the path sees
// the whole old path or the whole new one.
std::string currentTestAuthorityFile() {
    std::lock_guard lock(testAuthorityLock);
    return testAuthorityFile;
}

} // namespace

VLWebSocketSession::IO::IO(const std::string& testAuthorityFile) : testAuthorityFile(testAuthorityFile) {
    work.emplace(boost::asio::make_work_guard(context));
}

boost::asio::ssl::context& VLWebSocketSession::IO::tls() {
    // call_once builds the context exactly once, even when wss tasks are made on several threads
    // at the same time.
    std::call_once(tlsMade, [this] {
        boost::asio::ssl::context& made = tlsContext.emplace(boost::asio::ssl::context::tls_client);
        made.set_default_verify_paths();
        if (!testAuthorityFile.empty()) {
            // A test file that fails to load is ignored, which leaves only the system's
            // authorities.
            boost::system::error_code ignored;
            made.load_verify_file(testAuthorityFile, ignored);
        }
        made.set_verify_mode(boost::asio::ssl::verify_peer);
    });
    return *tlsContext;
}

// Checks and posts under one lock, so ended cannot be set between the check and the post.
void VLWebSocketSession::IO::post(std::function<void()> block) {
    std::lock_guard lock(endLock);
    if (!ended)
        boost::asio::post(context, std::move(block));
}

void VLWebSocketSession::setTestCertificateAuthorityFile(std::string path) {
    std::lock_guard lock(testAuthorityLock);
    testAuthorityFile = std::move(path);
}

std::shared_ptr<VLWebSocketSession>
VLWebSocketSession::create(std::string label, std::weak_ptr<VLWebSocketTaskDelegate> delegate,
                           Configuration configuration) {
    std::shared_ptr<VLWebSocketSession> session(
        new VLWebSocketSession(std::move(label), std::move(delegate), configuration));
    // The thread keeps the session until it is invalidated and its connections have let go.
    std::thread([session] { session->run(); }).detach();
    return session;
}

VLWebSocketSession::VLWebSocketSession(std::string label, std::weak_ptr<VLWebSocketTaskDelegate> delegate,
                                       Configuration configuration)
    : _label(std::move(label)), _delegate(std::move(delegate)), _configuration(configuration),
      _io(std::make_unique<IO>(currentTestAuthorityFile())) {}

VLWebSocketSession::~VLWebSocketSession() = default;

void VLWebSocketSession::run() {
    // Cut below 16 bytes because Linux thread names hold at most 15 bytes plus the terminator.
    pthread_setname_np(pthread_self(), VLStringShortenedBelowByteCount(_label, 16).c_str());
    // Sleeps in the reactor while nothing is under way: no timer is armed without a connection.
    _io->context.run();
    // From here on, posts are dropped rather than queued on a context that no thread runs.
    std::lock_guard lock(_io->endLock);
    _io->ended = true;
}

std::shared_ptr<VLWebSocketTask> VLWebSocketSession::webSocketTask(const VLURL& url,
                                                                   std::vector<std::string> protocols,
                                                                   VLWebSocketTask::ConnectionFilter filter) {
    std::lock_guard lock(_lock);
    // Identifiers come from a counter under _lock, so each task of a session gets its own.
    const uint64_t identifier = _nextTaskIdentifier++;
    std::shared_ptr<VLWebSocketTask> task(
        new VLWebSocketTask(shared_from_this(), identifier, url, std::move(protocols), std::move(filter)));
    // Called only after the shared_ptr owns the task, because makeConnection needs weak_from_this.
    task->makeConnection();
    // Pruning on each new task keeps the map to roughly the tasks still alive.
    std::erase_if(_tasks, [](const auto& entry) { return entry.second.expired(); });
    // A task asked for after invalidation is still returned, but already cancelled and not
    // tracked.
    if (_invalidated)
        task->cancel();
    else
        _tasks.emplace(identifier, task);
    return task;
}

void VLWebSocketSession::invalidateAndCancel() {
    std::vector<std::shared_ptr<VLWebSocketTask>> tasks;
    {
        std::lock_guard lock(_lock);
        // A second call does nothing: the guard has already been scheduled for reset.
        if (_invalidated)
            return;
        _invalidated = true;
        for (const auto& [identifier, weakTask] : _tasks) {
            if (std::shared_ptr<VLWebSocketTask> task = weakTask.lock())
                tasks.push_back(std::move(task));
        }
        _tasks.clear();
    }
    // Cancelled outside _lock, since each cancel takes endLock to post. Posting the cancellations
    // before the reset makes them run first on the session's thread.
    for (const auto& task : tasks)
        task->cancel();
    // Once the cancellations have run, nothing holds the thread.
    _io->post([io = _io.get()] { io->work.reset(); });
}
