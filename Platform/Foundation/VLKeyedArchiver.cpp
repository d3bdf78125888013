#include "Platform/Foundation/VLKeyedArchiver.h"

#include "Platform/Foundation/VLBinaryPropertyListWriter.h"
#include "Platform/Foundation/VLPropertyListSerialization.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using Writer = VLBinaryPropertyListWriter;
using Reference = Writer::Reference;

constexpr Reference kNone = Reference(-1);
// A thread keeps its archiver's storage for the next archive unless an archive grew it past this.
constexpr size_t kMostBytesKept = 256 * 1024;

struct ArchiveFailure {
    std::string reason;
};

// The classes of archived objects, each with one record per archive.
enum class RecordClass : uint8_t { Null, Date, Array, Dictionary };
constexpr std::array<std::string_view, 4> kClassNames{"NSNull", "NSDate", "NSArray", "NSDictionary"};

// Values archived once per archive, by open addressing in storage kept from one archive to the next:
// emptying costs what the entries cost, not the table's size.
template <typename Key, typename Hash>
class InternTable {
public:
    // The UID kept for the key, and whether the key is new (its UID then 0, to be set); the reference
    // holds until the next call.
    std::pair<uint64_t&, bool> tryEmplace(Key key) {
        if (2 * (_entries.size() + 1) > _slots.size())
            grow();
        size_t slot = slotFor(key);
        while (_slots[slot] != 0) {
            Entry& entry = _entries[_slots[slot] - 1];
            if (entry.key == key)
                return {entry.uid, false};
            slot = (slot + 1) & (_slots.size() - 1);
        }
        _entries.push_back({key, 0, slot});
        _slots[slot] = _entries.size();
        return {_entries.back().uid, true};
    }

    void clear() {
        for (const Entry& entry : _entries)
            _slots[entry.slot] = 0;
        _entries.clear();
    }

private:
    struct Entry {
        Key key;
        uint64_t uid;
        size_t slot;
    };
    // Each slot holds an entry's index + 1, or 0; a power of two of them, at most half in use.
    std::vector<size_t> _slots;
    std::vector<Entry> _entries;
    int _slotBits = 0;

    size_t slotFor(const Key& key) const {
        // Fibonacci hashing spreads keys that differ only in their high bits, such as round integers.
        return size_t((uint64_t(Hash()(key)) * 0x9E3779B97F4A7C15ull) >> (64 - _slotBits));
    }

    void grow() {
        _slotBits = std::max(_slotBits + 1, 4);
        _slots.assign(size_t(1) << _slotBits, 0);
        for (size_t index = 0; index < _entries.size(); ++index) {
            size_t slot = slotFor(_entries[index].key);
            while (_slots[slot] != 0)
                slot = (slot + 1) & (_slots.size() - 1);
            _slots[slot] = index + 1;
            _entries[index].slot = slot;
        }
    }
};

// Texts shared within an archive are short: a word at a time, multiplied in, costs less than the standard
// library's general hash, and the table spreads the result itself.
struct SharedTextHash {
    uint64_t operator()(std::string_view text) const {
        constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
        uint64_t hash = text.size();
        size_t index = 0;
        for (; index + sizeof(uint64_t) <= text.size(); index += sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, text.data() + index, sizeof(word));
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 32;
        }
        uint64_t tail = 0;
        for (; index < text.size(); ++index)
            tail = (tail << 8) | uint8_t(text[index]);
        hash = (hash ^ tail) * kMultiplier;
        return hash ^ (hash >> 32);
    }
};

// Builds archives, one at a time. Every archived object has a UID, its index in "$objects"; members
// refer to each other by UID objects of the property list, one per UID. Its tables and lists are emptied
// rather than freed between archives, so that a small message costs no allocations but its output.
class Archiver {
public:
    // Builds the archive's objects and answers its top object, for the writer to write. The root is a value
    // or a dictionary, which a caller that has only the dictionary archives as it is.
    template <typename Root>
    Reference build(const Root& root) {
        clear();
        _objects.push_back(_writer.addASCIIString("$null"));
        _classKey = _writer.addASCIIString("$class");
        const uint64_t rootUID = encodeRoot(root);
        const std::array topKeys{_writer.addASCIIString("$version"), _writer.addASCIIString("$archiver"),
                                 _writer.addASCIIString("$top"), _writer.addASCIIString("$objects")};
        const Reference rootKey = _writer.addASCIIString("root");
        const Reference rootReference = uidObject(rootUID);
        const std::array topValues{_writer.addInteger(100000), _writer.addASCIIString("NSKeyedArchiver"),
                                   _writer.addDictionary({&rootKey, 1}, {&rootReference, 1}),
                                   _writer.addArray(_objects)};
        return _writer.addDictionary(topKeys, topValues);
    }

    const Writer& writer() const { return _writer; }

