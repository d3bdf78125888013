/*
 * Builds a binary property list from objects added one at a time. Each add returns the object's
 * index, which is both its reference and its place in the output, and keeps a running total of the
 * bytes all objects will take apart from container references. Container references go into one
 * shared store and non-ASCII text into a UTF-16 store. ASCII and data payloads are kept only as
 * pointers to the caller's bytes, which must stay alive until output is made. appendPieces sizes
 * the list from these totals, then encodes each object in order and writes its offset as it goes,
 * optionally leaving long payloads out as borrowed pieces.
 */
#include "Platform/Foundation/VLBinaryPropertyListWriter.h"

#include "Platform/Foundation/VLBinaryPropertyListFormat.h"
#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace {

using Format = VLBinaryPropertyListFormat;

} // namespace

// Here `length` is the object's encoded size without any references. The running sum lets
// appendPieces place the offset table without encoding first. Objects are only removed by clear,
// so each returned index stays valid until then.
inline VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::add(Object object, size_t length) {
    _lengthBesideReferences += length;
    _objects.push_back(object);
    return _objects.size() - 1;
}

void VLBinaryPropertyListWriter::clear() {
    _objects.clear();
    _references.clear();
    _utf16.clear();
    _lengthBesideReferences = 0;
    _referenceCount = 0;
    _longestPayload = 0;
}

