// The frame's creation, initialisation, saving and timers, and the state other parts read.
#include "frame/mainframe_p.h"

#include "app/mainwin.h"
#include "app/settingsfolder.h"
#include "fileops/filetests.h"
#include "fileops/pathhelpers.h"
#include "frame/thumbshost.h"
#include "player/flashplayercontrol.h"
#include "player/systemvolume.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextStream>
#include <QThread>
#include <QToolButton>
#include <QTreeView>

#include <exception>

namespace {
const QString kHistoryFileName = QStringLiteral("HisFolderList.db");

template <typename F>
void Guarded(F&& f)
{
    try {
        f();
    } catch (...) {
        // Handlers leave the state as far as they got; nothing reaches the event loop.
    }
}
} // namespace

TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

TMainFrame::Impl::Impl(TMainFrame* frame, TMainWin* owner) : q(frame), mainWin(owner)
{
    if (mainWin)
        settings = &mainWin->Settings();
}

bool TMainFrame::Impl::Ready() const
{
    return initialised && (mainWindowReady || (mainWin && mainWin->Ready()));
}

QString TMainFrame::Impl::FolderWithSlash(const QString& path) const
{
    return WithTrailingBackslash(path);
}

// Where a path that does not exist leads instead.
QString TMainFrame::Impl::FallbackFolder() const
{
    return WithTrailingBackslash(QDir::homePath());
}

void TMainFrame::Impl::ApplyThumbSize(int index)
{
    static const int sizes[5][2] = {{60, 45}, {80, 60}, {120, 90}, {160, 120}, {200, 150}};
    if (index < 0 || index > 4)
        index = 2;
    thumbSizeIndex = index;
    thumbWidth = sizes[index][0];
    thumbHeight = sizes[index][1];
    sizeComboTag = 1;
    sizeCombo->setCurrentIndex(index);
    sizeComboTag = 0;
    ApplyThumbDrawing();
    if (style == Thumbnails)
        model->SetThumbnailMode(true, thumbWidth, thumbHeight);
}

void TMainFrame::Impl::ConnectTimers()
{
    for (QTimer* t : {&goFullScreenTimer, &folderChangedTimer, &treeSyncTimer, &thumbSizeTimer, &listFocusTimer,
                      &listEditTimer, &drawTimer})
        t->setSingleShot(true);
    smartRefreshTimer.setInterval(1000);
    regularCheckTimer.setInterval(3000);
    positionTimer.setInterval(500);
    QObject::connect(&folderChangedTimer, &QTimer::timeout, q, [this] { FolderChangedTimerTimer(); });
    QObject::connect(&treeSyncTimer, &QTimer::timeout, q, [this] { TreeSynchronizeTimerTimer(); });
    QObject::connect(&regularCheckTimer, &QTimer::timeout, q, [this] { RegularCheckTimerTimer(); });
    QObject::connect(&positionTimer, &QTimer::timeout, q, [this] { UpdatePosition(); });
}

// A pending folder from the tree (or a deferred navigation) is listed here, so that a quick run of
// selection changes ends before the listing starts.
void TMainFrame::Impl::FolderChangedTimerTimer()
{
    folderChangedTimer.stop();
    if (folderChangedTag == 1)
        return;
    folderChangedTag = 1;
    Guarded([&] { q->ListFolder(pendingFolder); });
    folderChangedTag = 0;
}

void TMainFrame::Impl::TreeSynchronizeTimerTimer()
{
    treeSyncTimer.stop();
    if (!Ready() || treeSyncTag == 1)
        return;
    treeSyncTag = 1;
    Guarded([&] {
        if (tree->SelectedFolder() != currentFolder && QFileInfo(currentFolder).isDir()) {
            tree->Tag = 1;
            tree->SelectFolder(currentFolder);
            tree->Tag = 0;
        }
    });
    treeSyncTag = 0;
}

void TMainFrame::Impl::RegularCheckTimerTimer()
{
    if (!Ready())
        return;
    Guarded([&] {
        q->ReloadIfChanged();
        q->SyncCurrentIndex();
    });
}

// ---------------------------------------------------------------------------------------------

