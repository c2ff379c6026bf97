// Listing a folder into the file list, and the navigation entry points around it.
#include "frame/mainframe_p.h"

#include "browser/folderscan.h"
#include "browser/sortorder.h"
#include "fileops/filetests.h"
#include "fileops/pathhelpers.h"
#include "fileops/texthelpers.h"
#include "thumbs/folderpictures.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QStorageInfo>
#include <QTreeView>

namespace {
// Keeps the tree from listing a second time while the program moves its selection.
class TTreeMuted {
public:
    // Keeps the earlier value instead of assuming 0, so mutes can nest: when ListFolder mutes a
    // tree that OpenFolderNow has already muted, its end leaves the tag at 1.
    explicit TTreeMuted(TFolderTree* tree) : FTree(tree), FOld(tree->Tag) { FTree->Tag = 1; }
    ~TTreeMuted() { FTree->Tag = FOld; }

private:
    TFolderTree* FTree;
    int FOld;
};
} // namespace

// Handles three cases: an existing folder is scanned and shown, a folder that is gone empties the
// list, and an empty path or "*" lists the mounted volumes.
void TMainFrame::ListFolder(const QString& folder)
{
    TBusyCursor busy;
    try {
        // Has to be negative before ScanAndFill, which picks a row only while none is chosen.
        d->focusIndex = -1;
        d->selectionPanel->clear();
        d->taggedPanel->clear();
        const bool drives = folder.isEmpty() || folder == QStringLiteral("*");
        d->currentFolder = drives ? QString() : WithTrailingBackslash(folder);
        d->virtualListing = false;

        if (!drives && QFileInfo(d->currentFolder).isDir()) {
            d->RecordFolderInLocationBox(d->currentFolder);
            d->countsPanel->clear();
            d->countsText.clear();
            StopBackgroundWork();
            // Stays raised while the model is emptied and refilled. The catch block lowers it too,
            // so that a failure halfway does not leave it set.
            d->listTag = 1;
            d->model->Clear();
            d->nameMap.clear();
            d->repaintPending = false;
            if (!IsFullScreen()) {
                d->CurrentView()->viewport()->update();
                ShowRetrievingNotice(true);
            }
            TProgramSettings& s = *d->settings;
            // Settled before the scan, because ScanAndFill sorts by this setting.
            s.LastSortOrder = SortOrder::ForListing(s.LastSortOrder);
            SetSortComboSilently(s.LastSortOrder);
            d->ScanAndFill();
            // Arms RevealList, which does its work once and then returns early until this is
            // cleared again.
            d->revealed = false;
            d->listTag = 0;
            LoadCachedThumbnails();
            ShowRetrievingNotice(false);
            RevealList();
            ShowEmptyNotice(d->model->Count() == 0);
            // Read after RevealList, since that is what sets the current row.
            const TMyMCThumbnailPtr focused = d->model->Item(d->FocusedRow());
            if (d->fileCount == 0 || (focused && focused->IsFolder))
                ClearCurrentMovie();
            d->StartThumbWorker(false);
        } else if (!drives) {
            // The folder vanished: nothing to show, and the tree forgets it too.
            StopBackgroundWork();
            d->listTag = 1;
            d->model->Clear();
            d->nameMap.clear();
            d->listTag = 0;
            d->folderCount = d->fileCount = 0;
            d->totalSize = 0;
            d->countsText.clear();
            d->countsPanel->clear();
            // Reload resets the tree model and with it the selection, which must not start another
            // listing.
            TTreeMuted muted(d->tree);
            d->tree->Model()->Reload();
        } else {
            StopBackgroundWork();
            d->countsPanel->clear();
            d->countsText.clear();
            d->listTag = 1;
            d->model->Clear();
            d->listTag = 0;
            ShowRetrievingNotice(true);
            d->virtualListing = true;
            d->ListDrives();
            // The volume list has no path of its own to show in the box.
            d->locationBox->setCurrentIndex(-1);
            d->locationBox->clearEditText();
            // Stored only at the end. As "*" is accepted as input above, listing currentFolder
            // again gives the volumes again.
            d->currentFolder = QStringLiteral("*");
            ShowRetrievingNotice(false);
            if (d->fileCount == 0)
                ClearCurrentMovie();
        }
    } catch (...) {
        d->listTag = 0;
    }
    // A remembered selection counts for one listing only, even if that listing failed.
    d->rememberedSelectionApplies = false;
}

