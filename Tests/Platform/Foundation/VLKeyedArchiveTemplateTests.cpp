#include "Platform/Foundation/VLKeyedArchiveTemplate.h"
#include "Platform/Foundation/VLKeyedArchiver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the archiver writes for the dictionary with the text at the key.
VLData archiveOf(VLDictionary dictionary, const std::string& key, const std::string& text) {
    dictionary.set(key, text);
    return *VLKeyedArchiver::archivedData(dictionary);
}

} // namespace

// Every text the template takes comes out as the archiver writes the whole dictionary: texts whose
// header grows, UTF-16 texts, and texts that narrow or widen the offsets (the template's own archive has
// 2-byte offsets; an empty text leaves 1-byte ones, 70,000 bytes need 4).
TEST(VLKeyedArchiveTemplate, WritesWhatTheArchiverWritesForTheWholeDictionary) {
    const VLDictionary script{{"op", "script"}, {"rid", 1}, {"name", "out"}};
    const VLDictionary nested{
        {"op", "console"}, {"text", "old"}, {"detail", VLDictionary{{"level", "warn"}}}};
    const struct {
        const VLDictionary& fixed;
        const char* key;
    } shapes[] = {{script, "message"}, {nested, "text"}};
    const std::string texts[] = {"",
                                 "a",
                                 std::string(14, 'x'),
                                 std::string(15, 'x'),
                                 std::string(90, 'x'),
                                 std::string(128, 'x'),
                                 std::string(300, 'x'),
                                 "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80",
                                 "scripts",
                                 std::string(70000, 'y'),
                                 "$null",
                                 "$objects",
                                 "$classname",
                                 "NS.keys",
                                 "NSDictionary",
                                 "NSObject",
                                 "NSKeyedArchiver",
                                 "root"};
    for (const auto& shape : shapes) {
        const VLKeyedArchiveTemplate archiveTemplate(shape.fixed, shape.key);
        for (const std::string& text : texts) {
            ASSERT_TRUE(archiveTemplate.takesText(text)) << text.size();
            VLData appended{1, 2};
            const size_t length = archiveTemplate.appendArchiveWithText(text, appended);
            const VLData expected = archiveOf(shape.fixed, shape.key, text);
            EXPECT_EQ(expected.size(), length) << shape.key << " " << text.size();
            EXPECT_EQ(expected, VLData(appended.begin() + 2, appended.end()))
                << shape.key << " " << text.size();
        }
    }
}

// A text equal to a key or a text of the dictionary, at any depth, would be archived once for both.
TEST(VLKeyedArchiveTemplate, LeavesSharedTextsAndDictionariesItCannotArchiveToTheArchiver) {
    const VLKeyedArchiveTemplate archiveTemplate(
        {{"op", "console"}, {"rid", 1}, {"detail", VLArray{VLDictionary{{"level", "warn"}}}}}, "message");
    for (const char* shared : {"op", "console", "rid", "detail", "level", "warn", "message"})
        EXPECT_FALSE(archiveTemplate.takesText(shared)) << shared;
    EXPECT_TRUE(archiveTemplate.takesText("1"));
    EXPECT_TRUE(archiveTemplate.takesText("warning"));

    const VLKeyedArchiveTemplate unarchivable({{"nil", VLValue()}}, "message");
    EXPECT_FALSE(unarchivable.takesText("anything"));
}
