/*
 * Converts between binary property-list bytes and VLValue trees by driving the reader and writer
 * classes. Reading walks references from the top object through ValueReader, which caches data,
 * arrays and dictionaries by reference and flags the containers being read so that cycles are
 * refused. The reader's Failure exceptions become a VLCocoaErrorDomain error. Writing recurses
 * over the value, adding children before their container so the container can list their
 * references, and turns WriteFailure into an error. Depth is 1 at the top object on both sides and
 * grows by one per container level.
 */
#include "Platform/Foundation/VLPropertyListSerialization.h"

#include "Platform/Foundation/VLBinaryPropertyListReader.h"
#include "Platform/Foundation/VLBinaryPropertyListWriter.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <limits>
#include <unordered_map>
#include <vector>

namespace {

using Reader = VLBinaryPropertyListReader;
using Writer = VLBinaryPropertyListWriter;

// Leaves *error untouched when the caller passed no pointer; the reason becomes the error's
// localized description.
void setError(VLErrorRef* error, int64_t code, std::string description) {
    if (error)
        *error = VLError::make(VLCocoaErrorDomain, code,
                               VLDictionary{{VLLocalizedDescriptionKey, VLValue(std::move(description))}});
}

// Reads the object graph into values. Containers and data are read once and shared wherever they are
// referenced again, so a graph of shared objects costs what its objects cost.
class ValueReader {
public:
    // _visiting has one flag per object of the file, indexed by reference, so every reference
    // looked up must be below the reader's objectCount().
    explicit ValueReader(Reader& reader, bool keepsLoneSurrogates = false)
        : _reader(reader), _visiting(reader.objectCount(), false), _keepsLoneSurrogates(keepsLoneSurrogates) {
    }

    // Scalars are built fresh on each call; only data, arrays and dictionaries go through the
    // cache. depth is the nesting level of the object being read, 1 for the top.
    VLValue read(uint64_t reference, size_t depth) {
        const Reader::Object object = _reader.object(reference);
        switch (object.kind) {
        case Reader::Kind::Null:
            return VLValue::null();
        case Reader::Kind::Boolean:
            return object.boolean;
        case Reader::Kind::Integer:
            return object.integer;
        case Reader::Kind::Real:
            return object.real;
        case Reader::Kind::Date:
            // Property-list dates count seconds from the reference date; adding the offset gives
            // seconds since 1970, the VLDate form.
            return VLDate{object.real + VLTimeIntervalSince1970OfReferenceDate};
        case Reader::Kind::String:
            return _reader.string(object, _keepsLoneSurrogates);
        // A UID above the int64 range cannot be held as an integer and becomes a double; for
        // example 2^63 becomes 9.223372036854776e18.
        case Reader::Kind::UID:
            return VLDictionary{{"CF$UID", object.uid > uint64_t(std::numeric_limits<int64_t>::max())
                                               ? VLValue(double(object.uid))
                                               : VLValue(int64_t(object.uid))}};
        case Reader::Kind::Data:
        case Reader::Kind::Array:
        case Reader::Kind::Dictionary:
            return readShared(object, depth);
        }
        // Reached only for a kind outside the switch; the default VLValue is the same result as a
        // failed read.
        return {};
    }

private:
    Reader& _reader;
    // True while the container at that reference is being read; meeting the same reference again
    // while it is true means a cycle.
    std::vector<bool> _visiting;
    const bool _keepsLoneSurrogates;
    // Finished data and containers by reference; a shared object is returned from here instead of
    // being read again.
    std::unordered_map<uint64_t, VLValue> _read;

    // The cache comes first, so an object finished earlier is reused even when reached at another
    // depth. Data is never flagged as visiting because it holds no references.
    VLValue readShared(const Reader::Object& object, size_t depth) {
        if (auto found = _read.find(object.reference); found != _read.end())
            return found->second;
        if (_visiting[object.reference])
            Reader::fail(VLStringWithFormat("Object %llu contains itself", object.reference));
        VLValue value;
        if (object.kind == Reader::Kind::Data) {
            const auto bytes = _reader.data(object);
            value = VLData(bytes.begin(), bytes.end());
        } else {
            // Only containers are checked: with the top array at depth 1, a container at depth 512
            // is accepted and one at depth 513 fails.
            if (depth > VLPropertyListMaximumDepth)
                Reader::fail(VLStringWithFormat("The property list nests containers deeper than %zu levels",
                                                VLPropertyListMaximumDepth));
            // The flag is cleared after the read so that a container reached again by a second
            // path hits the cache rather than the cycle check.
            _visiting[object.reference] = true;
            value =
                object.kind == Reader::Kind::Array ? readArray(object, depth) : readDictionary(object, depth);
            _visiting[object.reference] = false;
        }
        // Cached only once finished, so a cycle is caught by _visiting instead of returning a
        // half-built value.
        _read.emplace(object.reference, value);
        return value;
    }

    VLValue readArray(const Reader::Object& array, size_t depth) {
        VLArray elements;
        elements.reserve(size_t(array.count));
        for (uint64_t i = 0; i < array.count; ++i)
            elements.push_back(read(_reader.element(array, i), depth + 1));
        return elements;
    }

