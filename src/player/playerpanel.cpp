// The player panel: opening the focused movie, the transport buttons, captions and status line.
#include "frame/mainframe_p.h"

#include "app/mainwin.h"
#include "browser/folderscan.h"
#include "fileops/filetests.h"
#include "fileops/texthelpers.h"
#include "player/flashplayercontrol.h"
#include "player/position.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kProductCaption = QStringLiteral("Lumenkite Flash Player");
const QString kProductVersion = QStringLiteral("2.2");

template <typename F>
void Guarded(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}
} // namespace

// The list's focused item changed: play it when it is a movie other than the one playing.
void TMainFrame::Impl::ListViewChange(int row)
{
    if (!Ready() || listTag == 1 || q->IsFullScreen())
        return;
    const TMyMCThumbnailPtr item = model->Item(row);
    if (!item || item->IsFolder || item->Deleted)
        return;
    const QString path = item->FullPath();
    if (path == currentFile)
        return;
    currentIndex = row;
    TBusyCursor busy;
    q->OpenMovie(path, item->FileSize, item->FileDate, false);
}

void TMainFrame::OpenMovie(const QString& path, qint64 size, double date, bool force)
{
    try {
        // Exact: two files whose names differ only in case are two movies here.
        if (!force && path.trimmed() == d->currentFile.trimmed())
            return;
        if (!IsExistingFile(path)) {
            d->currentFile.clear();
            d->shownFile.clear();
            d->currentFileSize = 0;
            d->currentFileDate = 0;
            d->currentDateText.clear();
            d->pictureWidth = d->pictureHeight = d->typeIndex = 0;
            UpdatePlayerStatus();
            return;
        }
        d->loading = true;
        WaitWhileLocked(path);
        d->currentFile = path;
        d->CreatePlayerControl();
        Guarded([&] {
            d->fpc->SetMovie(path);
            if (d->fpc->FrameNum() >= 0) {
                d->fpc->SetScaleMode(d->checkOriginalSize->isChecked() ? TFlashPlayerControl::ScaleNoScale
                                                                       : TFlashPlayerControl::ScaleShowAll);
                d->fpc->Play();
            }
        });
        d->shownFile = path;
        d->currentFileSize = size > 0 ? size : FileSizeOf(path);
        d->currentFileDate = date > 0 ? date : FileDateTime(path);
        d->currentDateText = FormatItemDate(d->currentFileDate);
        d->pictureWidth = d->pictureHeight = 0;
        UpdateCaptions();
        d->loading = false;
        UpdatePlayerStatus();
        d->UpdatePosition();
    } catch (...) {
        d->loading = false;
    }
}

// A fresh control per movie: nothing of the previous movie survives.
void TMainFrame::Impl::CreatePlayerControl()
{
    if (fpc) {
        Guarded([&] {
            if (fpc->IsPlaying())
                fpc->StopPlay();
        });
        // Later, not now: this may run inside one of the old control's own handlers (its menu).
        fpc->hide();
        fpc->setParent(nullptr);
        fpc->deleteLater();
        fpc = nullptr;
    }
    fpc = new TFlashPlayerControl(imagePanel);
    fpc->setObjectName(QStringLiteral("FPC"));
    fpc->SetQuality(1);
    fpc->SetMenu(false);
    imagePanel->layout()->addWidget(fpc);
    fpc->show();
    QObject::connect(fpc, &TFlashPlayerControl::OnMouseDown, q,
                     [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
                         if (button == Qt::RightButton && !secondMonitorCaption->isVisible())
                             ShowFilePopupMenu(QCursor::pos());
                     });
}

void TMainFrame::ClearCurrentMovie()
{
    d->currentFile.clear();
    d->shownFile.clear();
    d->currentFileSize = 0;
    d->currentFileDate = 0;
    d->currentDateText.clear();
    d->pictureWidth = d->pictureHeight = d->typeIndex = 0;
    d->loading = false;
    UpdatePlayerStatus();
}

void TMainFrame::UpdateCaptions()
{
    QString nowPlaying;
    QString caption;
    if (!d->shownFile.isEmpty()) {
        const QString name = QFileInfo(d->currentFile).fileName();
        const int position = d->currentIndex + 1 - d->folderCount;
        QString counter;
        if (d->currentIndex >= 0 && position <= d->fileCount && d->fileCount > 0)
            counter = QStringLiteral("[ %1 / %2 ]").arg(position).arg(d->fileCount);
        nowPlaying = name + u' ' + counter;
        caption = name + QStringLiteral("  -  ") + kProductCaption + u' ' + kProductVersion;
    } else {
        caption = kProductCaption + u' ' + kProductVersion;
    }
    if (nowPlaying != d->nowPlaying) {
        d->nowPlaying = nowPlaying;
        if (d->mainWin)
            d->mainWin->SetFilePanelText(nowPlaying);
        emit NowPlayingTextChanged(nowPlaying);
    }
    if (caption != d->caption) {
        d->caption = caption;
        if (d->mainWin)
            d->mainWin->setWindowTitle(caption);
        else if (window() != this)
            window()->setWindowTitle(caption);
        emit WindowCaptionChanged(caption);
    }
}

