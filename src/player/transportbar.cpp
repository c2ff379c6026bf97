// The player panel's widgets: the transport bar and its placement, the preview area, the popup
// menu, and the mouse and wheel handling of the seek and volume sliders.
#include "player/playerpanel.h"

#include "fileops/filetests.h"
#include "fileops/guarded.h"
#include "fileops/toolwidgets.h"
#include "fileops/windowhelpers.h"
#include "player/flashplayercontrol.h"
#include "player/position.h"
#include "player/systemvolume.h"
#include "settings/programsettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// The seek and volume sliders' mouse and wheel handling.
class TPlayerPanel::TInputFilter final : public QObject {
public:
    // The panel is the QObject parent, so the filter is deleted together with it and nobody has to
    // keep a pointer to it.
    explicit TInputFilter(TPlayerPanel& panel) : QObject(&panel), p(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool eaten = false;
        // When Guarded reports a failure the event counts as handled, so the slider does not act
        // on it after a half-finished handler. Otherwise the handler's own answer decides: true
        // stops the event here, false lets the slider process it as well.
        if (!Guarded([&] {
                if (watched == p.FPosSlider)
                    eaten = SeekSliderEvent(event);
                else if (watched == p.FSoundLevel)
                    eaten = VolumeSliderEvent(event);
            }))
            return true;
        return eaten;
    }

private:
    // The wheel reaches the sliders through the focus, which follows the mouse while the program
    // is the active one; leaving a slider gives the focus back to the list.
    bool FocusFollowsMouse(QEvent* event, QWidget* slider)
    {
        // Anything other than Enter is taken as leaving, so callers must pass only Enter and
        // Leave. The answer is false because the slider still needs both events for its own hover
        // drawing.
        if (event->type() == QEvent::Enter)
            FocusIfActive(slider);
        else
            emit p.FocusBackToList();
        return false;
    }

    // Clicks work through the slider's value: setValue emits valueChanged, which ConnectWidgets
    // routes to SeekSliderChange. The wheel in addition calls SeekToFrame itself. FSeeking is up
    // from press to release, so other methods can tell a drag from an ordinary value change.
    bool SeekSliderEvent(QEvent* event)
    {
        QSlider* slider = p.FPosSlider;
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            return FocusFollowsMouse(event, slider);
        case QEvent::MouseButtonPress: {
            // Set before setValue, because valueChanged is delivered during that call and
            // SeekSliderChange must already find the flag up.
            p.FSeeking = true;
            const int x = int(static_cast<QMouseEvent*>(event)->position().x());
            // For a slider 364 pixels wide with maximum 500, a press at x = 182 gives 500 * 172 /
            // 344 = 250, the middle frame.
            slider->setValue(transport::sliderValueAtClick(slider->maximum(), x, slider->width()));
            return false; // the slider goes on to drag its thumb, now under the mouse
        }
        case QEvent::MouseButtonRelease:
            // The flag drops before Play, so playback starts with the drag already over.
            p.FSeeking = false;
            // Starts playback after a seek whenever the control's movie file exists and is not
            // running. The state before the press is not remembered, so a movie that was paused
            // before the drag plays on from here too.
            if (p.FControl && IsExistingFile(p.FControl->Movie()) && !p.FControl->IsPlaying())
                p.FControl->Play();
            return false;
        case QEvent::Wheel: {
            // No control and a movie without frames both give 0, and then the wheel moves nothing.
            const int total = p.FControl ? p.FControl->TotalFrames() : 0;
            if (total > 0) {
                const bool down = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0;
                // With maximum 500 a notch moves 10 frames: 100 becomes 110 on wheel down and 90
                // on wheel up, while 495 stops at 500.
                const int value = transport::seekWheelValue(slider->value(), slider->maximum(), down);
                slider->setValue(value);
                p.SeekToFrame(value, true);
            }
            // Eaten even when nothing moved; otherwise QSlider would add its own wheel step on top
            // of the one above.
            return true;
        }
        default:
            return false;
        }
    }

    // Sets only the slider's value. The valueChanged connection made in ConnectWidgets passes it
    // on to SetSystemVolume, so a click, a drag and the wheel reach the desktop volume by the same
    // route.
    bool VolumeSliderEvent(QEvent* event)
    {
        QSlider* slider = p.FSoundLevel;
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            return FocusFollowsMouse(event, slider);
        case QEvent::MouseButtonPress: {
            const int x = int(static_cast<QMouseEvent*>(event)->position().x());
            // The slider is 85 pixels wide, which leaves a track of 65: a press at x = 42 gives
            // 100 * 32 / 65, rounded down to 49.
            slider->setValue(transport::sliderValueAtClick(slider->maximum(), x, slider->width()));
            return false;
        }
        case QEvent::Wheel: {
            const bool down = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0;
            slider->setValue(transport::volumeWheelValue(slider->value(), down));
            // Keeps QSlider from applying its own step, which would take the value off the
            // multiples of 10.
            return true;
        }
        default:
            return false;
        }
    }

    TPlayerPanel& p;
};

