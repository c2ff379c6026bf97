/*
 * Serves the listed items to Qt's views as a flat table, building texts, icons and pictures on
 * request from the shared items instead of storing them per cell. Changes to the rows pass through
 * the begin and end calls or layout signals that Qt requires, so attached views and selections
 * stay in step. Items that leave the table are marked Deleted before their pointers are dropped,
 * so other holders of the same object can tell. Changing an item's own fields notifies nobody; the
 * caller follows it with ItemChanged or AllChanged.
 */
#include "browser/filelistmodel.h"

#include <QFileIconProvider>
#include <QLocale>
#include <QPixmap>

#include "browser/folderscan.h"

namespace {
const QString kBlankCaption = QStringLiteral("          "); // ten spaces, as the thumbnail cells use
}

TFileListModel::TFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent has no rows: the table is flat, and Qt's tree views ask this for each row they
// show.
int TFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FItems.size()); }

int TFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

TMyMCThumbnailPtr TFileListModel::Item(int row) const
{
    // A row outside the list gives a null pointer, so callers test the result before using it.
    if (row < 0 || row >= int(FItems.size()))
        return {};
    return FItems[size_t(row)];
}

int TFileListModel::IndexOfPath(const QString& fullPath) const
{
    // A linear search with an exact, case-sensitive comparison; the first match wins.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->FullPath() == fullPath)
            return int(i);
    return -1;
}

QString TFileListModel::SizeText(qint64 bytes)
{
    // Adding 1023 before the division rounds up: 1 byte gives 1, 1024 give 1, 1025 give 2. Zero
    // and negative sizes give 0.
    const qint64 kb = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return QLocale().toString(kb) + QStringLiteral("KB");
}

QString TFileListModel::TypeText(qint32 imageType) const
{
    // The name list is asked first, so a longer list would also take over numbers from 50 up. With
    // the two default names, 1 gives "SWF", 2 to 49 give a space and 50 gives "VIDEO".
    if (imageType >= 0 && imageType < FTypeNames.size())
        return FTypeNames[imageType];
    return imageType >= 50 ? QStringLiteral("VIDEO") : QStringLiteral(" ");
}

QString TFileListModel::ColumnText(const TMyMCThumbnail& item, int column) const
{
    // A folder item without a FolderPath counts as a drive; IconFor uses the same test.
    const bool drive = item.IsFolder && item.FolderPath.isEmpty();
    switch (column) {
    case ColName:
        return item.DisplayName.isEmpty() ? item.ItemName : item.DisplayName;
    case ColType:
        return (!item.IsFolder && item.ThumbReady) ? TypeText(item.ImageType) : QString();
    case ColFrames:
        if (item.IsFolder || !item.ThumbReady || item.FrameCount == 0 || item.FrameValid == 0)
            return {};
        return QString::number(item.FrameCount) + QStringLiteral(" fs");
    case ColSize:
        return item.IsFolder ? QString() : SizeText(item.FileSize);
    case ColDate:
        return drive ? QString() : FormatItemDate(item.FileDate);
    default:
        return {};
    }
}

