/*
 * Checks that a list of named items can be searched by name and by position with agreeing results,
 * and that misses give -1 or null.
 */
#include "thumbs/namemap.h"

#include <gtest/gtest.h>

namespace {

TMyMCThumbnailPtr Item(const QString& name)
{
    auto item = std::make_shared<TMyMCThumbnail>();
    item->ItemName = name;
    return item;
}

TEST(NameMap, IndexIsListPositionAndCaseCounts)
{
    NameMap names;
    // "A.swf" and "a.swf" differ only in case and must stay two entries.
    const QStringList order = {"b.swf", "A.swf", "a.swf", "Sub"};
    for (const QString& name : order)
        names.append(Item(name));
    ASSERT_EQ(names.count(), 4);
    for (int i = 0; i < order.size(); ++i) {
        EXPECT_EQ(names.indexOf(order[i]), i);
        EXPECT_EQ(names.itemAt(i)->ItemName, order[i]);
        EXPECT_EQ(names.find(order[i]), names.itemAt(i));
    }
    EXPECT_EQ(names.indexOf("B.SWF"), -1);
    EXPECT_EQ(names.indexOf("sub"), -1);
    EXPECT_EQ(names.itemAt(4), nullptr);
    EXPECT_EQ(names.itemAt(-1), nullptr);
    EXPECT_EQ(names.find("none"), nullptr);
}

TEST(NameMap, FirstOfRepeatedNamesWinsAndClearEmpties)
{
    NameMap names;
    // Kept so that find can be compared by pointer: both items have equal names.
    auto first = Item("x");
    names.append(first);
    names.append(Item("x"));
    EXPECT_EQ(names.indexOf("x"), 0);
    EXPECT_EQ(names.find("x"), first);
    names.clear();
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(names.indexOf("x"), -1);
}

} // namespace