    VLValue readDictionary(const Reader::Object& dictionary, size_t depth) {
        VLDictionary entries;
        entries.reserve(size_t(dictionary.count));
        for (uint64_t i = 0; i < dictionary.count; ++i) {
            // Each key is looked up as an object and must be a string; it is read without the
            // _keepsLoneSurrogates flag, unlike string values.
            const Reader::Object key = _reader.object(_reader.key(dictionary, i));
            if (key.kind != Reader::Kind::String)
                Reader::fail(
                    VLStringWithFormat("Object %llu has a key that isn't a string", dictionary.reference));
            std::string name = _reader.string(key);
            entries.set(std::move(name), read(_reader.value(dictionary, i), depth + 1));
        }
        return entries;
    }
};

// Thrown from anywhere in write's recursion and caught only in dataWithPropertyList, so a failure
// deep inside abandons the whole write.
struct WriteFailure {
    std::string reason;
};

// {"CF$UID": N}, the form a UID takes among values.
bool isUID(const VLValue& value) {
    // Needs exactly one entry whose CF$UID member is a non-negative integer: {"CF$UID": 5, "x": 1}
    // and {"CF$UID": -1} both stay dictionaries.
    if (!value.isDictionary() || value.count() != 1)
        return false;
    const VLValue& uid = value["CF$UID"];
    return uid.isInteger() && uid.integerValue() >= 0;
}

// Returns the writer's reference for value after adding it and, for containers, every descendant
// first; a Nil anywhere throws WriteFailure.
Writer::Reference write(Writer& writer, const VLValue& value, size_t depth) {
    switch (value.type()) {
    case VLValue::Type::Nil:
        throw WriteFailure{"Nil isn't a property-list value"};
    case VLValue::Type::Null:
        return writer.addNull();
    case VLValue::Type::Bool:
        return writer.addBoolean(value.boolValue());
    case VLValue::Type::Integer:
        return writer.addInteger(value.integerValue());
    case VLValue::Type::Double:
        return writer.addReal(value.doubleValue());
    case VLValue::Type::String:
        return writer.addString(value.stringValue());
    case VLValue::Type::Data:
        return writer.addData(value.dataValue());
    case VLValue::Type::Date:
        // Converts back to seconds from the reference date: a VLDate at 978307200 seconds since
        // 1970 is written as 0.
        return writer.addDate(value.dateValue().secondsSince1970 - VLTimeIntervalSince1970OfReferenceDate);
    case VLValue::Type::Array:
    case VLValue::Type::Dictionary:
        break;
    }
    // Checked before the depth limit, so a UID dictionary is written as a leaf at any depth.
    if (isUID(value))
        return writer.addUID(uint64_t(value["CF$UID"].integerValue()));
    if (depth > VLPropertyListMaximumDepth)
        throw WriteFailure{VLStringWithFormat("The value nests containers deeper than %zu levels",
                                              VLPropertyListMaximumDepth)};
    // Child references are collected before the container is added, since addArray and
    // addDictionary take them as finished lists.
    std::vector<Writer::Reference> keys;
    std::vector<Writer::Reference> members;
    if (value.isArray()) {
        members.reserve(value.count());
        for (const VLValue& element : value.arrayValue())
            members.push_back(write(writer, element, depth + 1));
        return writer.addArray(members);
    }
    keys.reserve(value.count());
    members.reserve(value.count());
    // Each key is added as its own string object, in the dictionary's iteration order, paired by
    // index with its value's reference.
    for (const auto& [key, element] : value.dictionaryValue()) {
        keys.push_back(writer.addString(key));
        members.push_back(write(writer, element, depth + 1));
    }
    return writer.addDictionary(keys, members);
}

// Any Reader::Failure from parsing the header or reading the graph becomes a corrupt-data error
// and a default result; other exceptions are not caught here.
VLValue readPropertyList(std::span<const uint8_t> data, VLErrorRef* error, bool keepsLoneSurrogates) {
    try {
        Reader reader(data);
        return ValueReader(reader, keepsLoneSurrogates).read(reader.topObject(), 1);
    } catch (const Reader::Failure& failure) {
        setError(error, VLPropertyListReadCorruptError, failure.reason);
    }
    return {};
}

} // namespace

VLValue VLPropertyListSerialization::propertyListWithData(std::span<const uint8_t> data, VLErrorRef* error) {
    return readPropertyList(data, error, false);
}

VLValue VLPropertyListSerialization::propertyListKeepingLoneSurrogatesWithData(std::span<const uint8_t> data,
                                                                               VLErrorRef* error) {
    return readPropertyList(data, error, true);
}

// Strings are read directly with lone surrogates kept, while every other element goes through one
// shared ValueReader only to be checked.
std::optional<std::vector<std::optional<std::string>>>
VLPropertyListSerialization::stringsOfTopArrayWithData(std::span<const uint8_t> data, VLErrorRef* error) {
    try {
        Reader reader(data);
        const Reader::Object top = reader.object(reader.topObject());
        if (top.kind != Reader::Kind::Array)
            return std::nullopt;
        ValueReader values(reader);
        std::vector<std::optional<std::string>> elements;
        elements.reserve(size_t(top.count));
        for (uint64_t i = 0; i < top.count; ++i) {
            const uint64_t reference = reader.element(top, i);
            const Reader::Object element = reader.object(reference);
            if (element.kind == Reader::Kind::String) {
                elements.emplace_back(reader.string(element, true));
            } else {
                // Depth 2 because the element sits inside the top array at depth 1; sharing one
                // ValueReader means an object referenced by several elements is read once.
                values.read(reference, 2);
                elements.emplace_back();
            }
        }
        return elements;
    } catch (const Reader::Failure& failure) {
        setError(error, VLPropertyListReadCorruptError, failure.reason);
    }
    return std::nullopt;
}

// All objects go into one writer, which is then asked for the bytes with the top reference as
// root.
std::optional<VLData> VLPropertyListSerialization::dataWithPropertyList(const VLValue& propertyList,
                                                                        VLErrorRef* error) {
    try {
        Writer writer;
        const Writer::Reference top = write(writer, propertyList, 1);
        return writer.data(top);
    } catch (const WriteFailure& failure) {
        setError(error, VLPropertyListWriteInvalidError, failure.reason);
    }
    return std::nullopt;
}