TMainFrame::TMainFrame(TMainWin* mainWin) : QWidget(nullptr), d(std::make_unique<Impl>(this, mainWin))
{
    setObjectName(QStringLiteral("FrImageViewer"));
    if (!d->settings) {
        d->ownSettings = std::make_unique<TProgramSettings>();
        d->settings = d->ownSettings.get();
    }
    Guarded([&] {
        d->BuildLayout();
        d->BuildFilePopupMenu();
        d->ConnectTimers();
        d->thumbsHost = std::make_unique<TFrameThumbsHost>(*d);
        d->ApplyThumbDrawing();
        d->ConnectTransport();
        d->tree->Model()->SetShowHidden(d->settings->ShowHiddenFiles);
        d->db.LoadLocation(SettingsFolder());
        d->databaseOn = d->db.DatabaseOn();
        d->locationBox->clearEditText();
        resize(932, 545);
    });
    ConnectSignals();
}

TMainFrame::~TMainFrame()
{
    // The worker reaches the list and the database through the frame: it ends first.
    StopBackgroundWork();
    // Children go first, while the state their handlers reach is still alive.
    const QObjectList kids = children();
    for (QObject* child : kids)
        delete child;
    for (QTimer* t : {&d->goFullScreenTimer, &d->smartRefreshTimer, &d->folderChangedTimer, &d->treeSyncTimer,
                      &d->thumbSizeTimer, &d->listFocusTimer, &d->regularCheckTimer, &d->listEditTimer,
                      &d->positionTimer, &d->drawTimer})
        t->stop();
}

TProgramSettings& TMainFrame::Settings() { return *d->settings; }

void TMainFrame::SetSettings(TProgramSettings* settings)
{
    if (settings)
        d->settings = settings;
}

void TMainFrame::Initialise()
{
    Guarded([&] {
        TProgramSettings& s = *d->settings;
        const int style = s.BrowserType;
        d->fileNamesHidden = !s.ShowFileName;
        d->typeNames = {QStringLiteral("N/A"), QStringLiteral("SWF")};
        d->model->SetTypeNames(d->typeNames);
        d->supportedExtensions.clear();
        if (s.BrowserContent != 1)
            d->supportedExtensions.insert(QStringLiteral(".SWF"));

        // The thumbnail size kept with the cached pictures wins over the setting.
        int sizeIndex = s.ThumbnailSize;
        if (d->databaseOn) {
            const int stored = OpenThumbnailDatabase();
            if (stored >= 0)
                sizeIndex = stored;
        }
        d->ApplyThumbSize(sizeIndex);
        if (!s.LastFolderRoot.isEmpty()) {
            if (QFileInfo(s.LastFolderRoot).isDir())
                d->tree->Model()->SetRoot(s.LastFolderRoot);
            else
                s.LastFolderRoot.clear();
        }

        d->currentFolder.clear();
        d->currentFile.clear();
        LoadFolderHistory();
        d->ApplyListHints();
        SetSortComboSilently(s.LastSortOrder);

        {
            // The desktop's volume is shown, not set back.
            const QSignalBlocker muted(d->soundLevel);
            d->soundLevel->setValue(GetSystemVolume());
        }
        d->chkAudio->setChecked(s.SpeakerEnabled);
        TFlashPlayerControl::SetSoundEnabled(s.SpeakerEnabled);
        d->speakerOn->setVisible(s.SpeakerEnabled);
        d->speakerOff->setVisible(!s.SpeakerEnabled);
        d->checkOriginalSize->setChecked(s.OriginalSize);

        d->style = style == 0 ? SmallIcons : Thumbnails; // anything but a known style: thumbnails
        const ViewStyle wanted = style == 0 ? SmallIcons : style == 1 ? Report : Thumbnails;
        d->style = ViewStyle(-1);
        SetViewStyle(wanted);
        d->positionTimer.start();
        d->regularCheckTimer.start();
        d->initialised = true;
    });
}

void TMainFrame::RestorePanelSizes()
{
    Guarded([&] {
        const TProgramSettings& s = *d->settings;
        QWidget* win = window() != this ? window() : this;
        const int left = std::min(win->width() - d->thumbWidth - 50, std::max(s.LeftPanelW, 1));
        const int preview = std::min(win->height() - 150, std::max(s.ImageMainPanelH, 5));
        const int total = std::max(d->mainSplitter->width(), win->width());
        d->mainSplitter->setSizes({std::max(left, 1), std::max(total - left, 1)});
        const int leftHeight = std::max(d->leftSplitter->height(), win->height() - 28);
        d->leftSplitter->setSizes({std::max(leftHeight - preview, 1), std::max(preview, 5)});
    });
}