    // The archiver's own lists and tables grow with the writer's objects and references.
    bool isLarge() const { return _writer.retainedBytes() > kMostBytesKept; }

private:
    Writer _writer;
    // The property-list object of each UID, and the UID objects made so far (kNone where none is).
    std::vector<Reference> _objects;
    std::vector<Reference> _uidObjects;
    // The UIDs below this may have objects: what the next archive must forget.
    size_t _uidObjectsInUse = 0;
    InternTable<std::string_view, SharedTextHash> _texts;
    InternTable<int64_t, std::hash<int64_t>> _integers;
    std::array<uint64_t, kClassNames.size()> _classes{};
    std::array<uint64_t, 2> _booleans{};
    uint64_t _null = 0;
    Reference _classKey = kNone;
    Reference _keysKey = kNone;
    Reference _objectsKey = kNone;
    Reference _timeKey = kNone;
    // The members of the containers being archived, innermost last: each container's run starts where
    // the list ended when it began, and is taken off once the container is written.
    std::vector<Reference> _memberKeys;
    std::vector<Reference> _members;

    void clear() {
        _writer.clear();
        _objects.clear();
        std::fill_n(_uidObjects.begin(), _uidObjectsInUse, kNone);
        _uidObjectsInUse = 0;
        _texts.clear();
        _integers.clear();
        _classes.fill(0);
        _booleans.fill(0);
        _null = 0;
        _keysKey = _objectsKey = _timeKey = kNone;
        _memberKeys.clear();
        _members.clear();
    }

    uint64_t add(Reference object) {
        _objects.push_back(object);
        return _objects.size() - 1;
    }

    Reference uidObject(uint64_t uid) {
        if (uid >= _uidObjects.size())
            _uidObjects.resize(std::max<size_t>({uid + 1, 2 * _uidObjects.size(), 64}), kNone);
        _uidObjectsInUse = std::max<size_t>(_uidObjectsInUse, uid + 1);
        if (_uidObjects[uid] == kNone)
            _uidObjects[uid] = _writer.addUID(uid);
        return _uidObjects[uid];
    }

    Reference key(Reference& interned, std::string_view name) {
        if (interned == kNone)
            interned = _writer.addASCIIString(name);
        return interned;
    }

    // The class record, written once per archive.
    uint64_t classUID(RecordClass archivedClass) {
        uint64_t& uid = _classes[size_t(archivedClass)];
        if (uid != 0)
            return uid;
        const std::array names{_writer.addASCIIString(kClassNames[size_t(archivedClass)]),
                               _writer.addASCIIString("NSObject")};
        const std::array keys{_writer.addASCIIString("$classname"), _writer.addASCIIString("$classes")};
        const std::array values{names[0], _writer.addArray(names)};
        uid = add(_writer.addDictionary(keys, values));
        return uid;
    }

    // An object of a class: its keys and values (two at most), then "$class".
    void setRecord(uint64_t uid, RecordClass archivedClass, std::span<const Reference> keys,
                   std::span<const Reference> values) {
        std::array<Reference, 3> allKeys{};
        std::array<Reference, 3> allValues{};
        std::copy(keys.begin(), keys.end(), allKeys.begin());
        std::copy(values.begin(), values.end(), allValues.begin());
        allKeys[keys.size()] = _classKey;
        allValues[keys.size()] = uidObject(classUID(archivedClass));
        _writer.setDictionary(_objects[uid], std::span(allKeys).first(keys.size() + 1),
                              std::span(allValues).first(keys.size() + 1));
    }

    uint64_t encodeText(std::string_view text) {
        // Keys, names and short values repeat; long texts seldom do, and hashing them costs more than
        // sharing them saves.
        if (text.size() > VLKeyedArchiveLongestSharedText)
            return add(_writer.addString(text));
        auto [uid, isNew] = _texts.tryEmplace(text);
        if (isNew)
            uid = add(_writer.addString(text));
        return uid;
    }

    uint64_t encodeRoot(const VLValue& root) { return encode(root, 1); }
    uint64_t encodeRoot(const VLDictionary& root) { return encodeDictionary(root, 1); }

    uint64_t encode(const VLValue& value, size_t depth) {
        switch (value.type()) {
        case VLValue::Type::Nil:
            throw ArchiveFailure{"Nil can't be archived"};
        case VLValue::Type::Null:
            if (_null == 0) {
                _null = add(_writer.reserve());
                setRecord(_null, RecordClass::Null, {}, {});
            }
            return _null;
        case VLValue::Type::Bool: {
            uint64_t& uid = _booleans[value.boolValue() ? 1 : 0];
            if (uid == 0)
                uid = add(_writer.addBoolean(value.boolValue()));
            return uid;
        }
        case VLValue::Type::Integer: {
            auto [uid, isNew] = _integers.tryEmplace(value.integerValue());
            if (isNew)
                uid = add(_writer.addInteger(value.integerValue()));
            return uid;
        }
        case VLValue::Type::Double:
            return add(_writer.addReal(value.doubleValue()));
        case VLValue::Type::String:
            return encodeText(value.stringValue());
        case VLValue::Type::Data:
            return add(_writer.addData(value.dataValue()));
        case VLValue::Type::Date: {
            const uint64_t uid = add(_writer.reserve());
            const Reference timeKey = key(_timeKey, "NS.time");
            const Reference time =
                _writer.addReal(value.dateValue().secondsSince1970 - VLTimeIntervalSince1970OfReferenceDate);
            setRecord(uid, RecordClass::Date, {&timeKey, 1}, {&time, 1});
            return uid;
        }
        case VLValue::Type::Array:
            return encodeArray(value.arrayValue(), depth);
        case VLValue::Type::Dictionary:
            return encodeDictionary(value.dictionaryValue(), depth);
        }
        return 0;
    }

