/*
 * Tests the keyed archiver and unarchiver against the platform's archive layout. That layout is a
 * top dictionary holding "$version", "$archiver", "$top" with the root's UID, and an "$objects"
 * table whose slot 0 is "$null". The helpers build archives in two ways. layout writes a value
 * tree through plain property-list serialization. layoutIn, nestedArchive and sharedMembersArchive
 * use the binary writer directly, so that one record can fill many table slots. The tests cover
 * round trips, the exact layout, bytes that must match fixture files, refusals of malformed
 * archives with their reason, limits on what shared objects may cost, and archives split into
 * pieces that borrow long payloads.
 */
#include "Platform/Foundation/VLBinaryPropertyListWriter.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLKeyedArchiver.h"
#include "Platform/Foundation/VLKeyedUnarchiver.h"
#include "Platform/Foundation/VLPropertyListSerialization.h"
#include "Tests/Support/VLValuePrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace {

// A UID in the form the property-list layer uses for it, a one-key dictionary under "CF$UID".
// Reading an archive with propertyListWithData returns UIDs in this form, which the layout test
// compares against.
VLValue uid(int64_t n) {
    return VLDictionary{{"CF$UID", n}};
}

// The class record the archiver writes: the name itself, with "$classes" listing the class first
// and then NSObject.
VLValue classRecord(const char* name) {
    return VLDictionary{{"$classname", name}, {"$classes", VLArray{name, "NSObject"}}};
}

// classUID is the index of the class record in "$objects". The members are usually UIDs, but some
// refusal cases pass a bare number instead.
VLValue arrayRecord(VLArray members, int64_t classUID) {
    return VLDictionary{{"NS.objects", std::move(members)}, {"$class", uid(classUID)}};
}

// An archive in the archiver's layout around the given "$objects", written by the plain writer.
VLData layout(VLArray objects, VLValue root = uid(1)) {
    // Key order follows the archiver's own top dictionary. The dereference below assumes that
    // plain serialization succeeds for these values.
    const VLValue top = VLDictionary{{"$version", 100000},
                                     {"$archiver", "NSKeyedArchiver"},
                                     {"$top", VLDictionary{{"root", std::move(root)}}},
                                     {"$objects", std::move(objects)}};
    return *VLPropertyListSerialization::dataWithPropertyList(top);
}

using Reference = VLBinaryPropertyListWriter::Reference;

// Builds the same record as classRecord through the writer. The reference to the name is used
// twice: as "$classname" and as the first entry of "$classes".
Reference classRecordIn(VLBinaryPropertyListWriter& writer, const char* name) {
    const std::array keys{writer.addString("$classname"), writer.addString("$classes")};
    const std::array names{writer.addString(name), writer.addString("NSObject")};
    const std::array values{names[0], writer.addArray(names)};
    return writer.addDictionary(keys, values);
}

// The archiver's layout around "$objects" built with the property-list writer, for archives too large or
// too odd to build as values.
VLData layoutIn(VLBinaryPropertyListWriter& writer, std::span<const Reference> objects) {
    // "$top" is a dictionary with the single entry root → UID 1.
    const Reference rootKey = writer.addString("root");
    const Reference rootUID = writer.addUID(1);
    const std::array topKeys{writer.addString("$version"), writer.addString("$archiver"),
                             writer.addString("$top"), writer.addString("$objects")};
    const std::array topValues{writer.addInteger(100000), writer.addString("NSKeyedArchiver"),
                               writer.addDictionary({&rootKey, 1}, {&rootUID, 1}), writer.addArray(objects)};
    // The top dictionary is added last, and its reference is what data() is given as the root.
    return writer.data(writer.addDictionary(topKeys, topValues));
}