void TMainFrame::SaveFrameState()
{
    Guarded([&] {
        TProgramSettings& s = *d->settings;
        StopBackgroundWork();
        CloseThumbnailDatabase();
        d->positionTimer.stop();
        d->regularCheckTimer.stop();
        const int sizeIndex = d->sizeCombo->currentIndex();
        if (sizeIndex >= 0 && sizeIndex <= 4)
            s.ThumbnailSize = sizeIndex;
        const QString treeFolder = d->tree->SelectedFolder();
        if (!treeFolder.isEmpty())
            s.ImageViewerPath = treeFolder;
        s.SpeakerEnabled = d->chkAudio->isChecked();
        s.OriginalSize = d->checkOriginalSize->isChecked();
        if (IsBrowserView()) {
            s.LeftPanelW = d->leftPanel->width();
            s.ImageMainPanelH = d->imageMainPanel->height();
        } else if (d->rememberedLeftWidth > 0 && d->rememberedLeftWidth < width()) {
            s.LeftPanelW = d->rememberedLeftWidth;
        }
        SaveFolderHistory();
        ClearCurrentMovie();
        if (d->fpc) {
            delete d->fpc;
            d->fpc = nullptr;
        }
        d->listTag = 1;
        d->model->Clear();
        d->nameMap.clear();
        d->listTag = 0;
    });
}

void TMainFrame::SetMainWindowReady(bool ready) { d->mainWindowReady = ready; }
bool TMainFrame::MainWindowReady() const { return d->Ready(); }
bool TMainFrame::Initialised() const { return d->initialised; }

void TMainFrame::StopBackgroundWork()
{
    // Pumps events while the worker ends: it hands its results to this thread through blocking
    // calls.
    TUpdateThumbsThread::StopBackgroundWork(d->workerFlags);
}

// ---- Folder history of the location box ----

void TMainFrame::LoadFolderHistory()
{
    QFile file(SettingsFolder() + kHistoryFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList folders;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !folders.contains(line))
            folders.append(line);
    }
    d->locationBox->clear();
    d->locationBox->addItems(folders);
    d->locationBox->setCurrentIndex(-1);
    d->locationBox->clearEditText();
}

void TMainFrame::SaveFolderHistory()
{
    QStringList folders;
    for (int i = 0; i < d->locationBox->count() && folders.size() < 50; ++i)
        folders.append(d->locationBox->itemText(i));
    QSaveFile file(SettingsFolder() + kHistoryFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write(folders.join(u'\n').toUtf8());
    if (!folders.isEmpty())
        file.write("\n");
    file.commit();
}

// ---- State ----

QString TMainFrame::CurrentFolder() const { return d->currentFolder; }
QString TMainFrame::RequestedFolder() const { return d->requestedFolder; }
QString TMainFrame::CurrentFile() const { return d->currentFile; }
QString TMainFrame::ShownFile() const { return d->shownFile; }
int TMainFrame::CurrentIndex() const { return d->currentIndex; }
QString TMainFrame::CountsText() const { return d->countsText; }
QString TMainFrame::PlayerStatusText() const { return d->playerStatus; }
QString TMainFrame::NowPlayingText() const { return d->nowPlaying; }
QString TMainFrame::WindowCaption() const { return d->caption; }
int TMainFrame::ThumbWidth() const { return d->thumbWidth; }
int TMainFrame::ThumbHeight() const { return d->thumbHeight; }
bool TMainFrame::DatabaseOn() const { return d->databaseOn; }
bool TMainFrame::StopRequested() const { return d->workerFlags.StopRequested; }
QString TMainFrame::ItemToFocus() const { return d->itemToFocus; }
void TMainFrame::SetItemToFocus(const QString& path) { d->itemToFocus = path; }
TFileListModel* TMainFrame::ListModel() const { return d->model; }
TFlashPlayerControl* TMainFrame::PlayerControl() const { return d->fpc; }
