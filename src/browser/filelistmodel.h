#pragma once
// The file list's rows: one shared TMyMCThumbnail per row, shown as small icons, as a report with
// the columns "Filename", "Type", "Frames", "Size", "Date", or as thumbnails.

#include "thumbs/mcthumbnail.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <vector>

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName = 0, ColType, ColFrames, ColSize, ColDate, ColumnCount };
    enum Caption { RealCaptions, BlankCaptions };
    static constexpr int ItemRole = kListItemRole; // the row's TMyMCThumbnail*, for views

    explicit TFileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row at once.
    void SetItems(std::vector<TMyMCThumbnailPtr> items);
    void Clear();
    // Removes the rows given in ascending order, run by run, so that views keep the selection and
    // the scroll position of the rows that stay. Removed items are marked Deleted.
    void RemoveRows(const std::vector<int>& rows);
    // Adds rows at the end.
    void AppendItems(std::vector<TMyMCThumbnailPtr> items);
    // Puts the rows into a new order without recreating them: selections and persistent indexes
    // follow their items. `order[i]` is the old row that becomes row i.
    void Reorder(const std::vector<int>& order);
    // A row's facts or picture changed.
    void ItemChanged(int row);
    void AllChanged();

    int Count() const { return int(FItems.size()); }
    TMyMCThumbnailPtr Item(int row) const;
    const std::vector<TMyMCThumbnailPtr>& Items() const { return FItems; }
    int IndexOfPath(const QString& fullPath) const;

    // Thumbnails and hidden names blank the captions (the picture carries the item).
    void SetCaptionMode(Caption mode);
    void SetThumbnailMode(bool on, int thumbWidth, int thumbHeight);
    void SetTypeNames(const QStringList& names) { FTypeNames = names; }

    // The texts of the report columns.
    QString ColumnText(const TMyMCThumbnail& item, int column) const;
    static QString SizeText(qint64 bytes); // kilobytes rounded up, "1,234KB"
    QString TypeText(qint32 imageType) const;

private:
    QIcon IconFor(const TMyMCThumbnail& item) const;

    std::vector<TMyMCThumbnailPtr> FItems;
    QStringList FTypeNames{QStringLiteral("N/A"), QStringLiteral("SWF")};
    Caption FCaptionMode = RealCaptions;
    bool FThumbnailMode = false;
    int FThumbWidth = 120;
    int FThumbHeight = 90;
    mutable QIcon FFolderIcon, FMovieIcon, FDriveIcon;
};