// Arrays `depth` deep as archived objects: object i holds object i + 1, the last one is empty.
VLData nestedArchive(uint64_t depth) {
    // Table layout: slot 0 is "$null", slots 1 to depth hold the records, and slot depth + 1 holds
    // the NSArray class record, which is why classUID is depth + 1. With depth 2 the table is
    // ["$null", record holding UID 2, empty record, class], and the class UID is 3.
    VLBinaryPropertyListWriter writer;
    const std::array recordKeys{writer.addString("NS.objects"), writer.addString("$class")};
    const Reference classUID = writer.addUID(depth + 1);
    std::vector<Reference> objects{writer.addString("$null")};
    for (uint64_t level = 1; level <= depth; ++level) {
        const Reference member = writer.addUID(level + 1);
        // Each level holds the UID of the next level, except the last one, which takes zero
        // members from the span and so archives an empty array.
        const std::array values{writer.addArray({&member, level < depth ? 1u : 0u}), classUID};
        objects.push_back(writer.addDictionary(recordKeys, values));
    }
    objects.push_back(classRecordIn(writer, "NSArray"));
    return layoutIn(writer, objects);
}

// An array of `records` archived arrays that are all one record of the property list, holding one
// shared array of `members` members: sharing the platform's archiver never writes.
VLData sharedMembersArchive(size_t records, size_t members) {
    // Table layout: 0 is "$null", 1 is the root, 2 to records + 1 are the same record repeated,
    // records + 2 is the class and records + 3 is the integer 5. With records 3 and members 2, the
    // class is UID 5 and every member is UID 6, so the archive decodes to three arrays of [5, 5].
    VLBinaryPropertyListWriter writer;
    const std::array recordKeys{writer.addString("NS.objects"), writer.addString("$class")};
    const Reference classUID = writer.addUID(records + 2);
    // All the members are one UID, which points at the single integer object at the end of the
    // table.
    const std::vector<Reference> memberUIDs(members, writer.addUID(records + 3));
    const std::array recordValues{writer.addArray(memberUIDs), classUID};
    const Reference record = writer.addDictionary(recordKeys, recordValues);
    std::vector<Reference> recordUIDs;
    for (size_t i = 0; i < records; ++i)
        recordUIDs.push_back(writer.addUID(2 + i));
    const std::array rootValues{writer.addArray(recordUIDs), classUID};
    std::vector<Reference> objects{writer.addString("$null"), writer.addDictionary(recordKeys, rootValues)};
    // The same dictionary reference fills records slots. The property list therefore stores one
    // record, and every one of those slots points to it.
    objects.insert(objects.end(), records, record);
    objects.push_back(classRecordIn(writer, "NSArray"));
    objects.push_back(writer.addInteger(5));
    return layoutIn(writer, objects);
}

// If archiving fails, the test records the error's description and gets empty data back, so the
// test can continue.
VLData archive(const VLValue& value) {
    VLErrorRef error;
    auto data = VLKeyedArchiver::archivedData(value, &error);
    EXPECT_TRUE(data) << (error ? error->localizedDescription() : "");
    return data.value_or(VLData{});
}

// The fixture directory comes from the VELTO_ARCHIVE_FIXTURES macro. If the file is missing, the
// bytes are empty and the unarchive check below fails, naming the file.
VLValue fixture(const char* name) {
    const auto bytes = VLContentsOfFile(std::string(VELTO_ARCHIVE_FIXTURES "/") + name);
    EXPECT_TRUE(bytes) << name;
    VLErrorRef error;
    const VLValue value = VLKeyedUnarchiver::unarchivedDictionary(bytes.value_or(VLData{}), &error);
    EXPECT_TRUE(value.isDictionary()) << name << ": " << (error ? error->localizedDescription() : "");
    return value;
}

// Expects a nil value and an error with the read-corrupt code. Without an error it returns "(no
// error)", which then fails the caller's search for the reason.
std::string failureOf(const VLData& data) {
    VLErrorRef error;
    const VLValue value = VLKeyedUnarchiver::unarchivedDictionary(data, &error);
    EXPECT_TRUE(value.isNil());
    if (!error)
        return "(no error)";
    EXPECT_EQ(VLCoderReadCorruptError, error->code());
    return error->localizedDescription();
}

