/*
 * Implements VLValue's typed reads, copy-on-write mutation, equality and description text, and
 * VLDictionary's insertion-ordered storage. A VLValue keeps scalars and strings inline in its
 * variant, and data, arrays and dictionaries behind shared pointers to const, so copies share them
 * until mutableContainer clones one for writing. Readers asked for the wrong type get a shared
 * static empty object or nil. VLDictionary keeps its entries in a vector and, from kIndexThreshold
 * entries on, a key-to-position map that set extends and erase rebuilds. description walks the
 * graph recursively, passing the nesting depth down so that nested containers indent one level
 * further.
 */
#include "Platform/Foundation/VLValue.h"

#include "Platform/Foundation/VLNumberFormat.h"

#include <algorithm>

namespace {

// Entry count at which a dictionary builds its hash index; smaller dictionaries find keys by a
// linear scan of the vector.
constexpr size_t kIndexThreshold = 16;

// Function-local statics give the typed readers an object to return a reference to when the type
// does not match; they last for the whole program, so those references never dangle.
const std::string& emptyString() {
    static const std::string value;
    return value;
}

const VLData& emptyData() {
    static const VLData value;
    return value;
}

const VLArray& emptyArray() {
    static const VLArray value;
    return value;
}

const VLDictionary& emptyDictionary() {
    static const VLDictionary value;
    return value;
}

// Old-style property-list quoting: bare when the text is a simple word.
bool needsQuotes(const std::string& text) {
    // Empty text is quoted so that it still shows up in the output as "".
    if (text.empty())
        return true;
    return !std::all_of(text.begin(), text.end(), [](unsigned char c) {
        // The byte is taken as unsigned char so that isalnum never sees a negative value. Bytes
        // from 0x80 up (UTF-8 multibyte text) count as word characters, so "a.b/c" and non-ASCII
        // words stay bare, while "hello world" is quoted because of its space.
        return std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':' || c == '-' ||
               c >= 0x80;
    });
}

void appendQuoted(std::string& out, const std::string& text) {
    if (!needsQuotes(text)) {
        out += text;
        return;
    }
    out += '"';
    // Only quote, backslash and newline are escaped; tabs and other control bytes are written as
    // they are. For example, a"b becomes "a\"b".
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}

} // namespace

// A null pointer gives nil, not an empty string.
VLValue::VLValue(const char* s) {
    if (s)
        _storage = std::string(s);
}

// Made mutable, so that takeData() may move the bytes out of a value that is their only holder.
VLValue::VLValue(VLData data)
    : _storage(std::shared_ptr<const VLData>(std::make_shared<VLData>(std::move(data)))) {}

VLValue::VLValue(VLArray array) : _storage(std::make_shared<const VLArray>(std::move(array))) {}

VLValue::VLValue(VLDictionary dictionary)
    : _storage(std::make_shared<const VLDictionary>(std::move(dictionary))) {}

const VLValue& VLValue::nil() {
    static const VLValue value;
    return value;
}

bool VLValue::boolValue() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(_storage);
    case Type::Integer:
        return std::get<int64_t>(_storage) != 0;
    case Type::Double:
        return std::get<double>(_storage) != 0;
    default:
        return false;
    }
}

int64_t VLValue::integerValue() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(_storage) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(_storage);
    case Type::Double: {
        double d = std::get<double>(_storage);
        // NaN is the only value unequal to itself, and it reads as 0.
        if (!(d == d))
            return 0;
        // The literal is 2^63. Converting a double at or beyond the int64_t range is undefined, so
        // such values, infinities included, saturate instead.
        if (d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (d <= -9.2233720368547758e18)
            return INT64_MIN;
        // The conversion truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return int64_t(d);
    }
    default:
        return 0;
    }
}

double VLValue::doubleValue() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(_storage) ? 1 : 0;
    case Type::Integer:
        // Integers above 2^53 in magnitude may round to a neighbouring double.
        return double(std::get<int64_t>(_storage));
    case Type::Double:
        return std::get<double>(_storage);
    default:
        return 0;
    }
}

const std::string& VLValue::stringValue() const {
    return isString() ? std::get<std::string>(_storage) : emptyString();
}

const VLData& VLValue::dataValue() const {
    return isData() ? *std::get<std::shared_ptr<const VLData>>(_storage) : emptyData();
}

VLData VLValue::takeData() {
    VLData data;
    // A use count of 1 means no other value shares these bytes, so they can be moved out.
    // Otherwise they are copied, and the other holders keep theirs.
    if (auto* bytes = std::get_if<std::shared_ptr<const VLData>>(&_storage)) {
        if (bytes->use_count() == 1)
            data = std::move(const_cast<VLData&>(**bytes));
        else
            data = **bytes;
    }
    // Every type, not only data, is left as nil.
    _storage = std::monostate();
    return data;
}

