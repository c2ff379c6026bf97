// The file list: building its views, listing a folder or the drives, the cached pictures of a
// listing, the selection and the play order over the rows.
#include "browser/filelisting.h"

#include "browser/filelistmodel.h"
#include "browser/folderscan.h"
#include "browser/sortorder.h"
#include "fileops/filetests.h"
#include "fileops/guarded.h"
#include "fileops/pathhelpers.h"
#include "fileops/texthelpers.h"
#include "fileops/windowhelpers.h"
#include "settings/programsettings.h"
#include "thumbs/folderpictures.h"
#include "thumbs/thumbcelllayout.h"
#include "thumbs/thumbdrawing.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/thumbworker.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileIconProvider>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// Marks the rows or the selection as changed by the program for the length of a scope, and puts
// back what was there before.
class TFileListing::TListChangeScope {
public:
    // FOld copies the value before the body overwrites it. Scopes nest: an inner one gives back
    // the outer one's value, so they must end in reverse order, as local variables do.
    TListChangeScope(ListChange& change, ListChange now) : FChange(change), FOld(change) { FChange = now; }
    ~TListChangeScope() { FChange = FOld; }
    TListChangeScope(const TListChangeScope&) = delete;
    TListChangeScope& operator=(const TListChangeScope&) = delete;

private:
    ListChange& FChange;
    ListChange FOld;
};

namespace {

QLabel* MakeNotice(QWidget* parent, const QString& text, const char* name)
{
    auto* notice = new QLabel(text, parent);
    notice->setObjectName(QLatin1String(name));
    notice->setAlignment(Qt::AlignCenter);
    notice->setFrameShape(QFrame::Box);
    notice->setAutoFillBackground(true);
    notice->resize(300, 25);
    notice->hide();
    return notice;
}

// Runs a callback on its widget's resize, and Left/Right wrapping of the thumbnail view.
class TListWatcher : public QObject {
public:
    TListWatcher(QObject* parent, std::function<void()> onResize, std::function<bool(QKeyEvent*)> onKey)
        : QObject(parent), FOnResize(std::move(onResize)), FOnKey(std::move(onKey))
    {}

protected:
    // Resize and show events are passed on after the callback, so the widget still handles them. A
    // key is swallowed when FOnKey returns true, and FOnKey is asked just for a QListView; a key
    // press on the list area goes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool eaten = false;
        Guarded([&] {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                FOnResize();
            else if (event->type() == QEvent::KeyPress && qobject_cast<QListView*>(watched))
                eaten = FOnKey(static_cast<QKeyEvent*>(event));
        });
        return eaten;
    }

private:
    std::function<void()> FOnResize;
    std::function<bool(QKeyEvent*)> FOnKey;
};

const QString kWorkerBusy = QStringLiteral("Background thread is busy scanning the current folder, try it later!");

} // namespace

// The order matters: ConnectViews needs the model, selection and combo box that BuildViews
// creates, and ApplyThumbDrawing installs its delegate on the finished FListView.
TFileListing::TFileListing(TProgramSettings& settings, TThumbWorker& worker, QWidget* parent)
    : QObject(parent), FSettings(settings), FWorker(worker)
{
    BuildViews(parent);
    ConnectViews();
    ApplyThumbDrawing();
}

TFileListing::~TFileListing() = default;