// One value of each kind. The texts include multibyte ones, one with an embedded NUL and a
// repeated "plain". The numbers include both int64 limits, an integer wider than 32 bits and a
// whole double. There are also 516 bytes of data, a null, a date and empty containers.
VLValue message() {
    return VLDictionary{
        {"op", "launch"},
        {"rid", 7},
        {"texts",
         VLArray{"plain", "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80", std::string("a\0b", 3), "", "plain"}},
        {"numbers", VLArray{-1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                            int64_t(5000000000), 0.5, 3.0}},
        {"booleans", VLArray{true, false, true}},
        {"frame", VLData(516, 0x5A)},
        {"nothing", VLValue::null()},
        {"when", VLDate{1709209815.5}},
        {"empty", VLDictionary{}},
        {"none", VLArray{}},
        {"nested", VLDictionary{{"list", VLArray{VLDictionary{{"op", "inner"}}, VLArray{VLValue::null()}}}}},
    };
}

} // namespace

TEST(VLKeyedArchiver, RoundTripsEveryKindKeepingTypes) {
    const VLValue original = message();
    const VLValue copy = VLKeyedUnarchiver::unarchivedDictionary(archive(original));
    EXPECT_EQ(original, copy);
    // Every number decodes as either an integer or a double, never as a boolean, and the whole
    // double 3.0 stays a double.
    for (const VLValue& number : copy["numbers"].arrayValue())
        EXPECT_EQ(number.isInteger() ? VLValue::Type::Integer : VLValue::Type::Double, number.type());
    EXPECT_TRUE(copy["numbers"][0].isInteger());
    EXPECT_TRUE(copy["numbers"][5].isDouble());
    EXPECT_TRUE(copy["booleans"][0].isBool());
    // The text with the embedded NUL keeps all three of its bytes.
    EXPECT_EQ(3u, copy["texts"][2].stringValue().size());
}

// For this value the table has 9 slots. Slot 1 is the root, with its keys and values interleaved
// in slots 2 to 5. The list record (slot 5) is followed by its single integer (slot 6): the two
// equal members are archived once. Next comes the list's class (7), and the root's class comes
// last (8). So a record comes before its contents, and its class record after them.
TEST(VLKeyedArchiver, WritesThePlatformArchiversLayout) {
    const VLValue plain = VLPropertyListSerialization::propertyListWithData(
        archive(VLDictionary{{"op", "x"}, {"list", VLArray{1, 1}}}));
    EXPECT_EQ(VLValue(100000), plain["$version"]);
    EXPECT_EQ(VLValue("NSKeyedArchiver"), plain["$archiver"]);
    EXPECT_EQ(VLValue(VLDictionary{{"root", uid(1)}}), plain["$top"]);
    const VLArray& objects = plain["$objects"].arrayValue();
    ASSERT_EQ(9u, objects.size());
    EXPECT_EQ(VLValue("$null"), objects[0]);
    EXPECT_EQ(VLValue(VLDictionary{{"NS.keys", VLArray{uid(2), uid(4)}},
                                   {"NS.objects", VLArray{uid(3), uid(5)}},
                                   {"$class", uid(8)}}),
              objects[1]);
    std::vector<std::string> recordKeys;
    // The entries are iterated to check that the record's keys come out in the archiver's order as
    // well.
    for (const auto& [key, value] : objects[1].dictionaryValue())
        recordKeys.push_back(key);
    EXPECT_EQ((std::vector<std::string>{"NS.keys", "NS.objects", "$class"}), recordKeys);
    EXPECT_EQ(VLValue(VLDictionary{{"NS.objects", VLArray{uid(6), uid(6)}}, {"$class", uid(7)}}), objects[5]);
    EXPECT_EQ(VLValue(1), objects[6]);
    EXPECT_EQ(classRecord("NSArray"), objects[7]);
    EXPECT_EQ(classRecord("NSDictionary"), objects[8]);

    // Same order here: the null record (slot 3) is followed at once by its NSNull class (slot 4),
    // and the date record (slot 6), which stores NS.time, by its NSDate class (slot 7).
    const VLValue others = VLPropertyListSerialization::propertyListWithData(
        archive(VLDictionary{{"null", VLValue::null()}, {"date", VLDate{978307200 + 2.5}}}));
    EXPECT_EQ(VLValue(VLDictionary{{"NS.time", 2.5}, {"$class", uid(7)}}), others["$objects"][6]);
    EXPECT_EQ(VLValue(VLDictionary{{"$class", uid(4)}}), others["$objects"][3]);
    EXPECT_EQ(classRecord("NSNull"), others["$objects"][4]);
    EXPECT_EQ(classRecord("NSDate"), others["$objects"][7]);
}