VLDate VLValue::dateValue() const {
    return isDate() ? std::get<VLDate>(_storage) : VLDate{};
}

const VLArray& VLValue::arrayValue() const {
    return isArray() ? *std::get<std::shared_ptr<const VLArray>>(_storage) : emptyArray();
}

const VLDictionary& VLValue::dictionaryValue() const {
    return isDictionary() ? *std::get<std::shared_ptr<const VLDictionary>>(_storage) : emptyDictionary();
}

template <typename Container>
Container& VLValue::mutableContainer() {
    // A value of another type is discarded and replaced by a fresh empty container.
    if (!std::holds_alternative<std::shared_ptr<const Container>>(_storage))
        _storage = std::make_shared<const Container>();
    auto& shared = std::get<std::shared_ptr<const Container>>(_storage);
    // Copy on write: other values may share this container.
    if (shared.use_count() > 1)
        shared = std::make_shared<const Container>(*shared);
    // The reference stays tied to this value alone only until the value is next copied; a copy
    // would share the container and see any later writes made through it.
    return const_cast<Container&>(*shared);
}

VLArray& VLValue::mutableArray() {
    return mutableContainer<VLArray>();
}

VLDictionary& VLValue::mutableDictionary() {
    return mutableContainer<VLDictionary>();
}

size_t VLValue::count() const {
    switch (type()) {
    case Type::Array:
        return arrayValue().size();
    case Type::Dictionary:
        return dictionaryValue().size();
    case Type::Data:
        return dataValue().size();
    default:
        return 0;
    }
}

// A non-dictionary reads as the shared empty dictionary, so the lookup gives nil.
const VLValue& VLValue::operator[](std::string_view key) const {
    return dictionaryValue().get(key);
}

const VLValue& VLValue::operator[](size_t index) const {
    const VLArray& array = arrayValue();
    return index < array.size() ? array[index] : nil();
}

// Containers and data compare by pointer, so two arrays built separately with equal contents are
// not the same object. Scalars fall back to ==.
bool VLValue::isSameObject(const VLValue& other) const {
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Data:
        return std::get<std::shared_ptr<const VLData>>(_storage) ==
               std::get<std::shared_ptr<const VLData>>(other._storage);
    case Type::Array:
        return std::get<std::shared_ptr<const VLArray>>(_storage) ==
               std::get<std::shared_ptr<const VLArray>>(other._storage);
    case Type::Dictionary:
        return std::get<std::shared_ptr<const VLDictionary>>(_storage) ==
               std::get<std::shared_ptr<const VLDictionary>>(other._storage);
    default:
        return *this == other;
    }
}

bool VLValue::operator==(const VLValue& other) const {
    // Numbers are compared across Integer and Double, so 1 equals 1.0. Two integers are compared
    // exactly, because going through double would merge values above 2^53. Booleans are not
    // numbers, so true never equals 1.
    if (isNumber() && other.isNumber()) {
        if (isInteger() && other.isInteger())
            return integerValue() == other.integerValue();
        return doubleValue() == other.doubleValue();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Nil:
    case Type::Null:
        return true;
    case Type::Bool:
        return boolValue() == other.boolValue();
    case Type::String:
        return stringValue() == other.stringValue();
    case Type::Data:
        // A shared pointer skips the element-by-element comparison.
        return isSameObject(other) || dataValue() == other.dataValue();
    case Type::Date:
        return dateValue() == other.dateValue();
    case Type::Array:
        return isSameObject(other) || arrayValue() == other.arrayValue();
    case Type::Dictionary:
        return isSameObject(other) || dictionaryValue() == other.dictionaryValue();
    default:
        return false;
    }
}

std::string VLValue::description() const {
    std::string out;
    describeInto(out, 0);
    return out;
}