    // The container takes its UID before its members, as the platform's archiver numbers them.
    uint64_t reserveContainer(size_t depth) {
        if (depth > VLKeyedArchiveMaximumDepth)
            throw ArchiveFailure{VLStringWithFormat("The value nests containers deeper than %zu levels",
                                                    VLKeyedArchiveMaximumDepth)};
        return add(_writer.reserve());
    }

    uint64_t encodeArray(const VLArray& array, size_t depth) {
        const uint64_t uid = reserveContainer(depth);
        const size_t firstMember = _members.size();
        for (const VLValue& element : array) {
            const Reference member = uidObject(encode(element, depth + 1));
            _members.push_back(member);
        }
        const Reference objectsKey = key(_objectsKey, "NS.objects");
        const Reference objects = _writer.addArray(std::span(_members).subspan(firstMember));
        _members.resize(firstMember);
        setRecord(uid, RecordClass::Array, {&objectsKey, 1}, {&objects, 1});
        return uid;
    }

    uint64_t encodeDictionary(const VLDictionary& dictionary, size_t depth) {
        const uint64_t uid = reserveContainer(depth);
        const size_t firstMember = _members.size();
        const size_t firstKey = _memberKeys.size();
        for (const auto& [name, element] : dictionary) {
            const Reference memberKey = uidObject(encodeText(name));
            _memberKeys.push_back(memberKey);
            const Reference member = uidObject(encode(element, depth + 1));
            _members.push_back(member);
        }
        const std::array recordKeys{key(_keysKey, "NS.keys"), key(_objectsKey, "NS.objects")};
        const std::array recordValues{_writer.addArray(std::span(_memberKeys).subspan(firstKey)),
                                      _writer.addArray(std::span(_members).subspan(firstMember))};
        _memberKeys.resize(firstKey);
        _members.resize(firstMember);
        setRecord(uid, RecordClass::Dictionary, recordKeys, recordValues);
        return uid;
    }
};

// The calling thread's archiver, which builds the root's objects for `write`; a fresh one stands in while
// an archive is under way, should archiving ever be entered again on the same thread.
template <typename Root, typename Write>
auto writeOnThisThread(const Root& root, Write write) {
    thread_local std::unique_ptr<Archiver> kept;
    std::unique_ptr<Archiver> archiver = kept ? std::move(kept) : std::make_unique<Archiver>();
    const Reference top = archiver->build(root);
    auto written = write(archiver->writer(), top);
    if (!archiver->isLarge())
        kept = std::move(archiver);
    return written;
}

// What `write` answers for the root's archive, or nothing with *error (when given) saying why.
template <typename Root, typename Write>
std::optional<std::invoke_result_t<Write, const Writer&, Reference>>
writtenOrError(const Root& root, Write write, VLErrorRef* error) {
    try {
        return writeOnThisThread(root, write);
    } catch (const ArchiveFailure& failure) {
        if (error)
            *error = VLError::make(VLCocoaErrorDomain, VLCoderInvalidValueError,
                                   VLDictionary{{VLLocalizedDescriptionKey, VLValue(failure.reason)}});
    }
    return std::nullopt;
}

} // namespace

std::optional<VLData> VLKeyedArchiver::archivedData(const VLValue& root, VLErrorRef* error) {
    auto pieces = archivedPieces(root, SIZE_MAX, error);
    return pieces ? std::optional(std::move(pieces->bytes)) : std::nullopt;
}

std::optional<VLBinaryPropertyListWriter::Pieces>
VLKeyedArchiver::archivedPieces(const VLValue& root, size_t borrowedLength, VLErrorRef* error) {
    return writtenOrError(
        root, [&](const Writer& writer, Reference top) { return writer.pieces(top, borrowedLength); }, error);
}

std::optional<size_t> VLKeyedArchiver::appendArchive(const VLDictionary& root, size_t borrowedLength,
                                                     VLBinaryPropertyListWriter::Pieces& into,
                                                     VLErrorRef* error) {
    return writtenOrError(
        root,
        [&](const Writer& writer, Reference top) { return writer.appendPieces(top, borrowedLength, into); },
        error);
}