// Scans currentFolder, sorts the result and fills the model, choosing on the way the row that
// RevealList will select.
void TMainFrame::Impl::ScanAndFill()
{
    nameMap.clear();
    TFolderScanOptions options;
    options.showFolders = settings->ShowFolders;
    options.showHidden = settings->ShowHiddenFiles;
    options.extensions = supportedExtensions;
    TFolderScanResult scan = ScanFolder(currentFolder, options);
    // In this mode all folders get the same plain picture and are marked ready at once.
    if (settings->ShowFolders == 1) {
        const QImage plain = baseFolderPicture(thumbWidth);
        for (auto& folder : scan.folders) {
            folder->ThumbBitmap = plain;
            folder->ThumbReady = true;
        }
    }
    SortOrder::SortForListing(scan.folders, scan.files, settings->LastSortOrder);

    folderCount = int(scan.folders.size());
    fileCount = int(scan.files.size());
    totalSize = scan.totalFileSize;
    // Folders come first and focusIndex counts over the joined list: with 2 folders and 5 files,
    // the first movie is row 2.
    std::vector<TMyMCThumbnailPtr> items;
    items.reserve(scan.folders.size() + scan.files.size());
    for (auto* part : {&scan.folders, &scan.files})
        for (auto& item : *part)
            items.push_back(std::move(item));
    for (size_t i = 0; i < items.size(); ++i) {
        const TMyMCThumbnailPtr& item = items[i];
        nameMap.append(item);
        // While a wanted path is set, the first movie is not taken instead. A match clears the
        // path, and the focusIndex it set keeps later rows from replacing it. Without a match
        // focusIndex stays -1 and the path is kept for the next listing.
        if (!itemToFocus.isEmpty()) {
            if (focusIndex < 0 && item->FullPath() == itemToFocus) {
                focusIndex = int(i);
                itemToFocus.clear();
            }
        } else if (focusIndex < 0 && !item->IsFolder) {
            focusIndex = int(i); // the first movie; folders are never chosen by themselves
        }
    }
    // Comes after the loop because the items are moved away here.
    model->SetItems(std::move(items));

    const QString sizeText = FormatFileSize(QStringLiteral(" "), totalSize);
    if (settings->ShowFolders == 2)
        countsText = FillPlaceholders(QStringLiteral("%1% Files (%2%)"), QString::number(fileCount), sizeText);
    else
        countsText = FillPlaceholders(QStringLiteral("%1% Folders, %2% Files (%3%)"), QString::number(folderCount),
                                      QString::number(fileCount), sizeText);
    countsPanel->setText(countsText);
}

// The computer's mounted volumes, each a folder entry with its display name.
void TMainFrame::Impl::ListDrives()
{
    nameMap.clear();
    const QIcon driveIcon = QFileIconProvider().icon(QFileIconProvider::Drive);
    std::vector<TMyMCThumbnailPtr> items;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        auto item = std::make_shared<TMyMCThumbnail>();
        // The mount path becomes the item name, while the display name is only what the user sees;
        // a volume without one shows its path.
        const QString root = WithTrailingBackslash(volume.rootPath());
        item->DisplayName = volume.displayName().isEmpty() ? root : volume.displayName();
        item->ItemName = root;
        item->IsFolder = true;
        item->CaptionText = item->DisplayName;
        item->ThumbBitmap = driveIcon.pixmap(QSize(thumbWidth, thumbHeight)).toImage();
        item->ThumbReady = true;
        // Registered before the next line moves the pointer away.
        nameMap.append(root, item);
        items.push_back(std::move(item));
    }
    folderCount = int(items.size());
    fileCount = 0;
    totalSize = 0;
    // ListFolder has already lowered the tag when it calls this, so it is raised again around the
    // refill.
    listTag = 1;
    model->SetItems(std::move(items));
    listTag = 0;
}

