// The player panel: opening a movie, the transport, the captions and the status line.
#include "player/playerpanel.h"

#include "fileops/busycursor.h"
#include "fileops/datetimevalue.h"
#include "fileops/filetests.h"
#include "fileops/guarded.h"
#include "fileops/texthelpers.h"
#include "player/flashplayercontrol.h"
#include "player/position.h"
#include "player/systemvolume.h"
#include "settings/programsettings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>

namespace {
// A locked movie is looked at once a second, this many times, before it is opened anyway.
constexpr int kLockLooks = 8;
constexpr int kLockLookMs = 1000;
const QString kProductCaption = QStringLiteral("Lumenkite Flash Player");
const QString kProductVersion = QStringLiteral("2.2");
const QStringList kTypeNames{QStringLiteral("N/A"), QStringLiteral("SWF")};
} // namespace

// BuildPlaybackMenus hooks a context menu onto FControlPanel, so that panel has to exist before it
// runs. The position timer gets its interval here but waits for StartTimers; the lock timer is
// single shot and is armed again for each further look.
TPlayerPanel::TPlayerPanel(TProgramSettings& settings, QWidget* parent) : QObject(parent), FSettings(settings)
{
    BuildTransportBar(parent);
    BuildPreview(parent);
    BuildPlaybackMenus(parent);
    BuildPopupMenu(parent);
    ConnectWidgets();
    FPositionTimer.setInterval(500);
    connect(&FPositionTimer, &QTimer::timeout, this, [this] { Guarded([&] { UpdatePosition(); }); });
    FLockTimer.setSingleShot(true);
    FLockTimer.setInterval(kLockLookMs);
    connect(&FLockTimer, &QTimer::timeout, this, [this] { Guarded([&] { RetryWaitingMovie(); }); });
}

TPlayerPanel::~TPlayerPanel()
{
    FPositionTimer.stop();
    FLockTimer.stop();
}

QWidget* TPlayerPanel::TransportBar() const { return FControlPanel; }
QWidget* TPlayerPanel::PreviewPanel() const { return FImageMainPanel; }
QToolButton* TPlayerPanel::ViewToggleButton() const { return FBntTree; }
QMenu* TPlayerPanel::PopupMenu() const { return FPopupMenu; }
void TPlayerPanel::SetReady(bool ready) { FReady = ready; }
void TPlayerPanel::SetInitialised(bool initialised) { FInitialised = initialised; }
void TPlayerPanel::StartTimers() { FPositionTimer.start(); }
void TPlayerPanel::StopTimers() { FPositionTimer.stop(); }

void TPlayerPanel::ReadSettings()
{
    {
        // The desktop's volume is shown, not set back.
        const QSignalBlocker muted(FSoundLevel);
        // Without the blocker, setting the slider would signal a change as if the user had moved
        // it.
        FSoundLevel->setValue(GetSystemVolume());
    }
    FChkAudio->setChecked(FSettings.SpeakerEnabled);
    // setChecked signals nothing when the box already has that state, so the sound switch and both
    // speaker icons are set directly instead of relying on the box's signal.
    TFlashPlayerControl::SetSoundEnabled(FSettings.SpeakerEnabled);
    FSpeakerOn->setVisible(FSettings.SpeakerEnabled);
    FSpeakerOff->setVisible(!FSettings.SpeakerEnabled);
    FCheckOriginalSize->setChecked(FSettings.OriginalSize);
}

void TPlayerPanel::SaveSettings()
{
    FSettings.SpeakerEnabled = FChkAudio->isChecked();
    FSettings.OriginalSize = FCheckOriginalSize->isChecked();
}

void TPlayerPanel::SetListPosition(int index, int folderCount, int fileCount)
{
    FListIndex = index;
    FFolderCount = folderCount;
    FFileCount = fileCount;
    UpdateCaptions();
}