void TFileListing::BuildViews(QWidget* parent)
{
    FListArea = new QWidget(parent);
    FListArea->setObjectName(QStringLiteral("ListArea"));
    auto* layout = new QVBoxLayout(FListArea);
    layout->setContentsMargins(0, 0, 0, 0);
    FModel = new TFileListModel(this);
    FListStack = new QStackedWidget(FListArea);
    FListStack->setObjectName(QStringLiteral("ListStack"));
    layout->addWidget(FListStack);
    FListView = new QListView(FListStack);
    FListView->setObjectName(QStringLiteral("ListView"));
    FListView->setModel(FModel);
    FListView->setUniformItemSizes(true);
    FListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FListView->setMovement(QListView::Static);
    FListView->setResizeMode(QListView::Adjust);
    FListView->setLayoutMode(QListView::SinglePass);
    FListView->setTextElideMode(Qt::ElideMiddle);
    // setModel gives the view a new selection model, so this has to come after it. FReportView
    // shares it below, and ConnectViews listens to it once for both views.
    FSelection = FListView->selectionModel();
    FReportView = new QTreeView(FListStack);
    FReportView->setObjectName(QStringLiteral("ReportView"));
    FReportView->setModel(FModel);
    FReportView->setSelectionModel(FSelection); // one selection for every style
    FReportView->setRootIsDecorated(false);
    FReportView->setItemsExpandable(false);
    FReportView->setUniformRowHeights(true);
    FReportView->setAllColumnsShowFocus(true);
    FReportView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FReportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FReportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FReportView->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = FReportView->header();
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    // The name column takes whatever width the other columns leave.
    header->setSectionResizeMode(TFileListModel::ColName, QHeaderView::Stretch);
    header->resizeSection(TFileListModel::ColType, 60);
    header->resizeSection(TFileListModel::ColFrames, 85);
    header->resizeSection(TFileListModel::ColSize, 60);
    header->resizeSection(TFileListModel::ColDate, 135);
    FListStack->addWidget(FListView);
    FListStack->addWidget(FReportView);

    FSortCombo = new QComboBox(parent);
    FSortCombo->setObjectName(QStringLiteral("SortCombo"));
    FSortCombo->setToolTip(QStringLiteral("Thumbnail Order"));
    // An entry's position is the sort order number that SortComboChange stores in LastSortOrder:
    // "Date" is 2 and "(Date)" is 7. Moving an entry would change what stored numbers mean.
    FSortCombo->addItems({QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Date"),
                          QStringLiteral("Frames"), QStringLiteral("Type"), QStringLiteral("(Filename)"),
                          QStringLiteral("(Size)"), QStringLiteral("(Date)"), QStringLiteral("(Frames)"),
                          QStringLiteral("(Type)")});
    FSortCombo->setFocusPolicy(Qt::NoFocus);
    FSortCombo->setFixedSize(100, 23);

    FRetrievingNotice = MakeNotice(FListArea, QStringLiteral("Retrieving information..."), "RetrievingNotice");
    FEmptyNotice = MakeNotice(FListArea, QStringLiteral("No supported files in the selected folder"), "EmptyNotice");
    auto* watcher = new TListWatcher(
        this, [this] { CentreNotices(); },
        [this](QKeyEvent* key) {
            // False leaves the key to the view's own handling.
            if (FStyle != Thumbnails)
                return false;
            if (key->key() == Qt::Key_Right)
                return thumbMoveRight(FListView, key->modifiers());
            if (key->key() == Qt::Key_Left)
                return thumbMoveLeft(FListView, key->modifiers());
            return false;
        });
    FListArea->installEventFilter(watcher);
    FListView->installEventFilter(watcher);
}

void TFileListing::ConnectViews()
{
    // The shared selection model reports focus moves from either view and from the program alike;
    // FocusedRowChanged sorts out which ones count. When nothing is current, the row is -1.
    connect(FSelection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { Guarded([&] { FocusedRowChanged(current.row()); }); });
    auto activate = [this](const QModelIndex& index) {
        const TMyMCThumbnailPtr item = FModel->Item(index.row());
        if (item && item->IsFolder && FReady)
            emit FolderActivated(item->FullPath());
    };
    connect(FListView, &QAbstractItemView::activated, this, activate);
    connect(FReportView, &QAbstractItemView::activated, this, activate);
    // This signal also fires when the program sets the index, which is why SetSortComboSilently
    // mutes the handler.
    connect(FSortCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([&] { SortComboChange(index); }); });
    connect(FReportView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { Guarded([&] { ColumnClick(column); }); });
}

QWidget* TFileListing::ListArea() const { return FListArea; }
QComboBox* TFileListing::SortCombo() const { return FSortCombo; }
void TFileListing::SetReady(bool ready) { FReady = ready; }
void TFileListing::SetFullScreen(bool on) { FFullScreen = on; }
QSize TFileListing::ListAreaSize() const { return FListStack->size(); }

void TFileListing::ReadSettings()
{
    FFileNamesHidden = !FSettings.ShowFileName;
    FTypeNames = {QStringLiteral("N/A"), QStringLiteral("SWF")};
    FModel->SetTypeNames(FTypeNames);
    FSupportedExtensions.clear();
    // With BrowserContent at 1 the set stays empty.
    if (FSettings.BrowserContent != 1)
        FSupportedExtensions.insert(QStringLiteral(".SWF"));
    ApplyListHints();
    ApplyListColours();
}

// ReadSettings comes first: the drawing and the captions both use FFileNamesHidden, which it
// refreshes.
void TFileListing::ApplyAppearance()
{
    Guarded([&] {
        ReadSettings();
        ApplyThumbDrawing();
        SetItemCaptions();
        FListView->viewport()->update();
        FReportView->viewport()->update();
    });
}

// The list's background and text colours hold in every view style and for the notices over it,
// not only in the thumbnail view.
void TFileListing::ApplyListColours()
{
    const QColor background = ToQColor(FSettings.BrowserBKColor);
    const QColor text = ToQColor(FSettings.BrowserTextColor);
    for (QWidget* widget : {static_cast<QWidget*>(FListView), static_cast<QWidget*>(FReportView)}) {
        QPalette palette = widget->palette();
        // An invalid colour is skipped, so the palette keeps the colour it had.
        if (background.isValid())
            palette.setColor(QPalette::Base, background);
        if (text.isValid())
            palette.setColor(QPalette::Text, text);
        widget->setPalette(palette);
    }
    for (QLabel* notice : {FRetrievingNotice, FEmptyNotice}) {
        if (!notice)
            continue;
        QPalette palette = notice->palette();
        if (background.isValid())
            palette.setColor(QPalette::Window, background);
        if (text.isValid())
            palette.setColor(QPalette::WindowText, text);
        notice->setPalette(palette);
    }
}

void TFileListing::SetSortOrderFromSettings() { SetSortComboSilently(FSettings.LastSortOrder); }

