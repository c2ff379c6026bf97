/*
 * Checks how browser items are ordered, using a small set of folders and files with deliberate
 * ties. One table of expected arrangements serves two paths: ReSortPermutation, which reorders a
 * mixed list already shown, and SortForListing, which sorts folders and files separately while a
 * folder is read. The remaining tests cover the date tolerance, out-of-range orders, column clicks
 * and the waiting texts.
 */
#include "browser/sortorder.h"

#include <gtest/gtest.h>

namespace {

TMyMCThumbnailPtr Folder(const char* name, double date)
{
    auto item = std::make_shared<TMyMCThumbnail>();
    item->ItemName = QString::fromUtf8(name);
    item->IsFolder = true;
    item->FileDate = date;
    return item;
}

// Here valid goes straight into FrameValid, which takes part in the frame orders as well as the
// count.
TMyMCThumbnailPtr File(const char* name, qint64 size, double date, int frames, int valid)
{
    auto item = std::make_shared<TMyMCThumbnail>();
    item->ItemName = QString::fromUtf8(name);
    item->FileSize = size;
    item->FileDate = date;
    item->FrameCount = frames;
    item->FrameValid = valid;
    return item;
}

// Folders and files chosen so that every order gives a different arrangement.
std::vector<TMyMCThumbnailPtr> Folders()
{
    // The oldest folder comes last by name, so date order and name order differ when ascending.
    return {Folder("Zeta", 100.0), Folder("alpha10", 200.0), Folder("alpha2", 300.0)};
}

std::vector<TMyMCThumbnailPtr> Files()
{
    // The ties are intended: clip10 and Clip2 share a size, z.swc and Clip2 a date, and clip10 and
    // z.swc a frame count.
    return {File("clip10.swf", 500, 45000.5, 10, 1), File("z.swc", 900, 45000.2, 10, 0),
            File("b.SWF", 100, 45000.9, 0, 0), File("Clip2.swf", 500, 45000.2, 30, 1)};
}

QStringList Names(const std::vector<TMyMCThumbnailPtr>& items)
{
    QStringList names;
    for (const auto& i : items)
        names << i->ItemName;
    return names;
}

struct OrderCase {
    int order;
    QStringList folders;
    QStringList files;
};

const QStringList kFoldersByName{"alpha2", "alpha10", "Zeta"};
const QStringList kFoldersByNameDesc{"Zeta", "alpha10", "alpha2"};

// Orders 5 to 9 repeat the keys of 0 to 4 in descending order, ties included. Folders go by name
// except in the date orders 2 and 7. In order 3, clip10.swf gives 10 x 10000 + 1 = 100001 and
// z.swc 100000, so z.swc comes first.
const OrderCase kResortCases[] = {
    {0, kFoldersByName, {"b.SWF", "Clip2.swf", "clip10.swf", "z.swc"}},
    {1, kFoldersByName, {"b.SWF", "Clip2.swf", "clip10.swf", "z.swc"}},                // equal sizes by name
    {2, {"Zeta", "alpha10", "alpha2"}, {"Clip2.swf", "z.swc", "clip10.swf", "b.SWF"}}, // equal dates by name
    {3, kFoldersByName, {"b.SWF", "z.swc", "clip10.swf", "Clip2.swf"}},                // frames x 10000 + valid
    {4, kFoldersByName, {"z.swc", "b.SWF", "Clip2.swf", "clip10.swf"}},                // extension, then name
    {5, kFoldersByNameDesc, {"z.swc", "clip10.swf", "Clip2.swf", "b.SWF"}},
    {6, kFoldersByNameDesc, {"z.swc", "clip10.swf", "Clip2.swf", "b.SWF"}},
    {7, {"alpha2", "alpha10", "Zeta"}, {"b.SWF", "clip10.swf", "z.swc", "Clip2.swf"}},
    {8, kFoldersByNameDesc, {"Clip2.swf", "clip10.swf", "z.swc", "b.SWF"}},
    {9, kFoldersByNameDesc, {"clip10.swf", "Clip2.swf", "b.SWF", "z.swc"}},
};

TEST(SortOrder, ReSortPutsFoldersFirstInEveryOrder)
{
    for (const OrderCase& c : kResortCases) {
        // Shown list with files and folders interleaved.
        std::vector<TMyMCThumbnailPtr> items;
        auto folders = Folders();
        auto files = Files();
        // There are four files but three folders, so the last round adds a file only.
        for (size_t i = 0; i < 4; ++i) {
            items.push_back(files[i]);
            if (i < folders.size())
                items.push_back(folders[i]);
        }
        const std::vector<int> permutation = SortOrder::ReSortPermutation(items, c.order);
        std::vector<TMyMCThumbnailPtr> sorted;
        // Each entry holds the old index of the item that belongs at that place, so the list is
        // rebuilt by reading from items and not by writing to it.
        for (int old : permutation)
            sorted.push_back(items[size_t(old)]);
        EXPECT_EQ(Names(sorted), c.folders + c.files) << "order " << c.order;
    }
}

TEST(SortOrder, ListingSortsFoldersAndFilesApartAndSkipsFrameOrders)
{
    for (const OrderCase& c : kResortCases) {
        auto folders = Folders();
        auto files = Files();
        // Both lists are sorted in place.
        SortOrder::SortForListing(folders, files, c.order);
        // Frame counts are unknown while a folder is read: those orders list by name.
        const OrderCase& expected = (c.order == 3 || c.order == 8) ? kResortCases[0] : c;
        EXPECT_EQ(Names(folders), expected.folders) << "order " << c.order;
        EXPECT_EQ(Names(files), expected.files) << "order " << c.order;
    }
}

TEST(SortOrder, DatesWithinHalfAUnitCountAsEqual)
{
    // 1/100000 day is the unit; 0.4 of it is no difference, 0.6 is one.
    auto a = File("a.swf", 1, 45000.0, 0, 0);
    auto b = File("b.swf", 1, 45000.0 - 0.4 / 100000.0, 0, 0);
    std::vector<TMyMCThumbnailPtr> folders;
    // Given in reverse name order, so only the tie on dates followed by the name can bring a.swf
    // first.
    std::vector<TMyMCThumbnailPtr> files{b, a};
    SortOrder::SortForListing(folders, files, SortOrder::Date);
    EXPECT_EQ(Names(files), (QStringList{"a.swf", "b.swf"}));
    // Now b counts as older and goes first despite its name. The items are shared pointers, so the
    // vector built next sees the new date.
    b->FileDate = 45000.0 - 0.6 / 100000.0;
    files = {a, b};
    SortOrder::SortForListing(folders, files, SortOrder::Date);
    EXPECT_EQ(Names(files), (QStringList{"b.swf", "a.swf"}));
}

TEST(SortOrder, OrdersOutOfRangeFallBackToName)
{
    // A frame order also becomes 0 here, even the descending 8, which therefore lists names
    // ascending.
    struct {
        int in, listing;
    } cases[] = {{-1, 0}, {10, 0}, {3, 0}, {8, 0}, {7, 7}, {9, 9}, {0, 0}};
    for (auto c : cases)
        EXPECT_EQ(SortOrder::ForListing(c.in), c.listing) << c.in;
}

TEST(SortOrder, ColumnClicksToggleDirection)
{
    // A click gives the column's ascending order unless that was the last one, and then the
    // descending one, 5 higher. Clicking column 2 after order 0 gives 3, and after 3 it gives 8.
    struct {
        int column, last, next;
    } cases[] = {
        {3, 0, 1}, {3, 1, 6}, {3, 6, 1}, // Size: ascending, descending, ascending again
        {0, 2, 0}, {0, 0, 5}, {0, 5, 0}, // Filename
        {1, 4, 9}, {1, 9, 4}, {2, 3, 8}, {2, 0, 3}, {4, 2, 7}, {4, 7, 2},
    };
    for (auto c : cases)
        EXPECT_EQ(SortOrder::ForColumnClick(c.column, c.last), c.next) << c.column << "/" << c.last;
}

TEST(SortOrder, WaitingTexts)
{
    // Both directions of a key share one text, as 1 and 6 do, and an unknown order such as 42 gets
    // the filename text.
    struct {
        int order;
        const char* text;
    } cases[] = {
        {1, "Sorting by size ..."},      {6, "Sorting by size ..."}, {7, "Sorting by date ..."},
        {3, "Sorting by dimension ..."}, {9, "Sorting by type ..."}, {5, "Sorting by filename ..."},
        {42, "Sorting by filename ..."},
    };
    for (auto c : cases)
        EXPECT_EQ(SortOrder::WaitingText(c.order), QString::fromLatin1(c.text));
}

} // namespace
