#include "Platform/Foundation/VLValue.h"

#include <gtest/gtest.h>

TEST(VLValue, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
    VLDictionary dictionary;
    // Inserted from k40 down to k1, so k40 leads, and replacing k40 afterwards must leave it in
    // first place.
    for (int i = 40; i > 0; --i)
        dictionary.set("k" + std::to_string(i), i);
    dictionary.set("k40", "replaced");
    ASSERT_EQ(40u, dictionary.size());
    EXPECT_EQ("k40", dictionary.entries().front().first);
    EXPECT_EQ(VLValue("replaced"), dictionary.get("k40"));
    EXPECT_EQ(VLValue(7), dictionary.get("k7"));
    // Erasing k39, the second entry, moves k38 into its slot; the lookups that follow show the
    // positions shift with it rather than going stale.
    EXPECT_TRUE(dictionary.erase("k39"));
    EXPECT_FALSE(dictionary.contains("k39"));
    EXPECT_EQ(VLValue(38), dictionary.get("k38"));
    EXPECT_EQ("k38", dictionary.entries()[1].first);
    EXPECT_TRUE(dictionary.get("absent").isNil());

    // A copy finds its keys on its own; a cleared dictionary forgets every position.
    VLDictionary copy = dictionary;
    dictionary.clear();
    EXPECT_EQ(VLValue(38), copy.get("k38"));
    dictionary.set("k1", "again");
    EXPECT_EQ(1u, dictionary.size());
    EXPECT_TRUE(dictionary.get("k2").isNil());
    EXPECT_EQ(VLValue("again"), dictionary.get("k1"));
    copy = dictionary;
    EXPECT_TRUE(copy.get("k38").isNil());
}

TEST(VLValue, BooleansAreNotNumbers) {
    EXPECT_TRUE(VLValue(true).isBool());
    EXPECT_FALSE(VLValue(true).isNumber());
    EXPECT_NE(VLValue(true), VLValue(1));
    EXPECT_EQ(VLValue(1), VLValue(1.0));
}

TEST(VLValue, TakingDataMovesTheBytesOnlyFromTheirOneHolder) {
    VLValue only = VLValue(VLData{1, 2, 3});
    const uint8_t* bytes = only.dataValue().data();
    // With one holder the bytes move out at the same address, and the value is left nil.
    VLData taken = only.takeData();
    EXPECT_EQ(bytes, taken.data());
    EXPECT_TRUE(only.isNil());

    VLValue shared = VLValue(VLData{4, 5});
    const VLValue other = shared;
    // With two holders the taker gets equal bytes, while other keeps its own.
    EXPECT_EQ((VLData{4, 5}), shared.takeData());
    EXPECT_EQ((VLData{4, 5}), other.dataValue());
    EXPECT_EQ(VLData(), VLValue("text").takeData());
}

TEST(VLValue, CopiesShareUntilWritten) {
    VLValue original = VLValue(VLArray{1, 2});
    VLValue copy = original;
    EXPECT_TRUE(copy.isSameObject(original));
    // Writing through mutableArray parts the copy from the original, which keeps its two elements.
    copy.mutableArray().emplace_back("three");
    EXPECT_FALSE(copy.isSameObject(original));
    EXPECT_EQ(2u, original.count());
    EXPECT_EQ(3u, copy.count());
}

TEST(VLValue, TakesAValueFromInsideItself) {
    // The container that holds the element is let go while the element is taken: it must be taken first.
    VLValue nested = VLValue(VLArray{VLValue(VLArray{"inner"}), 2});
    nested = nested[0];
    EXPECT_EQ(VLValue(VLArray{"inner"}), nested);
    VLValue dictionary = VLValue(VLDictionary{{"key", "a text long enough to live on the heap"}});
    dictionary = dictionary["key"];
    EXPECT_EQ(VLValue("a text long enough to live on the heap"), dictionary);
    VLValue moved = VLValue(VLArray{VLValue(VLDictionary{{"k", 1}})});
    moved = std::move(moved.mutableArray()[0]);
    EXPECT_EQ(VLValue(VLDictionary{{"k", 1}}), moved);
}