// Counts the capacities of the three stores, meaning what they hold allocated rather than what
// they currently use.
size_t VLBinaryPropertyListWriter::retainedBytes() const {
    return _objects.capacity() * sizeof(Object) + _references.capacity() * sizeof(Reference) +
           _utf16.capacity() * sizeof(char16_t);
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addNull() {
    return add({Kind::Null}, 1);
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addBoolean(bool value) {
    return add({Kind::Boolean, value ? 1u : 0u}, 1);
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addInteger(int64_t value) {
    return add({Kind::Integer, uint64_t(value)}, 1 + Format::integerWidth(value));
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addReal(double value) {
    return add({Kind::Real, std::bit_cast<uint64_t>(value)}, 9);
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addDate(double secondsSince2001) {
    return add({Kind::Date, std::bit_cast<uint64_t>(secondsSince2001)}, 9);
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addString(std::string_view utf8) {
    if (VLIsASCII(utf8))
        return addASCIIString(utf8);
    const size_t first = _utf16.size();
    // WTF-8: a stored script string's lone surrogates are written as themselves.
    _utf16 += VLUTF16FromWTF8(utf8);
    const size_t count = _utf16.size() - first;
    // Here `value` is where the units start in _utf16. Example: "é" is one unit, so a one-byte
    // header plus two bytes makes 3.
    return add({Kind::UTF16, first, count}, Format::headerLength(count) + 2 * count);
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addASCIIString(std::string_view ascii) {
    return addPayload(Kind::ASCII, {reinterpret_cast<const uint8_t*>(ascii.data()), ascii.size()});
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addData(std::span<const uint8_t> bytes) {
    return addPayload(Kind::Data, bytes);
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addPayload(Kind kind,
                                                                             std::span<const uint8_t> bytes) {
    // Only the pointer to the bytes is kept, not a copy. Example: 20 bytes need a 3-byte header
    // (0x4F, then the integer 0x10 0x14), so the object takes 23 bytes.
    _longestPayload = std::max(_longestPayload, bytes.size());
    return add({kind, 0, bytes.size(), bytes.data()}, Format::headerLength(bytes.size()) + bytes.size());
}

VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::addUID(uint64_t uid) {
    // Example: UID 300 needs two bytes, so it is written as marker 0x81 plus the value, 3 bytes in
    // all.
    return add({Kind::UID, uid}, 1 + Format::widthFor(uid));
}

// Appends the first list and then the second. The Object records where they start and counts only
// the first list, so a dictionary's count is its number of keys and encode writes twice that many
// references.
VLBinaryPropertyListWriter::Object VLBinaryPropertyListWriter::container(Kind kind,
                                                                         std::span<const Reference> first,
                                                                         std::span<const Reference> second) {
    const size_t at = _references.size();
    // One resize and two copies: a generic range insert costs more than the few references it moves.
    _references.resize(at + first.size() + second.size());
    std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), _references.begin() + at));
    _referenceCount += first.size() + second.size();
    return {kind, at, first.size()};
}

VLBinaryPropertyListWriter::Reference
VLBinaryPropertyListWriter::addArray(std::span<const Reference> elements) {
    // Only the header counts toward the length here. References are priced in appendPieces, once
    // the object count and therefore the reference width are known.
    return add(container(Kind::Array, elements, {}), Format::headerLength(elements.size()));
}

VLBinaryPropertyListWriter::Reference
VLBinaryPropertyListWriter::addDictionary(std::span<const Reference> keys,
                                          std::span<const Reference> values) {
    return add(container(Kind::Dictionary, keys, values), Format::headerLength(keys.size()));
}

// Claims a slot now, so a container can come before objects added after it; for example, the top
// object can take reference 0 and be filled once its children exist. The slot counts as one byte,
// and if it is never filled it is written as null.
VLBinaryPropertyListWriter::Reference VLBinaryPropertyListWriter::reserve() {
    return add({Kind::Reserved}, 1);
}

void VLBinaryPropertyListWriter::setArray(Reference reserved, std::span<const Reference> elements) {
    fill(reserved, container(Kind::Array, elements, {}));
}

void VLBinaryPropertyListWriter::setDictionary(Reference reserved, std::span<const Reference> keys,
                                               std::span<const Reference> values) {
    fill(reserved, container(Kind::Dictionary, keys, values));
}

// Example: filling a slot with 20 elements needs a 3-byte header, so 2 bytes are added to the one
// already counted.
void VLBinaryPropertyListWriter::fill(Reference reserved, Object container) {
    assert(_objects[reserved].kind == Kind::Reserved);
    // The reserved object's one byte becomes the container's header.
    _lengthBesideReferences += Format::headerLength(container.count) - 1;
    _objects[reserved] = container;
}

// When borrowedLength is SIZE_MAX, no real payload is long enough to qualify, which is how data()
// gets one self-contained buffer.
inline bool VLBinaryPropertyListWriter::borrows(const Object& object, size_t borrowedLength) const {
    return object.count >= borrowedLength && (object.kind == Kind::ASCII || object.kind == Kind::Data);
}

// Inlined into the one loop that calls it: a call costs as much as most objects' bytes.
[[gnu::always_inline]] inline uint8_t*
VLBinaryPropertyListWriter::encode(const Object& object, size_t referenceSize, size_t borrowedLength,
                                   uint8_t* out, Pieces& pieces, size_t& borrowedSoFar) const {
    switch (object.kind) {
    case Kind::Reserved:
    case Kind::Null:
        *out++ = 0x00;
        return out;
    case Kind::Boolean:
        *out++ = object.value ? 0x09 : 0x08;
        return out;
    case Kind::Integer:
        return Format::putInteger(out, int64_t(object.value));
    case Kind::Real:
        *out++ = 0x23;
        return Format::putUnsigned(out, object.value, 8);
    case Kind::Date:
        *out++ = 0x33;
        return Format::putUnsigned(out, object.value, 8);
    case Kind::ASCII:
    case Kind::Data:
        out = Format::putHeader(out, object.kind == Kind::ASCII ? Format::kASCIIMarker : 0x40, object.count);
        if (object.count) {
            const auto* bytes = static_cast<const uint8_t*>(object.bytes);
            if (borrows(object, borrowedLength)) {
                // The payload is skipped rather than written. Its position in into.bytes is
                // recorded and out does not move, while borrowedSoFar lets the offsets of later
                // objects include the missing bytes.
                pieces.borrowed.push_back({size_t(out - pieces.bytes.data()), {bytes, object.count}});
                borrowedSoFar += object.count;
            } else {
                out = std::copy_n(bytes, object.count, out);
            }
        }
        return out;
    case Kind::UTF16: {
        out = Format::putHeader(out, Format::kUTF16Marker, object.count);
        return Format::putUTF16(out, std::u16string_view(_utf16).substr(object.value, object.count));
    }
    case Kind::UID: {
        const size_t width = Format::widthFor(object.value);
        *out++ = uint8_t(0x80 | (width - 1));
        return Format::putUnsigned(out, object.value, width);
    }
    case Kind::Array:
    case Kind::Dictionary: {
        out = Format::putHeader(out, object.kind == Kind::Array ? 0xA0 : 0xD0, object.count);
        const size_t total = object.kind == Kind::Array ? object.count : 2 * object.count;
        const Reference* references = _references.data() + object.value;
        // Lists of fewer than 256 objects, the usual message, refer in single bytes.
        if (referenceSize == 1)
            return std::transform(references, references + total, out,
                                  [](Reference r) { return uint8_t(r); });
        for (size_t i = 0; i < total; ++i)
            out = Format::putUnsigned(out, references[i], referenceSize);
        return out;
    }
    }
    return out;
}

VLData VLBinaryPropertyListWriter::data(Reference top) const {
    return pieces(top, SIZE_MAX).bytes;
}

// Gives the length of the complete list once every borrowed payload has been spliced in at its
// position.
size_t VLBinaryPropertyListWriter::Pieces::size() const {
    size_t size = bytes.size();
    for (const Borrowed& piece : borrowed)
        size += piece.payload.size();
    return size;
}

VLBinaryPropertyListWriter::Pieces VLBinaryPropertyListWriter::pieces(Reference top,
                                                                      size_t borrowedLength) const {
    Pieces pieces;
    appendPieces(top, borrowedLength, pieces);
    return pieces;
}

size_t VLBinaryPropertyListWriter::appendPieces(Reference top, size_t borrowedLength, Pieces& into) const {
    // References are indices, so the largest one, objectCount - 1, sets their width; for example,
    // 300 objects need 2 bytes. An empty writer still uses width 1.
    const size_t referenceSize = Format::widthFor(_objects.empty() ? 0 : _objects.size() - 1);
    // The table's start is known before encoding because _lengthBesideReferences matches exactly
    // what encode writes. Example: a single ASCII "hi" as the top object gives 8 + 3 = 11,
    // one-byte offsets, and 11 + 1 + 32 = 44 bytes in all.
    const size_t tableStart =
        VLBinaryPropertyListMagic.size() + _lengthBesideReferences + _referenceCount * referenceSize;
    // A list whose payloads are all shorter borrows nothing: no object need be asked.
    if (_longestPayload < borrowedLength)
        borrowedLength = SIZE_MAX;
    size_t borrowedTotal = 0;
    if (borrowedLength != SIZE_MAX) {
        for (const Object& object : _objects) {
            if (borrows(object, borrowedLength))
                borrowedTotal += object.count;
        }
    }
    // Every object's offset is below tableStart, so the width of tableStart is wide enough for all
    // of them.
    const size_t offsetSize = Format::widthFor(tableStart);

    // Room made once: the objects less what they borrow, their offsets, the trailer.
    const size_t before = into.bytes.size();
    const size_t length = tableStart + _objects.size() * offsetSize + VLBinaryPropertyListTrailerLength;
    // Appends after whatever into.bytes already holds. Borrowed positions are measured from the
    // start of into.bytes, not from the start of this list.
    into.bytes.resize(before + length - borrowedTotal);
    uint8_t* const start = into.bytes.data() + before;
    uint8_t* out = std::copy(VLBinaryPropertyListMagic.begin(), VLBinaryPropertyListMagic.end(), start);
    // The held bytes lack the borrowed payloads, so the table's place in them is earlier than its
    // offset in the complete list.
    uint8_t* offset = start + (tableStart - borrowedTotal);
    size_t borrowedSoFar = 0;
    for (const Object& object : _objects) {
        // Each offset is the object's place in the complete list, counting the borrowed payloads
        // left out so far. Example: after a 1,000-byte borrowed payload, an object written at 20
        // gets offset 1,020.
        offset = Format::putUnsigned(offset, size_t(out - start) + borrowedSoFar, offsetSize);
        out = encode(object, referenceSize, borrowedLength, out, into, borrowedSoFar);
    }
    Format::putTrailer(offset, offsetSize, referenceSize, _objects.size(), top, tableStart);
    // Returns the length of the complete list, borrowed bytes included, not the number of bytes
    // appended to into.bytes.
    return length;
}