TEST(VLKeyedArchiver, DecodesArchivesThatPythonsPlistlibWrote) {
    EXPECT_EQ(VLValue(VLDictionary{
                  {"op", "launch"},
                  {"rid", 7},
                  {"inspectable", true},
                  {"handlers", VLArray{"first", "second"}},
                  {"payload",
                   VLDictionary{
                       {"localPath", "/tmp/widget"},
                       {"volume", 0.5},
                       {"muted", false},
                       {"dataQuota", int64_t(5000000000)},
                       {"offset", -3},
                       {"largest", std::numeric_limits<int64_t>::max()},
                       {"smallest", std::numeric_limits<int64_t>::min()},
                       {"unsigned", 18446744073709551615.0},
                       {"name", "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80"},
                       {"withNul", std::string("a\0b", 3)},
                       {"when", VLDate{1709209815.5}},
                       {"frame",
                        [] {
                            // The expected data: every byte value twice, followed by four zeros,
                            // 516 bytes in all.
                            VLData bytes;
                            for (int copy = 0; copy < 2; ++copy)
                                for (int i = 0; i < 256; ++i)
                                    bytes.push_back(uint8_t(i));
                            bytes.insert(bytes.end(), 4, 0);
                            return bytes;
                        }()},
                       {"nothing", VLValue::null()},
                       {"empty", VLDictionary{}},
                       {"none", VLArray{}},
                   }},
              }),
              fixture("message.archive"));
    // The flag decodes as a boolean, not as the integer 1.
    EXPECT_TRUE(fixture("message.archive")["inspectable"].isBool());

    EXPECT_EQ(VLValue(VLDictionary{
                  {"op", "script"},
                  {"text", "mutable \xE2\x9C\x93"},
                  {"plain", "plain"},
                  {"data", VLData{0, 1, 2}},
                  {"list", VLArray{1, 2.5, VLArray{"mutable \xE2\x9C\x93"}}},
              }),
              fixture("mutable.archive"));

    const VLValue shared = fixture("shared.archive");
    EXPECT_EQ(VLValue(VLArray{"shared", "shared"}), shared["first"]);
    // Both keys point to the same archived array, so decoding gives one shared object rather than
    // two copies.
    EXPECT_TRUE(shared["first"].isSameObject(shared["second"]));
    EXPECT_EQ(VLValue("shared"), shared["third"]);
}