QStringList TFileListing::UpperCaseExtensions() const
{
    QStringList extensions;
    for (const QString& extension : FSupportedExtensions)
        extensions << extension.toUpper();
    return extensions;
}

// ---- Listing ----

void TFileListing::SetCountsText(const QString& text)
{
    FCountsText = text;
    emit CountsTextChanged(text);
}

void TFileListing::StopWorkerAndClear()
{
    // Changes whenever rows are dropped. One folder listing raises it twice, here and in
    // ScanAndFill, so compare it for equality and do not count on steps of one.
    ++FListingSerial;
    // The worker is held before the rows go, because it finds them by position, and this pause
    // does not start it again. A caller that wants it running asks for that itself.
    TThumbWorker::TPause pause(FWorker);
    pause.NoStartAfterwards();
    // Dropping the rows can move the current index; ByProgram keeps that from being taken for a
    // movie choice.
    TListChangeScope change(FListChange, ListChange::ByProgram);
    FModel->Clear();
    FNameMap.clear();
}

void TFileListing::ForgetFolder()
{
    StopWorkerAndClear();
    FFolderCount = FFileCount = 0;
    FTotalSize = 0;
    SetCountsText(QString());
}

// Works in a fixed order: clear the old rows, scan and fill, load cached pictures, reveal, then
// let the worker go on. db may be null; the rows then appear without cached pictures.
void TFileListing::ListFolderContents(const QString& folder, TThumbnailDatabase* db, bool fullArea)
{
    // The worker stops for the listing and starts on the new rows at its end.
    TThumbWorker::TPause pause(FWorker);
    FFocusIndex = -1;
    FCurrentFolder = folder;
    FVirtualListing = false;
    SetCountsText(QString());
    StopWorkerAndClear();
    {
        TListChangeScope change(FListChange, ListChange::ByProgram);
        if (!FFullScreen) {
            ActiveView()->viewport()->update();
            ShowRetrievingNotice(true);
        }
        FSettings.LastSortOrder = SortOrder::ForListing(FSettings.LastSortOrder);
        SetSortComboSilently(FSettings.LastSortOrder);
        ScanAndFill();
        // Reset after the rows are in, so that the first RevealList of this listing does its work
        // and later calls return at once.
        FRevealed = false;
    }
    LoadCachedThumbnails(db, fullArea);
    ShowRetrievingNotice(false);
    RevealList();
    ShowEmptyNotice(FModel->Count() == 0);
    const TMyMCThumbnailPtr focused = FModel->Item(FocusedRow());
    // A focused folder counts as no movie even when there are files in the list, because
    // FocusedRowChanged passes over folders without a signal.
    if (FFileCount == 0 || (focused && focused->IsFolder))
        emit NoMovieToPlay();
    // The remembered selection serves one listing and has to be set again for the next.
    FRememberedSelectionApplies = false;
    if (FModel->Count() > 0)
        pause.StartAfterwards(false);
}

void TFileListing::ScanAndFill()
{
    ++FListingSerial;
    FNameMap.clear();
    TFolderScanResult scan = ScanFolder(FCurrentFolder, ScanOptions());
    // With ShowFolders at 1 each folder gets the same plain picture and is marked ready. QImage
    // shares its pixels until a copy is changed, so the assignments stay cheap.
    if (FSettings.ShowFolders == 1) {
        const QImage plain = baseFolderPicture(FThumbWidth);
        for (auto& folder : scan.folders) {
            folder->ThumbBitmap = plain;
            folder->ThumbReady = true;
        }
    }
    // Sorting comes before the loops below, because positions in items become row numbers, and the
    // name map and FFocusIndex depend on them.
    SortOrder::SortForListing(scan.folders, scan.files, FSettings.LastSortOrder);

    FFolderCount = int(scan.folders.size());
    FFileCount = int(scan.files.size());
    FTotalSize = scan.totalFileSize;
    std::vector<TMyMCThumbnailPtr> items;
    items.reserve(scan.folders.size() + scan.files.size());
    // Folders go ahead of files: 3 folders and 10 movies give rows 0 to 2 and 3 to 12.
    for (auto* part : {&scan.folders, &scan.files})
        for (auto& item : *part)
            items.push_back(std::move(item));
    for (size_t i = 0; i < items.size(); ++i) {
        const TMyMCThumbnailPtr& item = items[i];
        FNameMap.append(item);
        // A wanted path switches off the first-movie rule until it is found. Once found,
        // FFocusIndex is no longer negative, so later rows cannot replace it. If no row matches,
        // FFocusIndex stays -1 and the path is kept for a later listing.
        if (!FItemToFocus.isEmpty()) {
            if (FFocusIndex < 0 && item->FullPath() == FItemToFocus) {
                FFocusIndex = int(i);
                FItemToFocus.clear();
            }
        } else if (FFocusIndex < 0 && !item->IsFolder) {
            FFocusIndex = int(i); // the first movie; folders are never chosen by themselves
        }
    }
    FModel->SetItems(std::move(items));
    UpdateCountsText();
}

