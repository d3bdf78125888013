/*
 * Routes each BroadcastChannel post to the receivers listed under its key in this process and, for
 * keys beginning "namespace\n" that the transport carries, out through the transport as well. Data
 * that arrives from the transport is checked, then delivered here with the shared remote sender as
 * its sender. Receivers are held weakly by address, so a delivery prunes dead entries, and a key
 * whose list empties is erased. Each change in whether an announced key has receivers goes through
 * _announceKey, which reads the current state under `_lock` while holding `_announceLock`, so the
 * transport hears the changes in the order they were read.
 */
#include "Modules/Network/VLBroadcastHub.h"

#include "Core/Launcher/Services/VLBroadcastTransport.h"
#include "Modules/Network/VLBroadcastMessage.h"
#include "Modules/Network/VLBroadcastReceiver.h"
#include "Modules/Network/VLBroadcastRemoteSender.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view kAnnouncedPrefix = "namespace\n";

} // namespace

VLBroadcastHub& VLBroadcastHub::sharedHub() {
    static VLBroadcastHub* hub = new VLBroadcastHub(); // outlives every caller at exit
    return *hub;
}

// For example "namespace\nowner\nchat" is announced, while any "package\n..." key is not.
bool VLBroadcastHub::isAnnouncedKey(std::string_view key) {
    return key.starts_with(kAnnouncedPrefix);
}

// Receivers

void VLBroadcastHub::addReceiver(const std::shared_ptr<VLBroadcastReceiver>& receiver,
                                 const std::string& key) {
    if (!receiver)
        return;
    bool first = false;
    {
        std::lock_guard lock(_lock);
        std::vector<Entry>& entries = _receivers[key];
        // Measured under the lock before the push, so only the call that creates the key's list
        // announces it.
        first = entries.empty();
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&](const Entry& entry) { return entry.identity == receiver.get(); });
        if (same != entries.end())
            same->receiver = receiver; // a receiver that left by dying, at the same address
        else
            entries.push_back({receiver.get(), receiver});
    }
    // Called after `_lock` is released, because _announceKey takes `_announceLock` first and would
    // otherwise invert the lock order.
    if (first)
        _announceKey(key);
}

bool VLBroadcastHub::eraseLocked(const VLBroadcastReceiver* receiver,
                                 std::map<std::string, std::vector<Entry>>::iterator found) {
    std::vector<Entry>& entries = found->second;
    // Removes every entry with that address; addReceiver keeps at most one per address.
    std::erase_if(entries, [&](const Entry& entry) { return entry.identity == receiver; });
    if (!entries.empty())
        return false;
    // Invalidates `found`; a caller must not use it after a true result.
    _receivers.erase(found);
    return true;
}

void VLBroadcastHub::removeReceiver(const VLBroadcastReceiver* receiver, const std::string& key) {
    bool emptied = false;
    {
        std::lock_guard lock(_lock);
        const auto found = _receivers.find(key);
        if (found == _receivers.end())
            return;
        emptied = eraseLocked(receiver, found);
    }
    if (emptied)
        _announceKey(key);
}

void VLBroadcastHub::removeReceiver(const VLBroadcastReceiver* receiver) {
    std::vector<std::string> emptied;
    {
        std::lock_guard lock(_lock);
        for (auto found = _receivers.begin(); found != _receivers.end();) {
            // Taken before eraseLocked, which may erase `found`; erasing from a map leaves other
            // iterators valid.
            const auto next = std::next(found);
            // Copied because erasing the node would destroy the key that `found` points to.
            std::string key = found->first;
            if (eraseLocked(receiver, found))
                emptied.push_back(std::move(key));
            found = next;
        }
    }
    for (const std::string& key : emptied)
        _announceKey(key);
}

// Transport

std::shared_ptr<VLBroadcastTransport> VLBroadcastHub::transport() const {
    std::lock_guard lock(_lock);
    return _transport;
}

void VLBroadcastHub::setTransport(std::shared_ptr<VLBroadcastTransport> transport) {
    // Held through both storing the transport and announcing its keys, so no _announceKey can slip
    // in between. The new transport hears the full list before any later change to it.
    std::lock_guard announcing(_announceLock);
    std::vector<std::string> keys;
    std::shared_ptr<VLBroadcastTransport> previous; // let go of outside the lock
    {
        std::lock_guard lock(_lock);
        previous = std::exchange(_transport, transport);
        for (const auto& [key, entries] : _receivers) {
            if (isAnnouncedKey(key))
                keys.push_back(key);
        }
    }
    // A null transport only clears the stored one; there is nothing to tell.
    if (!transport)
        return;
    for (const std::string& key : keys)
        transport->broadcastKey(key, true);
}

