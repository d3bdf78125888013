/*
 * Holds one BroadcastChannel message and converts it to and from the bytes the transport carries.
 * Its size is fixed at construction from the tree length in UTF-16 units plus the buffer bytes.
 * The buffers are shared among a post's receivers by counting takes, under `_lock`, against the
 * receiver count the hub sets. transportData writes a property-list dictionary, and
 * messageWithTransportData reads one back, rejecting any value of the wrong type.
 */
#include "Modules/Network/VLBroadcastMessage.h"

#include "Platform/Foundation/VLPropertyListSerialization.h"
#include "Platform/Foundation/VLUnicode.h"

namespace {

// Adds up the buffer byte counts; buffers of 10 and 6 bytes give 16.
uint64_t bytesOf(const std::vector<VLData>& buffers) {
    uint64_t total = 0;
    for (const VLData& buffer : buffers)
        total += buffer.size();
    return total;
}

} // namespace

VLBroadcastMessage::VLBroadcastMessage(std::string scope, std::string name, std::u16string tree,
                                       std::vector<VLData> buffers)
    : _scope(std::move(scope)), _name(std::move(name)), _tree(std::move(tree)),
      _size(sizeOfTree(_tree.size(), bytesOf(buffers))), _buffers(std::move(buffers)) {}

VLBroadcastMessage::VLBroadcastMessage(std::string scope, std::string name, uint64_t treeLength,
                                       std::vector<VLData> buffers)
    : _scope(std::move(scope)), _name(std::move(name)), _size(sizeOfTree(treeLength, bytesOf(buffers))),
      _buffers(std::move(buffers)) {}

std::shared_ptr<VLBroadcastMessage> VLBroadcastMessage::messageForPoster(std::string scope, std::string name,
                                                                         uint64_t treeLength,
                                                                         std::vector<VLData> buffers) {
    // Uses new directly because the constructor is private and std::make_shared cannot reach it.
    return std::shared_ptr<VLBroadcastMessage>(
        new VLBroadcastMessage(std::move(scope), std::move(name), treeLength, std::move(buffers)));
}

uint64_t VLBroadcastMessage::sizeOfTree(uint64_t treeLength, uint64_t bufferLength) {
    // A tree of 100 units with 16 buffer bytes weighs 2 × 100 + 16 = 216.
    return 2 * treeLength + bufferLength;
}

void VLBroadcastMessage::setReceiverCount(size_t count) {
    std::lock_guard lock(_lock);
    _receiverCount = count;
}

std::vector<VLData> VLBroadcastMessage::takeBuffers() {
    std::lock_guard lock(_lock);
    // With a count of 3, the first two takes get copies and the third gets the originals, leaving
    // `_buffers` empty, so any later take is empty. With a count of 0, the first take already gets
    // the originals.
    if (++_taken >= _receiverCount)
        return std::exchange(_buffers, {});
    return _buffers;
}

VLData VLBroadcastMessage::transportData() const {
    VLArray buffers;
    {
        // Only the buffers need the lock; the other fields are const.
        std::lock_guard lock(_lock);
        buffers.reserve(_buffers.size());
        for (const VLData& buffer : _buffers)
            buffers.emplace_back(buffer);
    }
    const VLDictionary message{{"scope", _scope},
                               {"name", _name},
                               {"tree", VLWTF8FromUTF16(_tree)},
                               {"buffers", std::move(buffers)}};
    // A failed write yields empty data instead of an error.
    return VLPropertyListSerialization::dataWithPropertyList(message).value_or(VLData());
}

std::shared_ptr<VLBroadcastMessage>
VLBroadcastMessage::messageWithTransportData(std::span<const uint8_t> data) {
    // Names and trees are script strings, lone surrogates and all.
    const VLValue message = VLPropertyListSerialization::propertyListKeepingLoneSurrogatesWithData(data);
    if (!message.isDictionary())
        return nullptr;
    const VLValue& scope = message["scope"];
    const VLValue& name = message["name"];
    const VLValue& tree = message["tree"];
    const VLValue& buffers = message["buffers"];
    // One buffer that is not data rejects the whole message.
    if (!scope.isString() || !name.isString() || !tree.isString() || !buffers.isArray())
        return nullptr;
    std::vector<VLData> bytes;
    bytes.reserve(buffers.arrayValue().size());
    for (const VLValue& buffer : buffers.arrayValue()) {
        if (!buffer.isData())
            return nullptr;
        bytes.push_back(buffer.dataValue());
    }
    // The tree is turned back from WTF-8 into UTF-16, reversing the conversion in transportData.
    return std::make_shared<VLBroadcastMessage>(scope.stringValue(), name.stringValue(),
                                                VLUTF16FromWTF8(tree.stringValue()), std::move(bytes));
}