void TFileListing::UpdateCountsText()
{
    const QString sizeText = FormatFileSize(QStringLiteral(" "), FTotalSize);
    // With ShowFolders at 2 the folder count is left out. Otherwise 3 folders and 12 files read "3
    // Folders, 12 Files" followed by the size in brackets.
    if (FSettings.ShowFolders == 2)
        SetCountsText(FillPlaceholders(QStringLiteral("%1% Files (%2%)"), QString::number(FFileCount), sizeText));
    else
        SetCountsText(FillPlaceholders(QStringLiteral("%1% Folders, %2% Files (%3%)"), QString::number(FFolderCount),
                                       QString::number(FFileCount), sizeText));
}

// The computer's mounted volumes, each a folder entry with its display name.
void TFileListing::ListDrives()
{
    SetCountsText(QString());
    StopWorkerAndClear();
    ShowRetrievingNotice(true);
    // StartThumbWorker refuses to run while this is set, as drives get their final picture right
    // here. ListFolderContents clears it.
    FVirtualListing = true;
    const QIcon driveIcon = QFileIconProvider().icon(QFileIconProvider::Drive);
    std::vector<TMyMCThumbnailPtr> items;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        auto item = std::make_shared<TMyMCThumbnail>();
        // The root path is the item's name and its key in the map. The volume's label is for
        // display, with the root standing in when the label is empty.
        const QString root = WithTrailingSeparator(volume.rootPath());
        item->DisplayName = volume.displayName().isEmpty() ? root : volume.displayName();
        item->ItemName = root;
        item->IsFolder = true;
        item->CaptionText = item->DisplayName;
        item->ThumbBitmap = driveIcon.pixmap(QSize(FThumbWidth, FThumbHeight)).toImage();
        item->ThumbReady = true;
        FNameMap.append(root, item);
        items.push_back(std::move(item));
    }
    FFolderCount = int(items.size());
    FFileCount = 0;
    FTotalSize = 0;
    {
        TListChangeScope change(FListChange, ListChange::ByProgram);
        FModel->SetItems(std::move(items));
    }
    FCurrentFolder = QStringLiteral("*");
    ShowRetrievingNotice(false);
    if (FFileCount == 0)
        emit NoMovieToPlay();
    FRememberedSelectionApplies = false;
}

// The first screenful of cached pictures before the list is shown; the worker takes the rest.
void TFileListing::LoadCachedThumbnails(TThumbnailDatabase* db, bool fullArea)
{
    Guarded([&] {
        // Leaves just the lambda; RevealList below still runs, so a folder without a cache is
        // shown all the same.
        if (!db || !db->ActivateFolderSlot(FCurrentFolder))
            return;
        TCacheLoadContext context;
        context.Names = &FNameMap;
        context.ShowFolders = FSettings.ShowFolders;
        context.BrowserContent = FSettings.BrowserContent;
        context.Extensions = FSupportedExtensions.values();
        const QSize area = ListAreaSize();
        const auto [reveal, stop] =
            TThumbnailDatabase::RevealAndStopCounts(fullArea, area.width(), area.height(), FThumbWidth, FThumbHeight);
        context.RevealCount = reveal;
        context.StopCount = stop;
        // Lets the database show the list part-way through loading. The call after the block
        // covers a load that ends before that point.
        context.RevealList = [this] { RevealList(); };
        const int width = FThumbWidth;
        context.GiveBaseFolderPicture = [width](TMyMCThumbnail& item) { item.ThumbBitmap = baseFolderPicture(width); };
        context.FillReportColumns = [this](int index, TMyMCThumbnail&) { FModel->ItemChanged(index); };
        db->LoadCachedThumbnails(context);
    });
    RevealList();
}

void TFileListing::StartThumbWorker(bool skipCachePhase)
{
    if (FVirtualListing || FModel->Count() == 0)
        return;
    FWorker.Start(skipCachePhase);
}

void TFileListing::RevealList()
{
    // The database can call this during loading, LoadCachedThumbnails calls it at its end and
    // ListFolderContents once more; the first call does the work.
    if (FRevealed)
        return;
    FRevealed = true;
    // From here on a focus change counts as a choice: SetCurrentRow below leads to
    // FocusedRowChanged, which announces the movie.
    FListChange = ListChange::None;
    Guarded([&] {
        const int count = FModel->Count();
        const bool thumbs = FStyle == Thumbnails;
        if (count > 0) {
            const int remembered = FRememberedSelectionIndex;
            const TMyMCThumbnailPtr rememberedItem = FModel->Item(remembered);
            // The remembered row wins when its number and its name both still match, since a
            // changed folder can put another item at that position.
            if (FRememberedSelectionApplies && rememberedItem && rememberedItem->ItemName == FRememberedSelectionName) {
                SetCurrentRow(remembered, true);
                ScrollRowIntoView(remembered, thumbs);
                if (!FFullScreen)
                    ActiveView()->setFocus();
            } else if (FFocusIndex >= 0) {
                // Otherwise the focus goes to the row ScanAndFill picked. The list scrolls to it
                // when SetItemToFocus asked for that, a request good for one use; if not, it
                // starts at the top.
                if (FScrollToFocus) {
                    FScrollToFocus = false;
                    ScrollRowIntoView(FFocusIndex, thumbs);
                } else {
                    ActiveView()->scrollToTop();
                }
                SetCurrentRow(FFocusIndex, true);
            }
        }
        ActiveView()->viewport()->update();
    });
}