TEST(VLKeyedArchiver, RefusesHostileArchivesWithTheirReason) {
    struct Case {
        const char* name;
        VLData data;
        const char* reason;
    };
    // Each case gives a name, archive bytes and a piece that must appear in the refusal. In "a UID
    // past the table", UID 9 points into a table of 3 objects. With a table holding only "$null",
    // root UID 1 is already past it. UID 0 points to "$null" and so is nil. Halving an archive
    // leaves a trailer whose offsets point outside the data.
    const Case cases[] = {
        {"a set",
         layout({"$null", VLDictionary{{"NS.objects", VLArray{}}, {"$class", uid(2)}}, classRecord("NSSet")}),
         "class NSSet, which isn't allowed"},
        {"a URL",
         layout({"$null", VLDictionary{{"NS.relative", "x"}, {"$class", uid(2)}}, classRecord("NSURL")}),
         "class NSURL, which isn't allowed"},
        {"a UID past the table", layout({"$null", arrayRecord({uid(9)}, 2), classRecord("NSArray")}),
         "UID 9 is past the 3 archived objects"},
        {"a root past the table", layout({"$null"}), "UID 1 is past the 1 archived objects"},
        {"an array holding itself", layout({"$null", arrayRecord({uid(1)}, 2), classRecord("NSArray")}),
         "Archived object 1 contains itself"},
        {"a nil member", layout({"$null", arrayRecord({uid(0)}, 2), classRecord("NSArray")}),
         "Archived object 1 holds a nil member"},
        {"a nil root", layout({"$null"}, uid(0)), "root is nil"},
        {"257 levels deep", nestedArchive(257), "deeper than 256 levels"},
        {"100,000 levels deep", nestedArchive(100000), "deeper than 256 levels"},
        {"a key that isn't a text",
         layout(
             {"$null",
              VLDictionary{{"NS.keys", VLArray{uid(3)}}, {"NS.objects", VLArray{uid(3)}}, {"$class", uid(2)}},
              classRecord("NSDictionary"), 5}),
         "key that isn't a text"},
        {"keys without values",
         layout({"$null",
                 VLDictionary{{"NS.keys", VLArray{uid(3)}}, {"NS.objects", VLArray{}}, {"$class", uid(2)}},
                 classRecord("NSDictionary"), "k"}),
         "1 keys for 0 values"},
        {"a member that isn't a UID", layout({"$null", arrayRecord({3}, 2), classRecord("NSArray")}),
         "member that isn't a UID"},
        {"a record without a class", layout({"$null", VLDictionary{{"NS.objects", VLArray{}}}}),
         "no valid \"$class\""},
        {"a class without a name", layout({"$null", arrayRecord({}, 2), VLDictionary{}}),
         "class without a name"},
        {"a plain property list",
         *VLPropertyListSerialization::dataWithPropertyList(VLDictionary{{"op", "x"}}),
         "isn't a keyed archive"},
        {"another version",
         *VLPropertyListSerialization::dataWithPropertyList(
             VLDictionary{{"$version", 99999},
                          {"$archiver", "NSKeyedArchiver"},
                          {"$top", VLDictionary{{"root", uid(1)}}},
                          {"$objects", VLArray{"$null", "x"}}}),
         "\"$version\" of 100000"},
        {"a root that isn't a dictionary", layout({"$null", arrayRecord({}, 2), classRecord("NSArray")}),
         "root isn't a dictionary"},
        {"truncated data",
         [] {
             VLData data = archive(message());
             data.resize(data.size() / 2);
             return data;
         }(),
         "The trailer gives"},
    };
    // The second failureOf call is only evaluated when the check fails, to print the actual
    // description.
    for (const Case& c : cases)
        EXPECT_NE(std::string::npos, failureOf(c.data).find(c.reason)) << c.name << ": " << failureOf(c.data);
    // Exactly 256 levels decodes; nestedArchive(257) above is the first depth that is refused.
    EXPECT_TRUE(VLKeyedUnarchiver::unarchivedObject(nestedArchive(256)).isArray());
}