void TPlayerPanel::MovieRenamed(const QString& oldPath, const QString& newPath)
{
    if (FCurrentFile != oldPath)
        return;
    FCurrentFile = newPath;
    // FShownFile is compared separately because it lags behind FCurrentFile while a movie is being
    // opened.
    if (FShownFile == oldPath)
        FShownFile = newPath;
    UpdateCaptions();
    UpdatePlayerStatus();
}

// ---- The movie ----

void TPlayerPanel::ResetFacts()
{
    FCurrentFile.clear();
    FShownFile.clear();
    FCurrentFileSize = 0;
    FCurrentFileDate = 0;
    FCurrentDateText.clear();
    FPictureWidth = FPictureHeight = FTypeIndex = 0;
}

// Opens a movie at once, or parks it in FWaiting while its file is locked. Until the wait ends
// FCurrentFile is unchanged and the previous movie stays. A size or date of 0 means unknown;
// `force` skips both duplicate tests, which a reload of the same path needs.
void TPlayerPanel::OpenMovie(const QString& path, qint64 size, double date, bool force)
{
    // Exact: two files whose names differ only in case are two movies here.
    if (!force && path.trimmed() == FCurrentFile.trimmed())
        return;
    // Asking again for the movie already waited for must not restart its count of looks.
    if (!force && FWaiting && FWaiting->path == path)
        return;
    FWaiting.reset();
    FLockTimer.stop();
    if (IsExistingFile(path) && FileIsLocked(path)) {
        FWaiting = TWaitingMovie{path, size, date, 0};
        FLockTimer.start();
        return;
    }
    OpenMovieNow(path, size, date);
}

void TPlayerPanel::RetryWaitingMovie()
{
    if (!FWaiting)
        return;
    TWaitingMovie waiting = *FWaiting;
    ++waiting.looks;
    // The first timer tick makes looks 1. Ticks 1 to 7 arm the timer again if the file is still
    // locked; on tick 8 the test 8 < 8 fails and the movie is opened anyway, about eight seconds
    // after the request.
    if (IsExistingFile(waiting.path) && FileIsLocked(waiting.path) && waiting.looks < kLockLooks) {
        FWaiting = waiting;
        FLockTimer.start();
        return;
    }
    // The local copy keeps the path alive: OpenMovieNow takes it by reference, and FWaiting is
    // emptied before the call.
    FWaiting.reset();
    OpenMovieNow(waiting.path, waiting.size, waiting.date);
}

// Replaces the control and loads the movie, then refreshes captions, status and position. FLoading
// holds back UpdatePlayerStatus in the meantime, so the status line never mixes facts of two
// movies.
void TPlayerPanel::OpenMovieNow(const QString& path, qint64 size, double date)
{
    const bool done = Guarded([&] {
        if (!IsExistingFile(path)) {
            ResetFacts();
            UpdatePlayerStatus();
            return;
        }
        TBusyCursor busy;
        FLoading = true;
        FCurrentFile = path;
        CreatePlayerControl();
        // The inner guard keeps a failure while loading or starting from skipping the steps below,
        // so the file's name, size and date are still shown.
        Guarded([&] {
            FControl->SetMovie(path);
            // FrameNum is -1 when the movie could not be loaded; the empty control is then left
            // stopped.
            if (FControl->FrameNum() >= 0) {
                FControl->SetScaleMode(FCheckOriginalSize->isChecked() ? TFlashPlayerControl::ScaleNoScale
                                                                       : TFlashPlayerControl::ScaleShowAll);
                FControl->Play();
            }
        });
        FShownFile = path;
        FCurrentFileSize = size > 0 ? size : FileSizeOf(path);
        FCurrentFileDate = date > 0 ? date : FileDateTime(path);
        FCurrentDateText = FormatItemDate(FCurrentFileDate);
        FPictureWidth = FPictureHeight = 0;
        UpdateCaptions();
        // Has to be cleared before UpdatePlayerStatus, which returns early while it is set.
        FLoading = false;
        UpdatePlayerStatus();
        UpdatePosition();
    });
    // A failure on the way would otherwise leave FLoading set and the status line frozen.
    if (!done)
        FLoading = false;
}

