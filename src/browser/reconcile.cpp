// Bringing the listed rows in line with the folder on disk, in place: rows of entries that went
// are removed, rows whose size or date changed are refreshed for a new thumbnail, new entries are
// appended. Every other row keeps its object, its thumbnail, its selection and its place, so the
// view neither jumps nor repaints what did not change.
#include "browser/filelisting.h"

#include "browser/filelistmodel.h"
#include "browser/folderscan.h"
#include "browser/sortorder.h"
#include "settings/programsettings.h"
#include "thumbs/folderpictures.h"
#include "thumbs/thumbworker.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {
// Makes an item look as if it was just found: the worker makes its thumbnail and facts again.
void TakeOverChangedEntry(TMyMCThumbnail& item, const TMyMCThumbnail& now)
{
    item.FileSize = now.FileSize;
    item.FileDate = now.FileDate;
    if (item.IsFolder)
        return;
    item.ImageType = 0;
    item.FrameCount = 0;
    item.FrameValid = 0;
    item.GrabState = kGrabDone;
    item.ThumbReady = false;
    item.ThumbBitmap = QImage();
    item.CaptionText = item.ItemName;
    item.LabelText.clear();
    item.FullScreenLabelText.clear();
}
} // namespace

// Read only: whether the rows differ from the fresh entries of the folder.
bool TFileListing::DiffersFrom(const QHash<QString, TMyMCThumbnailPtr>& fresh) const
{
    if (qsizetype(FModel->Count()) != fresh.size())
        return true;
    for (int row = 0; row < FModel->Count(); ++row) {
        const TMyMCThumbnailPtr item = FModel->Item(row);
        const auto found = fresh.constFind(item->ItemName);
        if (found == fresh.cend() || (*found)->IsFolder != item->IsFolder || (*found)->FileSize != item->FileSize
            || (*found)->FileDate != item->FileDate)
            return true;
    }
    return false;
}

TFolderScanOptions TFileListing::ScanOptions() const
{
    TFolderScanOptions options;
    options.showFolders = FSettings.ShowFolders;
    options.showHidden = FSettings.ShowHiddenFiles;
    options.extensions = FSupportedExtensions;
    return options;
}

int TFileListing::Reconcile()
{
    if (FVirtualListing || FCurrentFolder.isEmpty() || !QFileInfo(FCurrentFolder).isDir())
        return 0;
    return std::max(0, Reconcile(ScanFolder(FCurrentFolder, ScanOptions()), FCurrentFolder, FListingSerial));
}

int TFileListing::Reconcile(TFolderScanResult scan, const QString& folder, int listingSerial)
{
    if (FVirtualListing || folder != FCurrentFolder || listingSerial != FListingSerial)
        return -1;
    if (!scan.readable)
        return 0;
    QHash<QString, TMyMCThumbnailPtr> fresh;
    fresh.reserve(qsizetype(scan.folders.size() + scan.files.size()));
    for (auto* part : {&scan.folders, &scan.files})
        for (const auto& entry : *part)
            fresh.insert(entry->ItemName, entry);

    // An unchanged folder costs one look at each row and nothing else: the worker goes on.
    if (!DiffersFrom(fresh))
        return 0;
    // The worker reads the rows: it waits while they change. Its stop runs events, so another
    // listing may have come in meanwhile.
    TThumbWorker::TPause pause(FWorker);
    if (FCurrentFolder != folder || FVirtualListing || listingSerial != FListingSerial)
        return -1;
    const ListChange before = FListChange;
    FListChange = ListChange::ByProgram;
    const TMyMCThumbnailPtr playing = FModel->Item(FPlayingIndex);
    int changes = 0;
    std::vector<int> gone;
    for (int row = 0; row < FModel->Count(); ++row) {
        const TMyMCThumbnailPtr item = FModel->Item(row);
        const auto found = fresh.constFind(item->ItemName);
        if (found == fresh.cend() || (*found)->IsFolder != item->IsFolder) {
            gone.push_back(row);
            continue;
        }
        if ((*found)->FileSize != item->FileSize || (*found)->FileDate != item->FileDate) {
            TakeOverChangedEntry(*item, **found);
            FModel->ItemChanged(row);
            ++changes;
        }
        fresh.erase(found);
    }
    FModel->RemoveRows(gone);
    changes += int(gone.size());

    // New entries are appended in name order, folders first. Only they are sorted: ordering a
    // whole large folder for one new file would cost more than the rest of the refresh.
    std::vector<TMyMCThumbnailPtr> newFolders, newFiles;
    for (auto* part : {&scan.folders, &scan.files})
        for (auto& entry : *part)
            if (fresh.contains(entry->ItemName))
                (entry->IsFolder ? newFolders : newFiles).push_back(std::move(entry));
    SortOrder::SortForListing(newFolders, newFiles, 0);
    std::vector<TMyMCThumbnailPtr> added;
    const QImage plainFolder = FSettings.ShowFolders == 1 ? baseFolderPicture(FThumbWidth) : QImage();
    for (auto* part : {&newFolders, &newFiles})
        for (auto& entry : *part) {
            if (entry->IsFolder && !plainFolder.isNull()) {
                entry->ThumbBitmap = plainFolder;
                entry->ThumbReady = true;
            }
            added.push_back(std::move(entry));
        }
    changes += int(added.size());
    FModel->AppendItems(std::move(added));
    FListChange = before;

    if (changes == 0)
        return 0;
    FNameMap.clear();
    FFolderCount = FFileCount = 0;
    FTotalSize = 0;
    int playingRow = -1;
    for (int row = 0; row < FModel->Count(); ++row) {
        const TMyMCThumbnailPtr item = FModel->Item(row);
        FNameMap.append(item);
        if (item->IsFolder) {
            ++FFolderCount;
        } else {
            ++FFileCount;
            FTotalSize += item->FileSize;
        }
        if (item == playing)
            playingRow = row;
    }
    UpdateCountsText();
    ShowEmptyNotice(FModel->Count() == 0);
    SetPlayingIndex(playingRow);
    // Straight to making the missing pictures: the cache pass would read every row's picture again.
    pause.StartAfterwards(true);
    return changes;
}

QStringList TFileListing::ListedMoviePaths() const
{
    QStringList paths;
    for (int row = 0; row < FModel->Count(); ++row)
        if (const TMyMCThumbnailPtr item = FModel->Item(row); item && !item->IsFolder)
            paths.append(item->FullPath());
    return paths;
}