TEST(VLKeyedArchiver, SharedObjectsCostWhatTheirObjectsCost) {
    // Sixty levels of arrays that each hold the next twice: 2^60 elements if each were decoded anew.
    VLArray objects{"$null"};
    // Slots 1 to 60 are the levels and slot 61 is the NSArray class, which is the class UID every
    // record uses.
    for (int64_t level = 1; level <= 60; ++level)
        objects.push_back(arrayRecord(level < 60 ? VLArray{uid(level + 1), uid(level + 1)} : VLArray{}, 61));
    objects.push_back(classRecord("NSArray"));
    const VLValue root = VLKeyedUnarchiver::unarchivedObject(layout(objects));
    ASSERT_TRUE(root.isArray());
    // Each UID decodes once and is shared, so both members of the root are one object and the 2^60
    // elements are never built.
    EXPECT_TRUE(root[0].isSameObject(root[1]));

    // A hundred thousand references to one text of 100 KB would make 10 GB of texts.
    VLArray many(100000, uid(3));
    const VLData texts =
        layout({"$null", arrayRecord(std::move(many), 2), classRecord("NSArray"), std::string(100000, 't')});
    VLErrorRef error;
    EXPECT_TRUE(VLKeyedUnarchiver::unarchivedObject(texts, &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_NE(std::string::npos, error->localizedDescription().find("texts of the property list"));

    // Twenty thousand archived arrays sharing one array of twenty thousand members: 4e8 members.
    const VLValue small = VLKeyedUnarchiver::unarchivedObject(sharedMembersArchive(3, 2));
    EXPECT_EQ(VLValue(VLArray{VLArray{5, 5}, VLArray{5, 5}, VLArray{5, 5}}), small);
    // 20,000 records times 20,000 members makes 4·10^8 members. That count is checked against the
    // size of the data, and the archive is refused before any of it is built.
    EXPECT_TRUE(VLKeyedUnarchiver::unarchivedObject(sharedMembersArchive(20000, 20000), &error).isNil());
    EXPECT_EQ("The archive's containers hold more members than its data", error->localizedDescription());
}

TEST(VLKeyedArchiver, RefusesToArchiveNilAndTooDeepNesting) {
    VLErrorRef error;
    // A nil anywhere in the value is refused with the invalid-value code.
    EXPECT_FALSE(VLKeyedArchiver::archivedData(VLDictionary{{"op", VLValue()}}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(VLCoderInvalidValueError, error->code());
    EXPECT_EQ("Nil can't be archived", error->localizedDescription());

    VLValue deep = VLArray{};
    // The empty array plus 256 wraps makes 257 levels, one more than the archiver allows; deep[0],
    // at 256 levels, archives.
    for (int level = 1; level < 257; ++level)
        deep = VLArray{deep};
    EXPECT_FALSE(VLKeyedArchiver::archivedData(deep, &error));
    EXPECT_EQ("The value nests containers deeper than 256 levels", error->localizedDescription());
    EXPECT_TRUE(VLKeyedArchiver::archivedData(deep[0]));
}

namespace {

// The bytes of pieces with their borrowed payloads put back in place.
VLData joined(const VLBinaryPropertyListWriter::Pieces& pieces) {
    // pieces.bytes holds the archive without its borrowed payloads. Each borrowed entry gives the
    // position in those bytes where its payload belongs, in ascending order. The loop copies the
    // bytes up to each position, then the payload, and finally whatever remains.
    VLData whole;
    size_t position = 0;
    for (const auto& borrowed : pieces.borrowed) {
        whole.insert(whole.end(), pieces.bytes.begin() + long(position),
                     pieces.bytes.begin() + long(borrowed.position));
        whole.insert(whole.end(), borrowed.payload.begin(), borrowed.payload.end());
        position = borrowed.position;
    }
    whole.insert(whole.end(), pieces.bytes.begin() + long(position), pieces.bytes.end());
    return whole;
}

} // namespace

TEST(VLKeyedArchiver, PiecesLeaveLongPayloadsInTheValueAndJoinToTheArchive) {
    const VLValue value = VLDictionary{{"data", VLData(5000, 1)},
                                       {"texts", VLArray{std::string(4096, 'a'), "short", "h\xC3\xA9llo"}},
                                       {"small", VLData(10, 2)}};
    // With a threshold of 4096, the 5000-byte data and the 4096-character text are borrowed, so a
    // payload exactly at the threshold counts. "short" and the 10 bytes of data stay inline.
    const auto pieces = VLKeyedArchiver::archivedPieces(value, 4096);
    ASSERT_TRUE(pieces);
    ASSERT_EQ(2u, pieces->borrowed.size());
    // The borrowed payload points at the value's own storage, so it was not copied.
    EXPECT_EQ(value["data"].dataValue().data(), pieces->borrowed[0].payload.data());
    // size() counts the borrowed payloads as well, matching the length of the joined bytes.
    EXPECT_EQ(pieces->size(), joined(*pieces).size());
    const VLData archive = *VLKeyedArchiver::archivedData(value);
    EXPECT_EQ(archive, joined(*pieces));

    // Appended one after another, archives borrow at positions in the whole and answer their own lengths.
    VLBinaryPropertyListWriter::Pieces both;
    // Each call returns the length of its own archive only. The second call's borrowed positions
    // are offsets in the whole, after the first archive.
    EXPECT_EQ(archive.size(), VLKeyedArchiver::appendArchive(value.dictionaryValue(), 4096, both));
    EXPECT_EQ(archive.size(), VLKeyedArchiver::appendArchive(value.dictionaryValue(), 4096, both));
    EXPECT_EQ(4u, both.borrowed.size());
    VLData twice = archive;
    twice.insert(twice.end(), archive.begin(), archive.end());
    EXPECT_EQ(twice, joined(both));
    // A failed archive appends nothing.
    VLErrorRef error;
    // The failed call returns a falsy length and leaves the pieces exactly as they were.
    EXPECT_FALSE(VLKeyedArchiver::appendArchive(VLDictionary{{"nil", VLValue()}}, 4096, both, &error));
    EXPECT_EQ(twice, joined(both));
}

// The main application reads these bytes: archives of a few typical shapes must come out exactly as the
// files kept beside the tests, which the archiver wrote when they were made.
TEST(VLKeyedArchiver, WritesTheSameBytesForTypicalMessages) {
    // The 300 records repeat seven names, and their ratios are doubles that are whole whenever i
    // is a multiple of 8. "again" holds the same records array a second time.
    const std::string longText(200, 'l');
    const std::string sharedText(128, 's');
    VLArray records;
    for (int64_t i = 0; i < 300; ++i)
        records.push_back(
            VLDictionary{{"index", i}, {"name", "n" + std::to_string(i % 7)}, {"ratio", i / 8.0}});
    VLDictionary wide;
    for (int i = 0; i < 20; ++i)
        wide.set("key" + std::to_string(i), i % 3 == 0 ? VLValue(true) : VLValue(std::to_string(i)));
    struct Case {
        const char* file;
        VLValue value;
    };
    const Case cases[] = {
        {"written-script.archive",
         VLDictionary{{"op", "script"}, {"rid", 1}, {"name", "out"}, {"message", std::string(90, 'x')}}},
        {"written-every-kind.archive", message()},
        {"written-sample.archive",
         VLDictionary{{"op", "performance"},
                      {"rid", 3},
                      {"sample", VLDictionary{{"cpu", 0.125},
                                              {"memory", int64_t(734003200)},
                                              {"suspended", false},
                                              {"visible", true},
                                              {"names", VLArray{longText, longText, sharedText, sharedText,
                                                                "h\xC3\xA9llo", "h\xC3\xA9llo", -7, -7}}}}}},
        {"written-large.archive", VLDictionary{{"records", records}, {"wide", wide}, {"again", records}}},
        {"written-array-root.archive", VLArray{"a", VLArray{"a", VLValue::null()}, VLValue::null(), 1, 1}},
    };
    for (const Case& c : cases) {
        const auto expected = VLContentsOfFile(std::string(VELTO_ARCHIVE_FIXTURES "/") + c.file);
        ASSERT_TRUE(expected) << c.file;
        EXPECT_EQ(*expected, archive(c.value)) << c.file;
        // A dictionary archived as it is, without a value around it, writes the same after what was there.
        if (c.value.isDictionary()) {
            // Two bytes are already present before the append. SIZE_MAX as the threshold means
            // that nothing is borrowed, so the appended bytes must be the complete fixture,
            // starting at offset 2.
            VLBinaryPropertyListWriter::Pieces appended{{7, 7}, {}};
            EXPECT_EQ(expected->size(),
                      VLKeyedArchiver::appendArchive(c.value.dictionaryValue(), SIZE_MAX, appended))
                << c.file;
            EXPECT_TRUE(std::equal(expected->begin(), expected->end(), appended.bytes.begin() + 2,
                                   appended.bytes.end()))
                << c.file;
        }
    }
}