// A fresh control per movie: nothing of the previous movie survives.
void TPlayerPanel::CreatePlayerControl()
{
    DestroyControl();
    FControl = new TFlashPlayerControl(FImagePanel);
    FControl->setObjectName(QStringLiteral("FPC"));
    FControl->SetQuality(1);
    FControl->SetMenu(false);
    FImagePanel->layout()->addWidget(FControl);
    FControl->show();
    connect(FControl, &TFlashPlayerControl::OnMouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
                // While the picture is lent to the second monitor the caption is visible, and a
                // right click there opens no menu.
                if (button == Qt::RightButton && !FSecondMonitorCaption->isVisible())
                    FPopupMenu->popup(QCursor::pos());
                else if (button == Qt::MiddleButton)
                    emit FullScreenRequested(0);
            });
    // A movie that stops responding is closed by the control; the status line says why.
    connect(FControl, &TFlashPlayerControl::MovieAbandoned, this, [this](const QString& reason) {
        Guarded([&] {
            UpdatePlayerStatus();
            // Set after UpdatePlayerStatus, which writes its own line over FPlayerStatus and the
            // label. The reason stays until the next status update.
            FPlayerStatus = reason;
            FImageStatusText->setText(reason);
            UpdatePosition();
        });
    });
}

void TPlayerPanel::DestroyControl()
{
    if (!FControl)
        return;
    Guarded([&] {
        if (FControl->IsPlaying())
            FControl->StopPlay();
    });
    // Its drawing thread goes now; the widget later, not now: this may run inside one of the old
    // control's own handlers (its menu). It stays a hidden child of the image panel so that it
    // goes with the frame even when no event loop runs again (the application quitting).
    FControl->StopRendering();
    FControl->hide();
    FImagePanel->layout()->removeWidget(FControl);
    FControl->deleteLater();
    // The other methods test FControl for null, so from here on they treat the panel as having no
    // movie, although the widget still awaits deletion.
    FControl = nullptr;
}

// Drops a waiting movie too; otherwise the lock timer would open it after the clearing. FLoading
// is cleared before the status update so that the update is not skipped.
void TPlayerPanel::ClearCurrentMovie()
{
    FWaiting.reset();
    FLockTimer.stop();
    ResetFacts();
    FLoading = false;
    UpdatePlayerStatus();
}

bool TPlayerPanel::ReloadIfChanged()
{
    bool reloaded = false;
    Guarded([&] {
        // Any difference in date counts, an older one included. OpenMovie gets 0 for size and date
        // so that both are read from the file again. The result says that reopening was asked for:
        // a locked file may still be waiting.
        if (FCurrentFileDate != 0 && !FCurrentFile.isEmpty() && IsExistingFile(FCurrentFile)
            && FileDateTime(FCurrentFile) != FCurrentFileDate) {
            OpenMovie(FCurrentFile, 0, 0, true);
            reloaded = true;
        }
    });
    return reloaded;
}

// ---- Captions and status ----

void TPlayerPanel::UpdateCaptions()
{
    QString nowPlaying;
    QString caption;
    if (!FShownFile.isEmpty()) {
        const QString name = QFileInfo(FCurrentFile).fileName();
        // The list holds folders ahead of files and FListIndex is 0-based. Index 6 with 2 folders
        // and 10 files gives 6 + 1 - 2 = 5, shown as "[ 5 / 10 ]".
        const int position = FListIndex + 1 - FFolderCount;
        QString counter;
        if (FListIndex >= 0 && position <= FFileCount && FFileCount > 0)
            counter = QStringLiteral("[ %1 / %2 ]").arg(position).arg(FFileCount);
        nowPlaying = name + u' ' + counter;
        caption = name + QStringLiteral("  -  ") + kProductCaption + u' ' + kProductVersion;
    } else {
        caption = kProductCaption + u' ' + kProductVersion;
    }
    // Both texts are remembered so that the signals go out on a real change, not on each call.
    if (nowPlaying != FNowPlaying) {
        FNowPlaying = nowPlaying;
        emit NowPlayingTextChanged(nowPlaying);
    }
    if (caption != FCaption) {
        FCaption = caption;
        emit WindowCaptionChanged(caption);
    }
}