// Takes effect at the next listing, in ScanAndFill. Passing scroll as false does not withdraw an
// earlier request to scroll.
void TFileListing::SetItemToFocus(const QString& path, bool scroll)
{
    FItemToFocus = path;
    if (scroll)
        FScrollToFocus = true;
}

void TFileListing::Close() { StopWorkerAndClear(); }

// ---- Items and selection ----

QAbstractItemView* TFileListing::ActiveView() const
{
    return FStyle == Report ? static_cast<QAbstractItemView*>(FReportView) : FListView;
}

std::array<QAbstractItemView*, 2> TFileListing::Views() const { return {FListView, FReportView}; }

int TFileListing::FocusedRow() const
{
    const QModelIndex current = FSelection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QString TFileListing::FocusedItemPath() const
{
    const TMyMCThumbnailPtr item = FModel->Item(FocusedRow());
    return item ? item->FullPath() : QString();
}

bool TFileListing::FocusedIsFolder() const
{
    const TMyMCThumbnailPtr item = FModel->Item(FocusedRow());
    return item && item->IsFolder;
}

// Focus a row; with `select`, it becomes the only selected row.
void TFileListing::SetCurrentRow(int row, bool select)
{
    const QModelIndex index = FModel->index(row, 0);
    // Covers -1 and rows past the end, so callers may pass an unchecked row.
    if (!index.isValid())
        return;
    // NoUpdate moves the focus and leaves the selection as it is. Either way a new current row
    // fires currentRowChanged, while naming the row that is already current does not.
    const auto flags =
        select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    FSelection->setCurrentIndex(index, flags);
}

// Selects without moving the focus, so FocusedRowChanged is not reached and no movie is announced.
void TFileListing::SelectRowsOnly(int row)
{
    const QModelIndex index = FModel->index(row, 0);
    if (index.isValid())
        FSelection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFileListing::ScrollRowIntoView(int row, bool nearMiddle)
{
    const QModelIndex index = FModel->index(row, 0);
    if (!index.isValid())
        return;
    ActiveView()->scrollTo(index, nearMiddle ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}

// The smaller of the lowest selected row and the focused row: with rows 7 and 4 selected and the
// focus on 2 it gives 2. Selected rows come in no set order, hence the search. The result is -1
// when there is neither.
int TFileListing::FirstFocusedOrSelectedIndex() const
{
    int first = -1;
    const QModelIndexList rows = FSelection->selectedRows();
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    const int focused = FocusedRow();
    if (focused >= 0 && (first < 0 || focused < first))
        first = focused;
    return first;
}

// Probes a point near the top left of the view, then one 40 pixels lower in case the first falls
// between cells. -1 means neither point hit an item.
int TFileListing::FirstVisibleIndex() const
{
    QAbstractItemView* view = ActiveView();
    QModelIndex index = view->indexAt(QPoint(50, 20));
    if (!index.isValid())
        index = view->indexAt(QPoint(50, 60));
    return index.isValid() ? index.row() : -1;
}

void TFileListing::EnsureFocusedSelected()
{
    // An existing selection is left as it is, even when it does not include the focused row.
    const int focused = FocusedRow();
    if (!FSelection->hasSelection() && focused >= 0)
        SelectRowsOnly(focused);
}

void TFileListing::ScrollSelectionIntoView()
{
    const int row = FirstFocusedOrSelectedIndex();
    if (row >= 0)
        ScrollRowIntoView(row, false);
}

// The list's focused item changed: the frame plays it when it is a movie other than the one playing.
// Also in full screen: next and previous file move this list's focus there.
void TFileListing::FocusedRowChanged(int row)
{
    // ByProgram silences the signal but Removing does not, so the movie that takes the focus after
    // a removal is still announced.
    if (!FReady || FListChange == ListChange::ByProgram)
        return;
    const TMyMCThumbnailPtr item = FModel->Item(row);
    if (!item || item->IsFolder || item->Deleted)
        return;
    emit MovieFocused(row);
}

// Signals just real changes, unlike SelectFileItem, which sets the field itself and signals even
// for the same row.
void TFileListing::SetPlayingIndex(int row)
{
    if (row == FPlayingIndex)
        return;
    FPlayingIndex = row;
    emit PlayingIndexChanged(row);
}

// Works in three steps: clear the old selection silently, move the focus so that FocusedRowChanged
// can announce the movie, then select the row. When the caller already holds ByProgram, the middle
// step switches to None, so the focus move is still heard. An index out of range does nothing.
void TFileListing::SelectFileItem(int index, bool select, bool makeVisible)
{
    if (index < 0 || index >= FModel->Count())
        return;
    const ListChange old = FListChange;
    {
        TListChangeScope change(FListChange, ListChange::ByProgram);
        FSelection->clearSelection();
    }
    {
        // The focus change plays the movie, unless the program was already changing the list.
        TListChangeScope change(FListChange, old == ListChange::ByProgram ? ListChange::None : old);
        SetCurrentRow(index, false);
    }
    TListChangeScope change(FListChange, old);
    if (select) {
        SelectRowsOnly(index);
        // Told even when the row stays: the captions follow every selection by the program.
        FPlayingIndex = index;
        emit PlayingIndexChanged(index);
    }
    if (makeVisible)
        ScrollRowIntoView(index, false);
}

void TFileListing::SelectIndexAfterRemoval(int index)
{
    TListChangeScope change(FListChange, ListChange::Removing);
    Guarded([&] {
        if (FModel->Count() == 0) {
            emit NoMovieToPlay();
            return;
        }
        // The row that moved up into the gap is taken, or the new last row: removing row 4 of 5
        // rows leaves 4, and the index becomes 3.
        index = std::clamp(index, 0, FModel->Count() - 1);
        SelectFileItem(index, false, false);
        const TMyMCThumbnailPtr item = FModel->Item(index);
        // FocusedRowChanged says nothing about a folder, so the signal goes out here.
        if (item && item->IsFolder)
            emit NoMovieToPlay();
    });
}

// Takes the first row that is a file and still exists on disk, since files may have vanished after
// the listing. A false result comes with NoMovieToPlay.
bool TFileListing::SelectFirstFile(bool makeVisible)
{
    const auto& items = FModel->Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i]->IsFolder && IsExistingFile(items[i]->FullPath())) {
            SelectFileItem(int(i), true, makeVisible);
            return true;
        }
    emit NoMovieToPlay();
    return false;
}

bool TFileListing::SelectLastFile(bool makeVisible)
{
    const auto& items = FModel->Items();
    // The test runs before the decrement, so with 3 items the body sees 2, 1, 0 and the unsigned
    // counter ends the loop before it can be used below zero.
    for (size_t i = items.size(); i-- > 0;)
        if (!items[i]->IsFolder && IsExistingFile(items[i]->FullPath())) {
            SelectFileItem(int(i), true, makeVisible);
            return true;
        }
    emit NoMovieToPlay();
    return false;
}

void TFileListing::NextFile(bool wrap, bool makeVisible)
{
    const int count = FModel->Count();
    const int index = FPlayingIndex;
    // With no valid playing row, "next" means the first movie, whatever wrap says.
    if (index < 0 || index >= count) {
        SelectFirstFile(makeVisible);
        return;
    }
    // Past the last row there is no item; that and a folder both count as the end of the movies.
    // Without wrap the call then changes nothing.
    const TMyMCThumbnailPtr next = FModel->Item(index + 1);
    if (next && !next->IsFolder)
        SelectFileItem(index + 1, true, makeVisible);
    else if (wrap)
        SelectFirstFile(makeVisible);
}

void TFileListing::PreviousFile(bool wrap, bool makeVisible)
{
    const int count = FModel->Count();
    const int index = FPlayingIndex;
    // An index equal to count is accepted here, unlike in NextFile: if row 4 was the last of 5 and
    // is gone, row 3 is still the one before it.
    if (index < 0 || index > count) {
        SelectFirstFile(makeVisible);
        return;
    }
    const TMyMCThumbnailPtr previous = FModel->Item(index - 1);
    if (index > 0 && previous && !previous->IsFolder)
        SelectFileItem(index - 1, true, makeVisible);
    else if (wrap)
        SelectLastFile(makeVisible);
}

int TFileListing::IndexOfMovie(const QString& path) const
{
    const auto& items = FModel->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const TMyMCThumbnail& item = *items[i];
        if (!item.IsFolder && item.FullPath() == path)
            return int(i);
    }
    return -1;
}