void TMainFrame::UpdatePlayerStatus()
{
    if (d->loading || !d->initialised)
        return;
    if (d->shownFile.isEmpty())
        UpdateCaptions();
    const QLocale locale;
    const double megapixels = double(d->pictureWidth) * double(d->pictureHeight) / 1000000.0;
    QString line = QStringLiteral("%1 x %2 (%3MP)")
                       .arg(d->pictureWidth)
                       .arg(d->pictureHeight)
                       .arg(locale.toString(megapixels, 'f', 2));
    if (d->typeIndex >= 0 && d->typeIndex < d->typeNames.size())
        line += u' ' + d->typeNames[d->typeIndex];
    else if (d->typeIndex >= 50)
        line += QStringLiteral(" VIDEO");
    if (d->currentFileSize > 0)
        line += QStringLiteral("   ") + FormatFileSize(QStringLiteral(" "), d->currentFileSize) + QStringLiteral("   ")
                + d->currentDateText;
    else
        line += QStringLiteral("   ");
    d->playerStatus = line;
    d->imageStatusText->setText(line);
}

// ---- Transport ----

void TMainFrame::Play()
{
    Guarded([&] {
        if (d->fpc && IsExistingFile(d->fpc->Movie()))
            d->fpc->Play();
        d->UpdatePosition();
    });
}

void TMainFrame::Pause()
{
    Guarded([&] {
        if (d->fpc)
            d->fpc->Stop();
        d->UpdatePosition();
    });
}

void TMainFrame::StopMovie()
{
    Guarded([&] {
        if (d->fpc && IsExistingFile(d->fpc->Movie()) && d->fpc->FrameNum() > 0) {
            d->fpc->Rewind();
            d->fpc->StopPlay();
            d->UpdatePosition();
        }
    });
}

void TMainFrame::Impl::UpdatePosition()
{
    // While the user holds the seek slider, the slider and label follow the mouse, not the movie.
    if (!Ready() || seeking)
        return;
    const bool exists = fpc && IsExistingFile(fpc->Movie());
    const transport::TPositionView view = transport::positionView(
        exists, fpc ? fpc->FrameNum() : -1, fpc ? fpc->TotalFrames() : 0, fpc && fpc->IsPlaying());
    bntPlay->setEnabled(view.playEnabled);
    bntPause->setEnabled(view.pauseEnabled);
    bntStop->setEnabled(view.stopEnabled);
    posSlider->setEnabled(view.sliderEnabled);
    posSlider->setMaximum(view.sliderMaximum);
    posSlider->setValue(view.sliderValue);
    posLabel->setText(view.label);
}

void TMainFrame::NextFile(bool wrap)
{
    TBusyCursor busy;
    Guarded([&] {
        const int count = d->model->Count();
        const int index = d->currentIndex;
        if (index < 0 || index >= count) {
            SelectFirstFile();
            return;
        }
        const TMyMCThumbnailPtr next = d->model->Item(index + 1);
        if (next && !next->IsFolder)
            SelectFileItem(index + 1, true, IsBrowserView());
        else if (wrap)
            SelectFirstFile();
    });
}

void TMainFrame::PreviousFile(bool wrap)
{
    TBusyCursor busy;
    Guarded([&] {
        const int count = d->model->Count();
        const int index = d->currentIndex;
        if (index < 0 || index > count) {
            SelectFirstFile();
            return;
        }
        const TMyMCThumbnailPtr previous = d->model->Item(index - 1);
        if (index > 0 && previous && !previous->IsFolder)
            SelectFileItem(index - 1, true, IsBrowserView());
        else if (wrap)
            SelectLastFile();
    });
}

void TMainFrame::SelectFirstFile()
{
    const auto& items = d->model->Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i]->IsFolder && IsExistingFile(items[i]->FullPath())) {
            SelectFileItem(int(i), true, IsBrowserView());
            return;
        }
    ClearCurrentMovie();
}

void TMainFrame::SelectLastFile()
{
    const auto& items = d->model->Items();
    for (size_t i = items.size(); i-- > 0;)
        if (!items[i]->IsFolder && IsExistingFile(items[i]->FullPath())) {
            SelectFileItem(int(i), true, IsBrowserView());
            return;
        }
    ClearCurrentMovie();
}

void TMainFrame::SelectFileItem(int index, bool select, bool makeVisible)
{
    if (index < 0 || index >= d->model->Count())
        return;
    const int oldTag = d->listTag;
    d->listTag = 1;
    d->selection->clearSelection();
    d->listTag = oldTag == 1 ? 0 : oldTag;
    d->SetCurrentRow(index, false); // the change handler opens the movie
    if (select) {
        d->SelectRowsOnly(index);
        d->currentIndex = index;
        UpdateCaptions();
    }
    if (makeVisible)
        d->ScrollRowIntoView(index, false);
    d->listTag = oldTag;
}

