/*
 * Orders folders and files through precomputed keys. An order number is turned into a rule, a
 * comparison plus a direction, chosen separately for folders and for files. A new listing has its
 * two lists sorted in place, while a shown list only gets a permutation that the caller applies.
 * The other comparisons fall back to the name on a tie, and the sorts are stable, so entries that
 * still compare equal keep their former order.
 */
#include "browser/sortorder.h"

#include "browser/naturalcompare.h"

#include <algorithm>
#include <cmath>

namespace SortOrder {
namespace {

// Keys are computed once per item: upper-casing inside the comparison would dominate the sort.
struct Entry {
    // Borrowed: the items must outlive the entries.
    const TMyMCThumbnail* item;
    QString name; // upper-cased name
    QString type; // upper-cased extension (with its dot) followed by the whole name
    // Position before the sort, from which the sorted list or the permutation is built.
    int index;
};

Entry MakeEntry(const TMyMCThumbnail& item, int index)
{
    Entry e{&item, item.ItemName.toUpper(), {}, index};
    const qsizetype dot = e.name.lastIndexOf(u'.');
    // "clip.swf" gives ".SWFCLIP.SWF", so entries group by extension and then by name. A name
    // without a dot is its own key.
    e.type = (dot >= 0 ? e.name.mid(dot) : QString()) + e.name;
    return e;
}

int Sign(long double v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int ByName(const Entry& a, const Entry& b) { return NaturalCompare(a.name, b.name); }

int BySize(const Entry& a, const Entry& b)
{
    if (a.item->FileSize != b.item->FileSize)
        return a.item->FileSize < b.item->FileSize ? -1 : 1;
    return ByName(a, b);
}

// Dates are compared in units of 1/100000 day, rounded half to even, so that times that differ
// by less than a unit count as equal and fall back to the name.
int ByDate(const Entry& a, const Entry& b)
{
    const double diff = std::nearbyint(a.item->FileDate * 100000.0 - b.item->FileDate * 100000.0);
    if (diff != 0)
        return Sign(diff);
    return ByName(a, b);
}

int ByType(const Entry& a, const Entry& b)
{
    const int c = NaturalCompare(a.type, b.type);
    return c != 0 ? c : ByName(a, b);
}

int ByFrames(const Entry& a, const Entry& b)
{
    // The frame count decides first and FrameValid splits equal counts, as long as it stays below
    // 10000: 120 frames give 1200001 with FrameValid 1 and 1200000 with 0. The 64-bit product
    // cannot overflow for an int count.
    const qint64 ka = qint64(a.item->FrameCount) * 10000 + a.item->FrameValid;
    const qint64 kb = qint64(b.item->FrameCount) * 10000 + b.item->FrameValid;
    if (ka != kb)
        return ka < kb ? -1 : 1;
    return ByName(a, b);
}

using Compare = int (*)(const Entry&, const Entry&);

struct Rule {
    Compare compare;
    bool descending;
};

int Apply(const Rule& rule, const Entry& a, const Entry& b)
{
    const int c = rule.compare(a, b);
    // Negating the whole result turns the name tie-break around too. A 0 stays 0, so equal entries
    // keep their order in both directions.
    return rule.descending ? -c : c;
}

// Unlike ForListing this lets the frame orders through, as a shown list can be sorted by them.
int Clamp(int order) { return order >= 0 && order <= 9 ? order : Name; }

// Folders of a shown list: by name, or by date for the date orders.
Rule FolderRule(int order)
{
    const bool desc = order >= 5;
    if (order == Date || order == DateDesc)
        return {ByDate, desc};
    // Folders follow the direction even where the key is not theirs: order 6, size descending,
    // lists them by name descending.
    return {ByName, desc};
}

Rule FileRule(int order)
{
    const bool desc = order >= 5;
    // Relies on the enum placing each descending order five after its ascending one: 7 gives 2,
    // Date, with desc true.
    switch (order % 5) {
    case Size:
        return {BySize, desc};
    case Date:
        return {ByDate, desc};
    case Frames:
        return {ByFrames, desc};
    case Type:
        return {ByType, desc};
    default:
        return {ByName, desc};
    }
}

std::vector<Entry> Entries(const std::vector<TMyMCThumbnailPtr>& items)
{
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        entries.push_back(MakeEntry(*items[i], int(i)));
    return entries;
}

void SortBy(std::vector<TMyMCThumbnailPtr>& items, const Rule& rule)
{
    std::vector<Entry> entries = Entries(items);
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return Apply(rule, a, b) < 0; });
    std::vector<TMyMCThumbnailPtr> sorted;
    sorted.reserve(items.size());
    for (const Entry& e : entries)
        sorted.push_back(items[size_t(e.index)]);
    // Replaced only once the sorted copy is complete, so an exception before this leaves the
    // caller's list as it was.
    items = std::move(sorted);
}

} // namespace

int ForListing(int order)
{
    if (order < 0 || order > 9 || order == Frames || order == FramesDesc)
        return Name;
    return order;
}

void SortForListing(std::vector<TMyMCThumbnailPtr>& folders, std::vector<TMyMCThumbnailPtr>& files, int order)
{
    order = ForListing(order);
    SortBy(folders, FolderRule(order));
    SortBy(files, FileRule(order));
}

std::vector<int> ReSortPermutation(const std::vector<TMyMCThumbnailPtr>& items, int order)
{
    order = Clamp(order);
    const Rule folderRule = FolderRule(order);
    const Rule fileRule = FileRule(order);
    std::vector<Entry> entries = Entries(items);
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        // Decided before the rule applies, so a descending order does not move folders below the
        // files. With rows "b", folder "x", "a" and order 0 the permutation is {1, 2, 0}.
        if (a.item->IsFolder != b.item->IsFolder)
            return a.item->IsFolder;
        return Apply(a.item->IsFolder ? folderRule : fileRule, a, b) < 0;
    });
    std::vector<int> permutation;
    permutation.reserve(entries.size());
    for (const Entry& e : entries)
        permutation.push_back(e.index);
    return permutation;
}

// A click picks the ascending order unless that very order was the last one. For column 3, last
// order 1 (Size) gives 6 (SizeDesc), and 6 or any other order gives 1. Column 0 and unknown
// columns go by name.
int ForColumnClick(int column, int lastOrder)
{
    switch (column) {
    case 1:
        return lastOrder == Type ? TypeDesc : Type;
    case 2:
        return lastOrder == Frames ? FramesDesc : Frames;
    case 3:
        return lastOrder == Size ? SizeDesc : Size;
    case 4:
        return lastOrder == Date ? DateDesc : Date;
    default:
        return lastOrder == Name ? NameDesc : Name;
    }
}

QString WaitingText(int order)
{
    // Both directions share a text: 3 and 8 both leave 3, the dimension text.
    switch (Clamp(order) % 5) {
    case Size:
        return QStringLiteral("Sorting by size ...");
    case Date:
        return QStringLiteral("Sorting by date ...");
    case Frames:
        return QStringLiteral("Sorting by dimension ...");
    case Type:
        return QStringLiteral("Sorting by type ...");
    default:
        return QStringLiteral("Sorting by filename ...");
    }
}

} // namespace SortOrder