// The playing index moves when the focused row holds the current file; in other cases it is left
// alone.
void TFileListing::SyncPlayingIndex(const QString& currentFile)
{
    const int row = FocusedRow();
    const TMyMCThumbnailPtr item = FModel->Item(row);
    if (item && !item->IsFolder && !item->Deleted && item->FullPath() == currentFile)
        SetPlayingIndex(row);
}

// ---- Sorting ----

void TFileListing::SetSortComboSilently(int order)
{
    // setCurrentIndex calls SortComboChange before it returns, so the flag has to be up around it,
    // or showing an order would start a sort. Orders outside 0 to 9 show as 0.
    FSortComboMuted = true;
    FSortCombo->setCurrentIndex(order >= 0 && order <= 9 ? order : 0);
    FSortComboMuted = false;
}

// Sorts the rows and then finds currentFile again by its path, since row numbers change. An empty
// currentFile skips that step.
void TFileListing::SortList(int order, const QString& currentFile)
{
    if (!FReady)
        return;
    std::unique_ptr<QLabel> waiting;
    Guarded([&] {
        QWidget* window = FListArea->window();
        if (FModel->Count() > 1000) {
            // A plain note over the frame while a long list is sorted.
            waiting =
                std::make_unique<QLabel>(SortOrder::WaitingText(order), window, Qt::Tool | Qt::FramelessWindowHint);
            waiting->setObjectName(QStringLiteral("WaitingMessage"));
            waiting->setAlignment(Qt::AlignCenter);
            waiting->setFrameShape(QFrame::Box);
            waiting->setMargin(16);
            waiting->adjustSize();
            waiting->move(window->geometry().center() - waiting->rect().center());
            waiting->show();
            // Painted at once, because the sort below keeps the event loop from running. The note
            // goes away with its pointer when the function ends.
            waiting->repaint();
        }
        const std::vector<int> permutation = SortOrder::ReSortPermutation(FModel->Items(), order);
        FSettings.LastSortOrder = order >= 0 && order <= 9 ? order : 0;
        SetSortComboSilently(FSettings.LastSortOrder);
        {
            // The worker finds rows by position: it stops for the new order and goes on after.
            TThumbWorker::TPause pause(FWorker);
            TListChangeScope change(FListChange, ListChange::ByProgram);
            FModel->Reorder(permutation);
            // Positions moved: the name map gives positions, so it follows.
            FNameMap.clear();
            for (const TMyMCThumbnailPtr& item : FModel->Items())
                FNameMap.append(item);
        }
        ActiveView()->viewport()->update();
        // FPlayingIndex still holds the old position. If the movie moved from row 2 to row 7,
        // selecting it again sets the index to 7 and tells the listeners.
        if (!currentFile.isEmpty()) {
            const int row = IndexOfMovie(currentFile);
            if (row >= 0)
                SelectFileItem(row, true, false);
        }
    });
}