void TPlayerPanel::UpdatePlayerStatus()
{
    if (FLoading || !FInitialised)
        return;
    if (FShownFile.isEmpty())
        UpdateCaptions();
    const QLocale locale;
    // Converted to double before multiplying, so large sizes cannot overflow an int. 1920 by 1080
    // gives 2.0736, shown with two decimals.
    const double megapixels = double(FPictureWidth) * double(FPictureHeight) / 1000000.0;
    QString line = QStringLiteral("%1 x %2 (%3MP)")
                       .arg(FPictureWidth)
                       .arg(FPictureHeight)
                       .arg(locale.toString(megapixels, 'f', 2));
    // Index 0 adds "N/A" and 1 adds "SWF"; 50 and above add "VIDEO", and 2 to 49 add nothing.
    if (FTypeIndex >= 0 && FTypeIndex < kTypeNames.size())
        line += u' ' + kTypeNames[FTypeIndex];
    else if (FTypeIndex >= 50)
        line += QStringLiteral(" VIDEO");
    if (FCurrentFileSize > 0)
        line += QStringLiteral("   ") + FormatFileSize(QStringLiteral(" "), FCurrentFileSize) + QStringLiteral("   ")
                + FCurrentDateText;
    else
        line += QStringLiteral("   ");
    line += PlaybackStatusText();
    FPlayerStatus = line;
    FImageStatusText->setText(line);
}

// ---- Transport ----

void TPlayerPanel::Play()
{
    Guarded([&] {
        // The file must still be on disk, even though the movie is already loaded.
        if (FControl && IsExistingFile(FControl->Movie()))
            FControl->Play();
        UpdatePosition();
    });
}

void TPlayerPanel::Pause()
{
    Guarded([&] {
        if (FControl)
            FControl->Stop();
        UpdatePosition();
    });
}

void TPlayerPanel::StopMovie()
{
    Guarded([&] {
        if (FControl && IsExistingFile(FControl->Movie()) && FControl->FrameNum() > 0) {
            // Unlike Pause, which keeps the current frame, this goes back to the first one and
            // then halts.
            FControl->Rewind();
            FControl->StopPlay();
            UpdatePosition();
        }
    });
}

// Brings the buttons, slider and label in line with the control. The position timer calls it twice
// a second, and the transport methods call it directly so that their effect shows at once.
void TPlayerPanel::UpdatePosition()
{
    // While the user holds the seek slider, the slider and label follow the mouse, not the movie.
    if (!Ready() || FSeeking)
        return;
    const bool exists = FControl && IsExistingFile(FControl->Movie());
    const transport::TPositionView view =
        transport::positionView(exists, FControl ? FControl->FrameNum() : -1, FControl ? FControl->TotalFrames() : 0,
                                FControl && FControl->IsPlaying());
    // Compared before the buttons are set below; afterwards they would always match the view and
    // no change would be signalled.
    const bool changed = FBntPlay->isEnabled() != view.playEnabled || FBntPause->isEnabled() != view.pauseEnabled
                         || FBntStop->isEnabled() != view.stopEnabled;
    FBntPlay->setEnabled(view.playEnabled);
    FBntPause->setEnabled(view.pauseEnabled);
    FBntStop->setEnabled(view.stopEnabled);
    FPosSlider->setEnabled(view.sliderEnabled);
    // The maximum goes first because a slider clamps its value to its range: moving from a maximum
    // of 99 to 499, a value of 300 set too early would end up as 99.
    FPosSlider->setMaximum(view.sliderMaximum);
    FPosSlider->setValue(view.sliderValue);
    FPosLabel->setText(view.label);
    if (changed)
        emit TransportStateChanged();
}