void VLBroadcastHub::_announceKey(const std::string& key) {
    // Package keys return before any lock is taken.
    if (!isAnnouncedKey(key))
        return;
    std::lock_guard announcing(_announceLock);
    std::shared_ptr<VLBroadcastTransport> transport;
    bool listening = false;
    {
        std::lock_guard lock(_lock);
        transport = _transport;
        // Read fresh rather than passed in, so the transport hears the current state even if a
        // receiver came or went since the change. Two calls may therefore send the same state
        // twice.
        listening = _receivers.contains(key);
    }
    if (transport)
        transport->broadcastKey(key, listening);
}

// Messages

void VLBroadcastHub::postMessage(const std::shared_ptr<VLBroadcastMessage>& message, const std::string& key,
                                 const VLBroadcastReceiver* sender, bool toSender, double sourceId,
                                 double newestId) {
    // Only announced keys look up the transport; every other key is delivered here alone.
    std::shared_ptr<VLBroadcastTransport> transport = isAnnouncedKey(key) ? this->transport() : nullptr;
    if (!transport || !transport->carriesMessagesForKey(key)) {
        _deliver(message, key, sender, toSender, sourceId, newestId);
        return;
    }
    // Written before the receivers here may take the buffers away.
    const VLData data = message->transportData();
    _deliver(message, key, sender, toSender, sourceId, newestId);
    // Sent after local delivery, so the receivers here have been handed the message before it
    // leaves.
    transport->sendBroadcastMessage(data, key);
}

bool VLBroadcastHub::hasOnlyReceiver(const VLBroadcastReceiver* receiver, const std::string& key) const {
    std::lock_guard lock(_lock);
    // With a transport set, an announced key may have listeners in other processes, so the answer
    // is false even when this receiver is the only one here.
    if (_transport && isAnnouncedKey(key))
        return false;
    const auto found = _receivers.find(key);
    // Counts entries that are dead but not yet pruned, so a dead receiver left beside a live one
    // still makes this false.
    return found != _receivers.end() && found->second.size() == 1 &&
           found->second.front().identity == receiver;
}

void VLBroadcastHub::receiveTransportedMessage(std::span<const uint8_t> data, const std::string& key) {
    if (!isAnnouncedKey(key))
        return;
    const std::shared_ptr<VLBroadcastMessage> message = VLBroadcastMessage::messageWithTransportData(data);
    // Rejects a message whose scope is not "namespace" or whose name doesn't end the key. Key
    // "namespace\nowner\nchat" accepts the name "chat" but not "hat". The owner part is not
    // checked.
    if (!message || message->scope() != "namespace" || !key.ends_with("\n" + message->name()))
        return;
    // Delivered with toSender false and the process-wide remote sender as the sender, so an entry
    // with that identity would be skipped. Both ids are -1.
    _deliver(message, key, VLBroadcastRemoteSender::shared().get(), false, -1, -1);
}

void VLBroadcastHub::_deliver(const std::shared_ptr<VLBroadcastMessage>& message, const std::string& key,
                              const VLBroadcastReceiver* sender, bool toSender, double sourceId,
                              double newestId) {
    std::vector<std::shared_ptr<VLBroadcastReceiver>> snapshot;
    bool emptied = false;
    {
        std::lock_guard lock(_lock);
        const auto found = _receivers.find(key);
        if (found != _receivers.end()) {
            std::vector<Entry>& entries = found->second;
            // Receivers gone without leaving are pruned here.
            std::erase_if(entries, [&](const Entry& entry) {
                // The sender's own entry is left out of the snapshot; it is pruned only if it has
                // died.
                if (!toSender && entry.identity == sender)
                    return entry.receiver.expired();
                // Kept to the end of the delivery, so that no receiver is destroyed under the lock.
                std::shared_ptr<VLBroadcastReceiver> receiver = entry.receiver.lock();
                // A receiver destroyed without calling removeReceiver is erased here.
                if (!receiver)
                    return true;
                snapshot.push_back(std::move(receiver));
                return false;
            });
            if (entries.empty()) {
                _receivers.erase(found);
                emptied = true;
            }
        }
    }
    // Set before any receiver is told, so takeBuffers can tell which take is the last. With no
    // receivers the count is 0.
    message->setReceiverCount(snapshot.size());
    for (const std::shared_ptr<VLBroadcastReceiver>& receiver : snapshot)
        receiver->receiveBroadcast(message, sender, sourceId, newestId);
    // A key emptied by pruning is announced as having no receivers.
    if (emptied)
        _announceKey(key);
}