// True means the user has been told and the caller must give up the sort.
bool TFileListing::WorkerBusyRefusal()
{
    if (FWorker.Idle())
        return false;
    QMessageBox::information(FListArea->window(), QApplication::applicationDisplayName(), kWorkerBusy);
    return true;
}

void TFileListing::SortComboChange(int index)
{
    if (!FReady || FSortComboMuted)
        return;
    if (ActiveView()->isVisible())
        FocusIfActive(ActiveView());
    if (WorkerBusyRefusal()) {
        // The combo box already shows the refused choice, so it goes back to the order in force.
        SetSortComboSilently(FSettings.LastSortOrder);
        return;
    }
    FModel->AllChanged();
    FSettings.LastSortOrder = index;
    // Looked up before the sort, while FPlayingIndex still fits the rows.
    const TMyMCThumbnailPtr playing = FModel->Item(FPlayingIndex);
    SortList(index, playing ? playing->FullPath() : QString());
    if (FStyle == Thumbnails) {
        const int row = FocusedRow();
        if (row >= 0)
            ScrollRowIntoView(row, false);
    }
}

void TFileListing::ColumnClick(int column)
{
    if (!FReady || WorkerBusyRefusal())
        return;
    const TMyMCThumbnailPtr playing = FModel->Item(FPlayingIndex);
    // The new order depends on the clicked column and on the present order; SortList then stores
    // it and moves the combo box along.
    SortList(SortOrder::ForColumnClick(column, FSettings.LastSortOrder), playing ? playing->FullPath() : QString());
}

// ---- View style and thumbnail size ----

void TFileListing::SetThumbSizeIndex(int index)
{
    // Width and height in the ratio 4:3; an index out of range falls back to 120 by 90. The hint
    // window's thumbTipOffset has a case for each of these widths, so a changed width needs one
    // there too, or its tip gets no offset.
    static const int sizes[5][2] = {{60, 45}, {80, 60}, {120, 90}, {160, 120}, {200, 150}};
    if (index < 0 || index > 4)
        index = 2;
    FThumbSizeIndex = index;
    FThumbWidth = sizes[index][0];
    FThumbHeight = sizes[index][1];
    ApplyThumbDrawing();
    if (FStyle == Thumbnails)
        FModel->SetThumbnailMode(true, FThumbWidth, FThumbHeight);
}

// The thumbnail view's cells and colours for the current size and settings; the delegate stays
// installed in every view style and draws thumbnails only in icon mode.
void TFileListing::ApplyThumbDrawing()
{
    // Made at the first call and kept; later calls just give it a new layout and appearance.
    if (!FThumbDelegate) {
        FThumbDelegate = new TThumbnailDelegate(TThumbList::Main, FListView);
        FListView->setItemDelegate(FThumbDelegate);
    }
    const TThumbCellLayout layout = thumbCellLayout(FThumbWidth, FFileNamesHidden);
    FThumbDelegate->setCellLayout(layout);
    TThumbAppearance appearance = TThumbAppearance::fromSettings(FSettings);
    appearance.fileNamesHidden = FFileNamesHidden;
    appearance.typeNames = FTypeNames;
    FThumbDelegate->setAppearance(appearance);
    // The view's own layout is touched in thumbnail style alone, because SmallIcons sets a grid of
    // its own on the same FListView.
    if (FStyle == Thumbnails) {
        applyThumbCellLayout(FListView, layout);
        applyThumbAppearance(FListView, appearance);
    }
}