bool TPlayerPanel::PlayEnabled() const { return FBntPlay->isEnabled(); }
bool TPlayerPanel::PauseEnabled() const { return FBntPause->isEnabled(); }
bool TPlayerPanel::StopEnabled() const { return FBntStop->isEnabled(); }

// A change of the seek slider seeks only while the user holds it; the timer's own updates pass.
void TPlayerPanel::SeekSliderChange(int value)
{
    if (!FSeeking || !FControl)
        return;
    Guarded([&] {
        if (transport::isSeekableFrame(value, FControl->TotalFrames())) {
            // UpdatePosition leaves the label alone during a drag, so it is written here.
            FPosLabel->setText(transport::frameCounterText(value, FPosSlider->maximum()));
            FControl->SetFrameNum(value);
        }
    });
}

// Seeks without the slider being held. A frame outside the movie is ignored, not clamped, and the
// label is written at once instead of at the next timer tick.
void TPlayerPanel::SeekToFrame(int value, bool play)
{
    if (!FControl || !transport::isSeekableFrame(value, FControl->TotalFrames()))
        return;
    FPosLabel->setText(transport::frameCounterText(value, FPosSlider->maximum()));
    FControl->SetFrameNum(value);
    if (play)
        FControl->Play();
}

// Copies the enabled states from the transport buttons, so the menu is as current as the last
// UpdatePosition.
void TPlayerPanel::UpdatePopupMenu()
{
    FMenuPlay->setEnabled(FBntPlay->isEnabled());
    FMenuPause->setEnabled(FBntPause->isEnabled());
    FMenuStop->setEnabled(FBntStop->isEnabled());
    FMenuPrevious->setEnabled(FBntPrevious->isEnabled());
    FMenuNext->setEnabled(FBntNext->isEnabled());
    // The external programs join once wired.
    FMenuFileManager->setEnabled(!FCurrentFile.isEmpty() && IsExistingFile(FCurrentFile));
    const QString fullScreenText = FFullScreenMode ? QStringLiteral("Close") : QStringLiteral("Full Screen");
    const QKeySequence fullScreenKey(FFullScreenMode ? Qt::Key_Escape : Qt::Key_Return);
    for (QAction* action : {FMenuFullScreenFirst, FMenuFullScreenLast}) {
        action->setText(fullScreenText);
        action->setShortcut(fullScreenKey);
    }
}

void TPlayerPanel::SetFullScreenMode(bool on)
{
    FFullScreenMode = on;
    FBntTree->setVisible(!on);
    FBntFullScreen2->setVisible(!on);
    // Laid out last, once the mode and the buttons' visibility are settled.
    LayoutTransportBar();
}

// Hands FImagePanel to the caller, with the player control inside it as its child, so the movie
// goes along without being reloaded. Removing it from the stack does not change its parent;
// TakePictureBack undoes the loan.
QWidget* TPlayerPanel::LendPicture()
{
    if (auto* stack = qobject_cast<QStackedLayout*>(FStage->layout()))
        stack->removeWidget(FImagePanel);
    FSecondMonitorCaption->show();
    return FImagePanel;
}

void TPlayerPanel::TakePictureBack()
{
    // The index test makes a second call harmless: a panel already in the stack is not inserted
    // again.
    if (auto* stack = qobject_cast<QStackedLayout*>(FStage->layout()); stack && stack->indexOf(FImagePanel) < 0) {
        stack->insertWidget(0, FImagePanel);
        FImagePanel->show();
    }
    FSecondMonitorCaption->hide();
}

void TPlayerPanel::TakeStageBack()
{
    if (auto* preview = qobject_cast<QBoxLayout*>(FImageMainPanel->layout())) {
        preview->insertWidget(0, FStage, 1);
        // Changing a widget's parent hides it, so the stage has to be shown again after it returns
        // to the preview layout.
        FStage->show();
    }
}