// Keeps the box in order of last use without duplicates: with "/a/", "/b/", "/c/" listed,
// recording "/c/" gives "/c/", "/a/", "/b/".
void TMainFrame::Impl::RecordFolderInLocationBox(const QString& folder)
{
    const int existing = locationBox->findText(folder, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (existing >= 0)
        locationBox->removeItem(existing);
    locationBox->insertItem(0, folder);
    locationBox->setCurrentIndex(0);
}

void TMainFrame::RevealList()
{
    if (d->revealed)
        return;
    // Set before the work, so neither a nested call nor an exception makes it run twice.
    d->revealed = true;
    d->listTag = 0;
    try {
        const int count = d->model->Count();
        const bool thumbs = d->style == Thumbnails;
        if (count > 0) {
            const int remembered = d->rememberedSelectionIndex;
            const TMyMCThumbnailPtr rememberedItem = d->model->Item(remembered);
            // The row number alone is not enough, as the folder may have changed since; the name
            // at that row has to match too. Otherwise the row chosen by ScanAndFill is used.
            if (d->rememberedSelectionApplies && rememberedItem
                && rememberedItem->ItemName == d->rememberedSelectionName) {
                d->SetCurrentRow(remembered, true);
                d->ScrollRowIntoView(remembered, thumbs);
                if (!IsFullScreen())
                    d->CurrentView()->setFocus();
            } else if (d->focusIndex >= 0) {
                if (d->scrollToFocus) {
                    // Good for one listing; the next one starts at the top again unless it is set
                    // anew.
                    d->scrollToFocus = false;
                    d->ScrollRowIntoView(d->focusIndex, thumbs);
                } else {
                    d->CurrentView()->scrollToTop();
                }
                d->SetCurrentRow(d->focusIndex, true);
            }
        }
        d->CurrentView()->viewport()->update();
    } catch (...) {
    }
}

// ---- Navigation entry points ----

void TMainFrame::OpenFolderNow(const QString& path)
{
    TBusyCursor busy;
    TTreeMuted muted(d->tree);
    const QString folder = QFileInfo(path).isDir() ? WithTrailingBackslash(path) : d->FallbackFolder();
    d->requestedFolder = folder;
    d->treeEventsEnabled = true;
    ListFolder(folder);
    d->treeEventsEnabled = false;
    d->tree->SelectFolder(folder);
    d->treeEventsEnabled = true;
}

// Moves the tree at once but does not list here: the folder is left in pendingFolder and the timer
// is started.
void TMainFrame::OpenFolderViaTree(const QString& path)
{
    const QString folder = QFileInfo(path).isDir() ? WithTrailingBackslash(path) : d->FallbackFolder();
    {
        TTreeMuted muted(d->tree);
        d->tree->SelectFolder(folder);
    }
    d->requestedFolder = folder;
    d->treeEventsEnabled = true;
    d->pendingFolder = folder;
    d->folderChangedTimer.start(10);
}

void TMainFrame::OpenStartFolder(const QString& path)
{
    TBusyCursor busy;
    TTreeMuted muted(d->tree);
    const QString folder = QFileInfo(path).isDir() ? WithTrailingBackslash(path) : d->FallbackFolder();
    d->requestedFolder = folder;
    d->treeEventsEnabled = true;
    ListFolder(folder);
    d->treeEventsEnabled = false;
    const QString desktop = DesktopFolderPath();
    // Starting on the desktop drops a custom tree root. This must come before SelectFolder,
    // because SetRoot resets the model and would lose the selection.
    if (!desktop.isEmpty() && SameFolder(folder, desktop)) {
        d->settings->LastFolderRoot.clear();
        d->tree->Model()->SetRoot(QString());
    }
    d->tree->SelectFolder(folder);
    d->treeEventsEnabled = true;
}

// Leaves the tree selection where it was, unlike the other entry points.
void TMainFrame::OpenFolderWithoutTree(const QString& path)
{
    TBusyCursor busy;
    TTreeMuted muted(d->tree);
    const QString folder = QFileInfo(path).isDir() ? WithTrailingBackslash(path) : d->FallbackFolder();
    d->requestedFolder = folder;
    d->treeEventsEnabled = true;
    d->pendingFolder = folder;
    ListFolder(folder);
}

// Works only on what is listed now; returns false if no row has this path, the file is gone or
// something throws.
bool TMainFrame::SelectAndPlayFile(const QString& path, bool scroll)
{
    try {
        const auto& items = d->model->Items();
        for (size_t i = 0; i < items.size(); ++i) {
            const TMyMCThumbnail& item = *items[i];
            // The disk is asked last, so only for a row whose path already matches.
            if (item.IsFolder || item.FullPath() != path || !IsExistingFile(path))
                continue;
            SelectFileItem(int(i), true, scroll);
            OpenMovie(path, item.FileSize, item.FileDate, false);
            return true;
        }
    } catch (...) {
    }
    return false;
}

// Empty when no item has the focus.
QString TMainFrame::FocusedItemPath() const
{
    const TMyMCThumbnailPtr item = d->model->Item(d->FocusedRow());
    return item ? item->FullPath() : QString();
}

bool TMainFrame::FocusedIsFolder() const
{
    const TMyMCThumbnailPtr item = d->model->Item(d->FocusedRow());
    return item && item->IsFolder;
}
