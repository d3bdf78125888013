#include "ContentHost/ContentHostScriptForwarder.h"

#include "ContentHost/ContentHostConnection.h"
#include "Platform/Foundation/VLKeyedArchiveTemplate.h"

namespace {

// Longer texts go as a dictionary, whose archive leaves them where they are rather than copying them.
constexpr size_t kLongestArchivedText = 16383;

} // namespace

ContentHostScriptForwarder::ContentHostScriptForwarder(int64_t rid, std::string name,
                                                       std::shared_ptr<ContentHostConnection> connection)
    : _rid(rid), _name(std::move(name)), _connection(std::move(connection)),
      _textMessages(std::make_shared<VLKeyedArchiveTemplate>(
          VLDictionary{{"op", "script"}, {"rid", rid}, {"name", _name}}, "message")) {}

void ContentHostScriptForwarder::jsEngine(VLJSEngine&, const VLValue& message) {
    // A text goes into the archive of the rest of the message, made once and copied around it; anything
    // else goes as a dictionary for the connection to archive.
    if (message.isString() && message.stringValue().size() <= kLongestArchivedText &&
        _textMessages->takesText(message.stringValue())) {
        _connection->sendFromMainQueue(_textMessages, message.stringValue());
        return;
    }
    // Sized for all four entries at once: a widget may post thousands of these in a row.
    VLDictionary sent;
    sent.reserve(4);
    sent.set("op", "script");
    sent.set("rid", _rid);
    sent.set("name", _name);
    if (!message.isNil())
        sent.set("message", message);
    _connection->sendFromMainQueue(std::move(sent));
}