void TFileListing::ApplyListHints()
{
    // Tool tips on items follow the setting; the model supplies them, the views show them.
    const bool hints = FSettings.ShowFloatingHintBox;
    FListView->setAttribute(Qt::WA_AlwaysShowToolTips, hints);
    // -1 lets Qt choose the time from the text's length; 1 millisecond is too short for a tip to
    // be seen.
    FListView->viewport()->setToolTipDuration(hints ? -1 : 1);
    FReportView->viewport()->setToolTipDuration(hints ? -1 : 1);
}

void TFileListing::SetItemCaptions()
{
    FModel->SetCaptionMode(FStyle == Thumbnails && FFileNamesHidden ? TFileListModel::BlankCaptions
                                                                    : TFileListModel::RealCaptions);
}

void TFileListing::SetViewStyle(ViewStyle style)
{
    Guarded([&] {
        // Runs before the style check, so asking for the present style still selects the focused
        // row.
        EnsureFocusedSelected();
        if (FStyle == style)
            return;
        // Read before FStyle changes, because ActiveView follows it and would name the new view.
        const bool hadFocus = ActiveView()->hasFocus();
        FStyle = style;
        switch (style) {
        case SmallIcons:
            FModel->SetThumbnailMode(false, FThumbWidth, FThumbHeight);
            FListView->setViewMode(QListView::ListMode);
            FListView->setFlow(QListView::TopToBottom);
            // Cells of 200 by 20 fill a column from top to bottom and then go on in the next one.
            FListView->setWrapping(true);
            FListView->setIconSize(QSize(16, 16));
            FListView->setGridSize(QSize(200, 20));
            FListView->setSpacing(0);
            FListStack->setCurrentWidget(FListView);
            break;
        case Report:
            FModel->SetThumbnailMode(false, FThumbWidth, FThumbHeight);
            FListStack->setCurrentWidget(FReportView);
            break;
        case Thumbnails:
            // FStyle is already Thumbnails, so this call also applies the cell layout to the view
            // and not just to the delegate.
            ApplyThumbDrawing();
            FModel->SetThumbnailMode(true, FThumbWidth, FThumbHeight);
            FListStack->setCurrentWidget(FListView);
            break;
        }
        SetItemCaptions();
        ScrollSelectionIntoView();
        // A switch to thumbnails takes the focus if the old view had it; the other styles ask for
        // it in any case.
        if (hadFocus || style != Thumbnails)
            FocusIfActive(ActiveView());
    });
}

// ---- Notices ----

void TFileListing::CentreNotices()
{
    const QWidget* host = FNoticeHost ? FNoticeHost.data() : FListArea;
    // 30 pixels less than the host, held between 100 and 300: a host 200 wide gives 170, one 500
    // wide gives 300.
    const int width = std::max(100, std::min(host->width() - 30, 300));
    for (QLabel* notice : {FRetrievingNotice, FEmptyNotice}) {
        if (!notice)
            continue;
        notice->resize(width, 25);
        notice->move((host->width() - width) / 2, (host->height() - 25) / 2);
    }
}

// Moves both notices onto another widget; null brings them back to the list area. They become the
// host's children, so Qt deletes them along with it if they are still there.
void TFileListing::SetNoticeHost(QWidget* host)
{
    if (!host)
        host = FListArea;
    if (FNoticeHost == host)
        return;
    // The list area keeps the watcher that BuildViews installed; just the extra one for a foreign
    // host is taken off.
    if (FNoticeHost && FNoticeHost != FListArea && FNoticeHostWatcher)
        FNoticeHost->removeEventFilter(FNoticeHostWatcher);
    FNoticeHost = host;
    if (host != FListArea) {
        if (!FNoticeHostWatcher)
            FNoticeHostWatcher = new TListWatcher(
                this, [this] { CentreNotices(); }, [](QKeyEvent*) { return false; });
        host->installEventFilter(FNoticeHostWatcher);
    }
    for (QLabel* notice : {FRetrievingNotice, FEmptyNotice}) {
        if (!notice)
            continue;
        // Read before setParent, which hides the widget. isVisibleTo gives the notice's own state
        // even while its parent is hidden.
        const bool shown = notice->isVisibleTo(notice->parentWidget());
        notice->setParent(host);
        notice->setVisible(shown);
        if (shown)
            notice->raise();
    }
    CentreNotices();
}

void TFileListing::ShowEmptyNotice(bool on)
{
    if (!FEmptyNotice || !FRetrievingNotice)
        return;
    CentreNotices();
    FEmptyNotice->setVisible(on);
    if (on)
        FEmptyNotice->raise();
}

void TFileListing::ShowRetrievingNotice(bool on)
{
    if (!FEmptyNotice || !FRetrievingNotice)
        return;
    // One notice at a time: the empty notice waits until the listing is done and ShowEmptyNotice
    // decides.
    FEmptyNotice->hide();
    CentreNotices();
    FRetrievingNotice->setVisible(on);
    if (on) {
        FRetrievingNotice->raise();
        // Painted at once, since the listing that follows holds up the event loop and the text
        // would otherwise appear too late.
        FRetrievingNotice->repaint();
    }
}