// Creates the bar's widgets without a layout object; LayoutTransportBar positions them by hand.
// Signals are connected later in ConnectWidgets, which dereferences these members, so this has to
// run first.
void TPlayerPanel::BuildTransportBar(QWidget* parent)
{
    auto* bar = new QFrame(parent);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFixedHeight(28);
    bar->setObjectName(QStringLiteral("ImageControlPanel"));
    FControlPanel = bar;
    QWidget* p = bar;
    auto button = [p](const char* name, const char* icon, QStyle::StandardPixmap fallback, const QString& hint) {
        QToolButton* b = MakeToolButton(p, ThemeIcon(icon, fallback, p), hint);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    FBntPlay = button("PlayButton", "media-playback-start", QStyle::SP_MediaPlay, QStringLiteral("Play"));
    FBntPause = button("PauseButton", "media-playback-pause", QStyle::SP_MediaPause, QStringLiteral("Pause"));
    FBntStop = button("StopButton", "media-playback-stop", QStyle::SP_MediaStop, QStringLiteral("Stop"));
    FBntPrevious =
        button("PreviousButton", "media-skip-backward", QStyle::SP_MediaSkipBackward, QStringLiteral("Previous File"));
    FBntNext = button("NextButton", "media-skip-forward", QStyle::SP_MediaSkipForward, QStringLiteral("Next File"));
    for (QToolButton* b : {FBntPlay, FBntPause, FBntStop, FBntPrevious, FBntNext})
        b->setFixedSize(22, 22);
    // Nothing is loaded yet; these states, the disabled slider and the "0 / 0" label match the
    // defaults of TPositionView.
    FBntPlay->setEnabled(false);
    FBntPause->setEnabled(false);
    FBntStop->setEnabled(false);

    FPosSlider = new QSlider(Qt::Horizontal, p);
    FPosSlider->setObjectName(QStringLiteral("SeekSlider"));
    FPosSlider->setToolTip(QStringLiteral("Seek"));
    FPosSlider->setEnabled(false);
    // Clicking or tabbing does not move the keyboard focus here; the event filter hands it over
    // when the mouse enters and returns it when the mouse leaves.
    FPosSlider->setFocusPolicy(Qt::NoFocus);
    FPosLabel = new QLabel(QStringLiteral("0 / 0"), p);
    FPosLabel->setObjectName(QStringLiteral("PositionLabel"));
    FPosLabel->setAlignment(Qt::AlignCenter);
    FPosLabel->setFixedWidth(90);

    FSpeakerOn = new QLabel(p);
    FSpeakerOn->setObjectName(QStringLiteral("SpeakerOn"));
    FSpeakerOn->setPixmap(ThemeIcon("audio-volume-high", QStyle::SP_MediaVolume, p).pixmap(16, 16));
    FSpeakerOff = new QLabel(p);
    FSpeakerOff->setObjectName(QStringLiteral("SpeakerOff"));
    FSpeakerOff->setPixmap(ThemeIcon("audio-volume-muted", QStyle::SP_MediaVolumeMuted, p).pixmap(16, 16));
    // Both speaker pictures occupy the same spot, so only one may show. Hiding this one agrees
    // with the audio box being checked below; the toggled handler in ConnectWidgets swaps them
    // afterwards.
    FSpeakerOff->hide();
    FChkAudio = new QCheckBox(p);
    FChkAudio->setObjectName(QStringLiteral("AudioCheck"));
    FChkAudio->setToolTip(QStringLiteral("Audio On / Off"));
    FChkAudio->setChecked(true);
    FChkAudio->setFocusPolicy(Qt::NoFocus);
    FSoundLevel = new QSlider(Qt::Horizontal, p);
    FSoundLevel->setObjectName(QStringLiteral("VolumeSlider"));
    FSoundLevel->setToolTip(QStringLiteral("Audio Volume"));
    FSoundLevel->setRange(0, 100);
    // Only a starting position: valueChanged is not connected yet, so the 85 is not sent to the
    // desktop.
    FSoundLevel->setValue(85);
    FSoundLevel->setFixedWidth(85);
    FSoundLevel->setFocusPolicy(Qt::NoFocus);
    FCheckOriginalSize = new QCheckBox(QStringLiteral("1:1"), p);
    FCheckOriginalSize->setObjectName(QStringLiteral("OriginalSizeCheck"));
    FCheckOriginalSize->setToolTip(QStringLiteral("Original Size"));
    FCheckOriginalSize->setFocusPolicy(Qt::NoFocus);
    FBntTree = button("ViewToggleButton", "view-split-left-right", QStyle::SP_FileDialogDetailedView,
                      QStringLiteral("Switch to Windowed View"));
    FBntTree->setCheckable(true);
    FBntTree->setChecked(true);
    FBntTree->setFixedSize(22, 22);
    FBntFullScreen2 =
        button("FullScreenButton", "view-fullscreen", QStyle::SP_TitleBarMaxButton, QStringLiteral("Full Screen"));
    FBntFullScreen2->setFixedSize(18, 22);

    // Comes last because the callback moves and measures the widgets created above, and would meet
    // null pointers if it ran earlier.
    new TResizeWatcher(FControlPanel, [this] { LayoutTransportBar(); });
}

// Lefts follow the bar's width; `a` makes room when the view toggle is hidden.
void TPlayerPanel::LayoutTransportBar()
{
    // With a bar 800 wide and the toggle visible, `a` is 15: the volume slider starts at 613 and
    // the seek slider is 364 wide. With the toggle hidden, `a` is 65, which moves the volume
    // slider 50 pixels right and widens the seek slider by 50. isVisible() is also false while a
    // parent is hidden, so a pass before the bar is shown uses 65.
    const int w = FControlPanel->width();
    const int a = FBntTree->isVisible() ? 15 : 65;
    // Centres a widget in the bar's fixed height of 28; a button 22 high lands at y = 3. Changing
    // the height in BuildTransportBar means changing the 28 here too.
    auto place = [](QWidget* widget, int left) { widget->move(left, (28 - widget->height()) / 2); };
    place(FBntPlay, 10);
    place(FBntPause, 34);
    place(FBntStop, 59);
    place(FBntPrevious, 84);
    place(FBntNext, 107);
    place(FBntTree, w - 44);
    place(FBntFullScreen2, w - 20);
    // Has to precede place(), which reads the height to centre the box.
    FCheckOriginalSize->adjustSize();
    place(FCheckOriginalSize, w + a - 110);
    place(FSoundLevel, w + a - 202);
    place(FSpeakerOn, w + a - 213);
    place(FSpeakerOff, w + a - 213);
    FChkAudio->adjustSize();
    place(FChkAudio, w + a - 235);
    place(FPosLabel, w + a - 330);
    // The lower limit keeps the width positive on a narrow bar. At exactly 20 pixels the click
    // margins use up the whole track, and sliderValueAtClick answers 0.
    FPosSlider->resize(std::max(20, w + a - 131 - 320), 22);
    place(FPosSlider, 131);
    FSpeakerOn->resize(16, 16);
    FSpeakerOff->resize(16, 16);
}

// Stacks the movie stage over a status line. The stage is a widget of its own, separate from the
// picture panel inside it, because the two are lent out separately: the stage for full screen, the
// picture for the second monitor.
void TPlayerPanel::BuildPreview(QWidget* parent)
{
    FImageMainPanel = new QWidget(parent);
    FImageMainPanel->setObjectName(QStringLiteral("ImageMainPanel"));
    FImageMainPanel->setMinimumHeight(5);
    auto* previewLayout = new QVBoxLayout(FImageMainPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    auto* stage = new QWidget(FImageMainPanel);
    stage->setObjectName(QStringLiteral("PlayerStage"));
    FStage = stage;
    stage->setAutoFillBackground(true);
    auto* stageLayout = new QStackedLayout(stage);
    // StackAll keeps its pages visible together instead of hiding all but the current one, so
    // showing the caption is a matter of show() and hide() on the label itself. That is why it is
    // hidden explicitly below.
    stageLayout->setStackingMode(QStackedLayout::StackAll);
    FImagePanel = new QWidget(stage);
    FImagePanel->setObjectName(QStringLiteral("ImagePanel"));
    FImagePanel->setAutoFillBackground(true);
    QPalette grey = FImagePanel->palette();
    grey.setColor(QPalette::Window, QColor(200, 200, 200));
    FImagePanel->setPalette(grey);
    auto* imageLayout = new QVBoxLayout(FImagePanel);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    FSecondMonitorCaption = new QLabel(QStringLiteral("Player on secondary monitor"), stage);
    FSecondMonitorCaption->setObjectName(QStringLiteral("SecondMonitorCaption"));
    FSecondMonitorCaption->setAlignment(Qt::AlignCenter);
    stageLayout->addWidget(FImagePanel);
    stageLayout->addWidget(FSecondMonitorCaption);
    FSecondMonitorCaption->hide();
    // The stretch of 1 gives the stage the spare height, while the status bar stays at its fixed
    // 19 pixels.
    previewLayout->addWidget(stage, 1);

    auto* statusBar = new QFrame(FImageMainPanel);
    statusBar->setFrameShape(QFrame::StyledPanel);
    statusBar->setFixedHeight(19);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(4, 0, 0, 0);
    statusLayout->setSpacing(2);
    FImageStatusText = new QLabel(statusBar);
    FImageStatusText->setObjectName(QStringLiteral("ImageStatusText"));
    statusLayout->addWidget(FImageStatusText, 1);
    QToolButton* fullScreen =
        MakeToolButton(statusBar, ThemeIcon("view-fullscreen", QStyle::SP_TitleBarMaxButton, statusBar),
                       QStringLiteral("Full Screen"));
    fullScreen->setObjectName(QStringLiteral("PreviewFullScreenButton"));
    fullScreen->setFixedSize(17, 17);
    FBntFullScreen3 = fullScreen;
    statusLayout->addWidget(fullScreen);
    previewLayout->addWidget(statusBar);
}

// Builds the menu once, with three kinds of entries: those that call the panel's own methods,
// those that only forward a panel signal for others to act on, and the file commands, which are
// named here but start disabled. Entries that depend on the movie are brought up to date each time
// the menu is about to open.
void TPlayerPanel::BuildPopupMenu(QWidget* parent)
{
    FPopupMenu = new QMenu(parent);
    FPopupMenu->setObjectName(QStringLiteral("FilePopupMenu"));
    QAction* fullScreenFirst = FPopupMenu->addAction(QStringLiteral("Full Screen"));
    fullScreenFirst->setShortcut(QKeySequence(Qt::Key_Return));
    FPopupMenu->addSeparator();
    FMenuPlay = FPopupMenu->addAction(QStringLiteral("Play"), this, &TPlayerPanel::Play);
    FMenuPause = FPopupMenu->addAction(QStringLiteral("Pause"), this, &TPlayerPanel::Pause);
    FMenuStop = FPopupMenu->addAction(QStringLiteral("Stop"), this, &TPlayerPanel::StopMovie);
    FPopupMenu->addSeparator();
    AddPlaybackItems(FPopupMenu);
    FPopupMenu->addSeparator();
    // Connected signal to signal: the panel does not know the file list, so it only passes the
    // wish on.
    FMenuPrevious = FPopupMenu->addAction(QStringLiteral("Previous File"), this, &TPlayerPanel::PreviousFileRequested);
    FMenuPrevious->setShortcut(QKeySequence(Qt::Key_PageUp));
    FMenuNext = FPopupMenu->addAction(QStringLiteral("Next File"), this, &TPlayerPanel::NextFileRequested);
    FMenuNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    FPopupMenu->addSeparator();
    QMenu* external = FPopupMenu->addMenu(QStringLiteral("Open with External Program"));
    external->setObjectName(QStringLiteral("OpenWith1"));
    external->addSeparator();
    QAction* addRemove = external->addAction(QStringLiteral("Add/Remove Programs"));
    addRemove->setObjectName(QStringLiteral("AddRemovePrograms1"));
    addRemove->setEnabled(false);
    FMenuFileManager = FPopupMenu->addAction(QStringLiteral("Open Windows Explorer "), this,
                                             &TPlayerPanel::OpenFolderInFileManagerRequested);
    FMenuFileManager->setShortcut(QKeySequence(Qt::Key_W));
    FPopupMenu->addSeparator();
    QAction* copy = FPopupMenu->addAction(QStringLiteral("Copy to Folder..."));
    copy->setShortcut(QKeySequence(Qt::Key_C));
    QAction* move = FPopupMenu->addAction(QStringLiteral("Move to Folder..."));
    move->setShortcut(QKeySequence(Qt::Key_M));
    FPopupMenu->addSeparator();
    QAction* del = FPopupMenu->addAction(QStringLiteral("Delete"));
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    QAction* rename = FPopupMenu->addAction(QStringLiteral("Rename"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* properties = FPopupMenu->addAction(QStringLiteral("File Properties"));
    // The file commands find these by name and enable them (frame/fileoperations).
    copy->setObjectName(QStringLiteral("CopytoFolder1"));
    move->setObjectName(QStringLiteral("MovetoFolder1"));
    del->setObjectName(QStringLiteral("Delete2"));
    rename->setObjectName(QStringLiteral("Rename2"));
    properties->setObjectName(QStringLiteral("FileProperties1"));
    QAction* facts =
        FPopupMenu->addAction(QStringLiteral("Movie Information..."), this, &TPlayerPanel::MovieFactsRequested);
    facts->setObjectName(QStringLiteral("MovieInformation1"));
    FPlaybackActions << facts;
    QMenu* saveFrame = FPopupMenu->addMenu(QStringLiteral("Save Frame as PNG"));
    saveFrame->setObjectName(QStringLiteral("SaveFrameMenu"));
    // The lambda is needed because triggered carries a checked flag; connected directly,
    // SaveFrameAs would take that flag as its stageSize argument.
    QAction* atStage = saveFrame->addAction(QStringLiteral("At Movie Size..."), this, [this] { SaveFrameAs(true); });
    atStage->setObjectName(QStringLiteral("SaveFrameAtMovieSize1"));
    QAction* atView = saveFrame->addAction(QStringLiteral("At Shown Size..."), this, [this] { SaveFrameAs(false); });
    atView->setObjectName(QStringLiteral("SaveFrameAtShownSize1"));
    // The submenu's own menuAction is listed along with its two entries, so the submenu title
    // follows the movie state as well.
    FPlaybackActions << saveFrame->menuAction() << atStage << atView;
    FPopupMenu->addSeparator();
    QAction* fullScreenLast = FPopupMenu->addAction(QStringLiteral("Full Screen"));
    fullScreenLast->setShortcut(QKeySequence(Qt::Key_Return));
    // Shortcuts are shown, not bound here: the keys belong to the list and the main menu.
    for (QAction* action : FPopupMenu->actions())
        action->setShortcutContext(Qt::WidgetShortcut);
    // File operations of their own, wired by their owners.
    FMenuFullScreenFirst = fullScreenFirst;
    FMenuFullScreenLast = fullScreenLast;
    // A delay of 0 asks for the switch at once, unlike the 100 ms used by the full-screen buttons.
    // The signal does not say whether to enter or leave; the receiver has to know the current
    // mode.
    connect(fullScreenFirst, &QAction::triggered, this, [this] { emit FullScreenRequested(0); });
    connect(fullScreenLast, &QAction::triggered, this, [this] { emit FullScreenRequested(0); });
    for (QAction* later : {copy, move, del, rename, properties})
        later->setEnabled(false);
    // Disabling the menuAction greys the submenu's title, so the submenu cannot be opened at all.
    external->menuAction()->setEnabled(false);
    // Refreshing just before display means the entries are current when seen, without an update on
    // every change of state.
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] {
        UpdatePopupMenu();
        UpdatePlaybackMenus();
    });
}

// Call it once, after BuildTransportBar and BuildPreview: it dereferences widgets from both, and a
// second call would connect everything twice, so that one click on Next would ask for two files.
void TPlayerPanel::ConnectWidgets()
{
    // One filter serves both sliders and tells them apart by the watched object.
    auto* filter = new TInputFilter(*this);
    FPosSlider->installEventFilter(filter);
    FSoundLevel->installEventFilter(filter);
    // valueChanged fires for setValue from code as well as for a drag, which the event filter
    // relies on. Setting the value it already has emits nothing.
    connect(FPosSlider, &QSlider::valueChanged, this, [this](int value) { SeekSliderChange(value); });
    // Runs on the UI thread for each changed value during a drag; the time limits in
    // SetSystemVolume are what keep a slow sound server from freezing the bar.
    connect(FSoundLevel, &QSlider::valueChanged, this, [](int value) { SetSystemVolume(value); });
    connect(FBntPlay, &QToolButton::clicked, this, &TPlayerPanel::Play);
    connect(FBntPause, &QToolButton::clicked, this, &TPlayerPanel::Pause);
    connect(FBntStop, &QToolButton::clicked, this, &TPlayerPanel::StopMovie);
    connect(FBntPrevious, &QToolButton::clicked, this, &TPlayerPanel::PreviousFileRequested);
    connect(FBntNext, &QToolButton::clicked, this, &TPlayerPanel::NextFileRequested);
    // The full-screen buttons go through a short timer, so that the click ends first.
    connect(FBntFullScreen2, &QToolButton::clicked, this, [this] { emit FullScreenRequested(100); });
    connect(FBntFullScreen3, &QToolButton::clicked, this, [this] { emit FullScreenRequested(100); });
    // The sound switch is a static call and not tied to one control, so it needs no check for
    // FControl and works before a movie is opened.
    connect(FChkAudio, &QCheckBox::toggled, this, [this](bool on) {
        TFlashPlayerControl::SetSoundEnabled(on);
        FSpeakerOn->setVisible(on);
        FSpeakerOff->setVisible(!on);
    });
    // Checked shows the movie unscaled; unchecked scales it to fit with its proportions kept.
    // Without a control only the box changes.
    connect(FCheckOriginalSize, &QCheckBox::toggled, this, [this](bool on) {
        if (FControl)
            FControl->SetScaleMode(on ? TFlashPlayerControl::ScaleNoScale : TFlashPlayerControl::ScaleShowAll);
    });
}