void TMainFrame::SyncCurrentIndex()
{
    const int row = d->FocusedRow();
    const TMyMCThumbnailPtr item = d->model->Item(row);
    if (item && !item->IsFolder && !item->Deleted && item->FullPath() == d->currentFile && row != d->currentIndex) {
        d->currentIndex = row;
        UpdateCaptions();
    }
}

bool TMainFrame::ReloadIfChanged()
{
    try {
        if (d->currentFileDate != 0 && !d->currentFile.isEmpty() && IsExistingFile(d->currentFile)
            && FileDateTime(d->currentFile) != d->currentFileDate) {
            OpenMovie(d->currentFile, 0, 0, true);
            return true;
        }
    } catch (...) {
    }
    return false;
}

// ---- The player's popup menu ----

void TMainFrame::Impl::BuildFilePopupMenu()
{
    filePopupMenu = new QMenu(q);
    filePopupMenu->setObjectName(QStringLiteral("FilePopupMenu"));
    // Full screen comes with its own window; its entries stay disabled until then.
    menuFullScreenFirst = filePopupMenu->addAction(QStringLiteral("Full Screen"));
    menuFullScreenFirst->setShortcut(QKeySequence(Qt::Key_Return));
    filePopupMenu->addSeparator();
    menuPlay = filePopupMenu->addAction(QStringLiteral("Play"), q, &TMainFrame::Play);
    menuPause = filePopupMenu->addAction(QStringLiteral("Pause"), q, &TMainFrame::Pause);
    menuStop = filePopupMenu->addAction(QStringLiteral("Stop"), q, &TMainFrame::StopMovie);
    filePopupMenu->addSeparator();
    menuPrevious = filePopupMenu->addAction(QStringLiteral("Previous File"), q,
                                            [this] { q->PreviousFile(settings->RepeatMode); });
    menuPrevious->setShortcut(QKeySequence(Qt::Key_PageUp));
    menuNext = filePopupMenu->addAction(QStringLiteral("Next File"), q, [this] { q->NextFile(settings->RepeatMode); });
    menuNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    filePopupMenu->addSeparator();
    QMenu* external = filePopupMenu->addMenu(QStringLiteral("Open with External Program"));
    external->addSeparator();
    external->addAction(QStringLiteral("Add/Remove Programs"))->setEnabled(false);
    QAction* explorer = filePopupMenu->addAction(QStringLiteral("Open Windows Explorer "), q,
                                                 &TMainFrame::OpenFolderInFileManager);
    explorer->setShortcut(QKeySequence(Qt::Key_W));
    filePopupMenu->addSeparator();
    QAction* copy = filePopupMenu->addAction(QStringLiteral("Copy to Folder..."));
    copy->setShortcut(QKeySequence(Qt::Key_C));
    QAction* move = filePopupMenu->addAction(QStringLiteral("Move to Folder..."));
    move->setShortcut(QKeySequence(Qt::Key_M));
    filePopupMenu->addSeparator();
    QAction* del = filePopupMenu->addAction(QStringLiteral("Delete"));
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    QAction* rename = filePopupMenu->addAction(QStringLiteral("Rename"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* properties = filePopupMenu->addAction(QStringLiteral("File Properties"));
    filePopupMenu->addSeparator();
    menuFullScreenLast = filePopupMenu->addAction(QStringLiteral("Full Screen"));
    menuFullScreenLast->setShortcut(QKeySequence(Qt::Key_Return));
    // Shortcuts are shown, not bound here: the keys belong to the list and the main menu.
    for (QAction* action : filePopupMenu->actions())
        action->setShortcutContext(Qt::WidgetShortcut);
    menuFileActions = {external->menuAction(), explorer};
    // File operations of their own, wired by their owners.
    for (QAction* later : {copy, move, del, rename, properties, menuFullScreenFirst, menuFullScreenLast})
        later->setEnabled(false);
    external->menuAction()->setEnabled(false);
    QObject::connect(filePopupMenu, &QMenu::aboutToShow, q, [this] { UpdateFilePopupMenu(); });
}

void TMainFrame::Impl::UpdateFilePopupMenu()
{
    menuPlay->setEnabled(bntPlay->isEnabled());
    menuPause->setEnabled(bntPause->isEnabled());
    menuStop->setEnabled(bntStop->isEnabled());
    menuPrevious->setEnabled(bntPrevious->isEnabled());
    menuNext->setEnabled(bntNext->isEnabled());
    const bool haveFile = !currentFile.isEmpty() && IsExistingFile(currentFile);
    menuFileActions.at(1)->setEnabled(haveFile); // the external programs join once wired
}

void TMainFrame::Impl::ShowFilePopupMenu(const QPoint& globalPos)
{
    filePopupMenu->popup(globalPos);
}