QIcon TFileListModel::IconFor(const TMyMCThumbnail& item) const
{
    // One icon per kind: looking icons up per file would cost more than the whole listing.
    if (FFolderIcon.isNull()) {
        QFileIconProvider provider;
        FFolderIcon = provider.icon(QFileIconProvider::Folder);
        FDriveIcon = provider.icon(QFileIconProvider::Drive);
        FMovieIcon =
            QIcon::fromTheme(QStringLiteral("application-x-shockwave-flash"), provider.icon(QFileIconProvider::File));
    }
    if (item.IsFolder)
        return item.FolderPath.isEmpty() ? FDriveIcon : FFolderIcon;
    return FMovieIcon;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FItems.size()))
        return {};
    const TMyMCThumbnail& item = *FItems[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Only the displayed name is blanked. The tooltip still carries it, and the other columns
        // keep their texts.
        if (column == ColName && FCaptionMode == BlankCaptions)
            return kBlankCaption;
        return ColumnText(item, column);
    case Qt::DecorationRole:
        if (column != ColName)
            return {};
        // Until the picture is ready the cell shows the icon of its kind, so a row can be drawn
        // before its thumbnail exists.
        if (FThumbnailMode && item.ThumbReady && !item.ThumbBitmap.isNull())
            return QPixmap::fromImage(item.ThumbBitmap);
        return IconFor(item);
    case Qt::TextAlignmentRole:
        if (column == ColFrames || column == ColSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return item.CaptionText.isEmpty() ? item.ItemName : item.CaptionText;
    case ItemRole:
        // The raw pointer shares no ownership: a view may use it while the row holds the item, but
        // must not keep it.
        return QVariant::fromValue(static_cast<void*>(FItems[size_t(index.row())].get()));
    default:
        return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // The order of these names must match the Column enum, because the section number indexes
        // them.
        static const char* const names[] = {"Filename", "Type", "Frames", "Size", "Date"};
        if (section >= 0 && section < ColumnCount)
            return QString::fromLatin1(names[section]);
    }
    if (role == Qt::TextAlignmentRole && (section == ColFrames || section == ColSize))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TFileListModel::SetItems(std::vector<TMyMCThumbnailPtr> items)
{
    beginResetModel();
    // This marks every old item, even one that is also in the new list, so callers pass newly made
    // items.
    for (auto& old : FItems)
        old->Deleted = true;
    FItems = std::move(items);
    endResetModel();
}

void TFileListModel::RemoveRows(const std::vector<int>& rows)
{
    // From the end, so that the rows still to remove keep their numbers.
    for (size_t end = rows.size(); end > 0;) {
        size_t begin = end - 1;
        // Finds the start of a run of adjacent rows: for {2, 5, 6, 7} the first pass removes 5 to
        // 7 and the next removes 2. The rows must be valid and free of duplicates, since a
        // repeated number would remove the following item as well.
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        const int first = rows[begin];
        const int last = rows[end - 1];
        beginRemoveRows({}, first, last);
        for (int row = first; row <= last; ++row)
            FItems[size_t(row)]->Deleted = true;
        FItems.erase(FItems.begin() + first, FItems.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
}

void TFileListModel::AppendItems(std::vector<TMyMCThumbnailPtr> items)
{
    // Qt's beginInsertRows needs a last row not below the first, which an empty list would break.
    if (items.empty())
        return;
    const int first = int(FItems.size());
    beginInsertRows({}, first, first + int(items.size()) - 1);
    for (auto& item : items)
        FItems.push_back(std::move(item));
    endInsertRows();
}

void TFileListModel::Clear() { SetItems({}); }

void TFileListModel::Reorder(const std::vector<int>& order)
{
    // Only the length is checked; `order` must name each old row exactly once.
    if (order.size() != FItems.size())
        return;
    emit layoutAboutToBeChanged();
    // The inverse of `order`, used to move the indexes. With order {2, 0, 1}, old row 0 becomes
    // row 1, so a selection on it moves to row 1.
    std::vector<int> newRowOf(order.size());
    std::vector<TMyMCThumbnailPtr> reordered(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        reordered[i] = FItems[size_t(order[i])];
        newRowOf[size_t(order[i])] = int(i);
    }
    FItems = std::move(reordered);
    // Read only after layoutAboutToBeChanged, because views and selection models may create
    // persistent indexes in answer to that signal.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& old : persistent)
        moved.append(index(newRowOf[size_t(old.row())], old.column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged();
}

void TFileListModel::ItemChanged(int row)
{
    if (row < 0 || row >= int(FItems.size()))
        return;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TFileListModel::AllChanged()
{
    // An empty list has no valid corner indexes to report.
    if (!FItems.empty())
        emit dataChanged(index(0, 0), index(int(FItems.size()) - 1, ColumnCount - 1));
}

void TFileListModel::SetCaptionMode(Caption mode)
{
    if (FCaptionMode == mode)
        return;
    FCaptionMode = mode;
    AllChanged();
}

void TFileListModel::SetThumbnailMode(bool on, int thumbWidth, int thumbHeight)
{
    FThumbnailMode = on;
    FThumbWidth = thumbWidth;
    FThumbHeight = thumbHeight;
    AllChanged();
}