void VLValue::describeInto(std::string& out, int indent) const {
    // Children are indented one level (4 spaces) deeper than the closing bracket. At indent 0, [1,
    // 2] prints as "(\n    1,\n    2\n)".
    const std::string pad(size_t(indent + 1) * 4, ' ');
    const std::string closingPad(size_t(indent) * 4, ' ');
    switch (type()) {
    case Type::Nil:
        out += "(null)";
        break;
    case Type::Null:
        out += "<null>";
        break;
    case Type::Bool:
        out += boolValue() ? "1" : "0";
        break;
    case Type::Integer:
        out += std::to_string(integerValue());
        break;
    case Type::Double:
        out += VLNumberFormat::shortest(doubleValue());
        break;
    case Type::String:
        out += stringValue();
        break;
    case Type::Data: {
        static const char* hex = "0123456789abcdef";
        out += '{';
        // The bytes {0x0A, 0xFF} print as "{length = 2, bytes = 0x0aff}".
        out += "length = " + std::to_string(dataValue().size()) + ", bytes = 0x";
        for (uint8_t byte : dataValue()) {
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
        out += '}';
        break;
    }
    case Type::Date:
        out += VLNumberFormat::iso8601(dateValue().secondsSince1970);
        break;
    case Type::Array: {
        out += "(\n";
        const VLArray& array = arrayValue();
        for (size_t i = 0; i < array.size(); ++i) {
            out += pad;
            // Strings are quoted only inside containers; a top-level string prints raw.
            if (array[i].isString())
                appendQuoted(out, array[i].stringValue());
            else
                array[i].describeInto(out, indent + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += closingPad + ")";
        break;
    }
    case Type::Dictionary: {
        out += "{\n";
        // Entries print in insertion order, and each one, the last included, ends with ";".
        for (const auto& [key, value] : dictionaryValue()) {
            out += pad;
            appendQuoted(out, key);
            out += " = ";
            if (value.isString())
                appendQuoted(out, value.stringValue());
            else
                value.describeInto(out, indent + 1);
            out += ";\n";
        }
        out += closingPad + "}";
        break;
    }
    }
}

// When a key appears twice in the list, the later value replaces the earlier one and keeps the
// first position.
VLDictionary::VLDictionary(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

// unique_ptr cannot be copied, so the index is cloned. Its positions stay right because the
// entries are copied in the same order.
VLDictionary::VLDictionary(const VLDictionary& other) : _entries(other._entries) {
    if (other._index)
        _index = std::make_unique<Index>(*other._index);
}

VLDictionary& VLDictionary::operator=(const VLDictionary& other) {
    // Builds a copy and then move-assigns it, reusing the copy constructor's index cloning.
    if (this != &other)
        *this = VLDictionary(other);
    return *this;
}

VLDictionary::~VLDictionary() = default;

void VLDictionary::clear() {
    _entries.clear();
    _index.reset();
}

// _entries.size() is the "not found" result that find and erase test for.
size_t VLDictionary::indexOf(std::string_view key) const {
    if (_index) {
        // The transparent hash and equal_to<> let a string_view look up the index without building
        // a std::string.
        auto it = _index->find(key);
        return it == _index->end() ? _entries.size() : it->second;
    }
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].first == key)
            return i;
    }
    return _entries.size();
}

const VLValue* VLDictionary::find(std::string_view key) const {
    size_t i = indexOf(key);
    return i < _entries.size() ? &_entries[i].second : nullptr;
}

VLValue* VLDictionary::find(std::string_view key) {
    size_t i = indexOf(key);
    return i < _entries.size() ? &_entries[i].second : nullptr;
}

const VLValue& VLDictionary::get(std::string_view key) const {
    const VLValue* value = find(key);
    return value ? *value : VLValue::nil();
}

void VLDictionary::set(std::string key, VLValue value) {
    // An existing key gets its value replaced in place, and its position does not change.
    if (VLValue* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    _entries.emplace_back(std::move(key), std::move(value));
    // The index is built from scratch when the 16th entry arrives, and after that each new key is
    // added to it. The branch below relies on the index existing whenever there are more than 16
    // entries.
    if (_entries.size() == kIndexThreshold)
        rebuildIndex();
    else if (_entries.size() > kIndexThreshold)
        _index->emplace(_entries.back().first, _entries.size() - 1);
}

bool VLDictionary::erase(std::string_view key) {
    size_t i = indexOf(key);
    if (i == _entries.size())
        return false;
    // Erasing shifts every later position down by one, so the index is rebuilt, or dropped when
    // fewer than 16 entries remain. Each erase therefore costs time linear in the size.
    _entries.erase(_entries.begin() + std::ptrdiff_t(i));
    rebuildIndex();
    return true;
}

void VLDictionary::rebuildIndex() {
    _index.reset();
    if (_entries.size() < kIndexThreshold)
        return;
    _index = std::make_unique<Index>();
    for (size_t i = 0; i < _entries.size(); ++i)
        _index->emplace(_entries[i].first, i);
}

// Keys are unique within a dictionary, so equal sizes plus every key here being found in other
// with an equal value means both hold the same pairs, whatever their order.
bool VLDictionary::operator==(const VLDictionary& other) const {
    if (size() != other.size())
        return false;
    for (const auto& [key, value] : _entries) {
        const VLValue* theirs = other.find(key);
        if (!theirs || !(*theirs == value))
            return false;
    }
    return true;
}
