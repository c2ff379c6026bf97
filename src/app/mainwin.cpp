/*
 * Carries the main window from construction through start-up to closing. The constructor loads the
 * settings, builds menu, panel and status bar, then applies skin, placement and command line. A
 * zero timer, started by the first showing or by the constructor itself for a movie in full
 * screen, runs RunStartupSequence, which creates the frame and connects the commands to it. FReady
 * is raised there and lowered by closeEvent; messages from a second instance and most key handling
 * are ignored outside that span. Keys arrive through an event filter on the whole application, not
 * through keyPressEvent.
 */
#include "app/mainwin.h"

#include "app/settingsandhelp.h"
#include "fileops/resourcefiles.h"

#include "app/mainmenus.h"
#include "app/mainstatusbar.h"
#include "app/placement.h"
#include "app/skins.h"
#include "dialogs/messagewithnomorebox.h"
#include "fileops/guarded.h"
#include "fileops/pathhelpers.h"
#include "fileops/windowhelpers.h"
#include "frame/browserstrip.h"
#include "frame/fullscreenwindow.h"
#include "frame/mainframe.h"
#include "player/flashplayercontrol.h"
#include "settings/programsettings.h"
#include "settings/settingsfolder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char kCaption[] = "Lumenkite Flash Player 2.2";
// Start-up compares this with the stored version; a difference sets the run count back to 0, which
// brings the tips up again.
const char kProductVersion[] = "2.2";
const char kMakerAddress[] = "Lumenkite Manual";

// The rectangle around all screens together, so its left or top can be negative when a screen
// stands left of or above the primary one. Without a screen a fixed size stands in.
QRect desktopGeometry()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualGeometry() : QRect(0, 0, 1024, 768);
}

// True while the file list or the folder tree edits an item's name: the editor is a child of a view.
bool isEditingItemName()
{
    // Climbs from the focused widget to the nearest item view. With the focus on the list itself
    // the view is found at the first step and the answer is false; with the focus in an editor
    // inside the list it is found further up and the answer is true.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(w))
            return w != QApplication::focusWidget();
    }
    return false;
}

bool isExistingFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

// Settings and timer are created before the guarded block because showEvent and the destructor use
// them without a further check. Inside the block the order matters: the settings must be loaded
// before skin and placement read them, and the menus must exist before the skin marks its item.
TMainWin::TMainWin(const QStringList& arguments, QWidget* parent) : QMainWindow(parent), FArguments(arguments)
{
    setObjectName(QStringLiteral("LumenkiteFlashViewerMainForm"));
    // Installed on the application, so that keys for the full-screen and second-monitor windows
    // are seen as well as those for this window.
    qApp->installEventFilter(this);

    FSettings = new TProgramSettings;
    FLoadingTimer = new QTimer(this);
    FLoadingTimer->setSingleShot(true);
    connect(FLoadingTimer, &QTimer::timeout, this, [this] { Guarded([this] { RunStartupSequence(); }); });

    Guarded([&] {
        // The leading :: selects the free functions. Without it the names would mean this class's
        // own getters, which return the fields still being filled here.
        FProgramFolder = ::ProgramFolder();
        FSettingsFolder = ::SettingsFolder();
        FSettings->LoadFrom(FSettingsFolder, FProgramFolder, FFavorites, FExPrograms);

        // Menu panel on top, main panel in the middle, status bar at the bottom.
        FMenuPanel = new QFrame(this);
        FMenuPanel->setObjectName(QStringLiteral("MenuPanel"));
        FMenuPanel->setFixedHeight(22);
        auto* menuLayout = new QHBoxLayout(FMenuPanel);
        menuLayout->setContentsMargins(0, 0, 0, 0);
        auto* menuBar = new QMenuBar(FMenuPanel);
        // Keeps the bar inside the panel on platforms that would otherwise move it to a
        // system-wide menu bar.
        menuBar->setNativeMenuBar(false);
        menuBar->installEventFilter(this);
        menuLayout->addWidget(menuBar);
        setMenuWidget(FMenuPanel);
        FMenus = new TMainMenus(menuBar, this);
        // Has to follow the building of the menus, since it goes through the actions they have
        // added to this window.
        WireMenuActions();

        FMainPanel = new QWidget(this);
        FMainPanel->setObjectName(QStringLiteral("MainPanel"));
        auto* mainLayout = new QVBoxLayout(FMainPanel);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        setCentralWidget(FMainPanel);

        // The gauge is a child of the panel but not part of its layout, so it floats above the
        // content and CentreGauge has to place it.
        FGauge = new QProgressBar(FMainPanel);
        FGauge->setObjectName(QStringLiteral("LoadingGauge"));
        FGauge->setRange(0, 100);
        FGauge->setFixedSize(400, 25);
        // The format has no percent placeholder, so the text stays the same while the bar fills.
        FGauge->setFormat(tr("Loading, please wait..."));
        FGauge->setTextVisible(true);
        FGauge->hide();

        FStatusBar = new TMainStatusBar(this);
        FStatusBar->SetLinkPanelText(QLatin1String(kMakerAddress));
        // The link opens the program's own manual.
        connect(FStatusBar, &TMainStatusBar::LinkPanelClicked, this, [this] {
            // The manual's action starts out disabled, so the link does nothing until some owner
            // has connected and enabled it.
            if (QAction* manual = MenuAction(QStringLiteral("actDocumentation")); manual && manual->isEnabled())
                manual->trigger();
        });
        setStatusBar(FStatusBar);

        // Comes after the menus are built, so that the item of the skin in use gets its check
        // mark.
        ApplySkin(QString::number(FSettings->SkinNo));
        // Valid browser types are 0 to 2; a stored 7 or -1 becomes 2.
        if (FSettings->BrowserType < 0 || FSettings->BrowserType > 2)
            FSettings->BrowserType = 2;
        RestorePlacement();
        ReadCommandLine(arguments);
        // A movie that opens in full screen: the main window is not shown, the start-up runs now.
        if (FStartedWithFile && FSettings->LaunchMode == 1
            && FFileArgument.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive)) {
            // With the window kept hidden there is no showEvent to start the sequence, so the
            // timer is started here. If the window is shown all the same, showEvent finds the
            // timer active or FLoadingDone set and does not start it twice.
            FStartsHidden = true;
            FLoadingTimer->start(0);
        }
    });
    setWindowTitle(QLatin1String(kCaption));
}

TMainWin::~TMainWin()
{
    // Taken off first, so that events sent while the child widgets are destroyed no longer pass
    // through the application-wide filter.
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    delete FSettings;
}

TProgramSettings& TMainWin::Settings() { return *FSettings; }
TExProgramList& TMainWin::Favorites() { return FFavorites; }
TExProgramList& TMainWin::ExPrograms() { return FExPrograms; }
QString TMainWin::ProgramFolder() const { return FProgramFolder; }
QString TMainWin::SettingsFolder() const { return FSettingsFolder; }
// Null until RunStartupSequence has created the frame, which is after the constructor has
// returned.
TMainFrame* TMainWin::Frame() const { return FFrame; }
bool TMainWin::Ready() const { return FReady; }
// True only when the argument named an existing file; a folder on the command line leaves it
// false.
bool TMainWin::StartedWithFile() const { return FStartedWithFile; }
// The absolute path when a file was found, otherwise the argument just as it was typed.
QString TMainWin::FileArgument() const { return FFileArgument; }
TCommandLineRect TMainWin::CommandLineRect() const { return FCommandLineRect; }
bool TMainWin::KeepBrowser() const { return FKeepBrowser; }
void TMainWin::SetKeepBrowser(bool keep) { FKeepBrowser = keep; }

// --- Status bar and gauge ----------------------------------------------------------------------

void TMainWin::SetFilePanelText(const QString& text) { FStatusBar->SetFilePanelText(text); }
QString TMainWin::FilePanelText() const { return FStatusBar->FilePanelText(); }
void TMainWin::SetLinkPanelText(const QString& text) { FStatusBar->SetLinkPanelText(text); }

// The gauge is 400 wide from a window width of 480 up. Below that it is 80 less than the window
// but never under 40: a window of 300 gives 220, one of 100 gives 40.
void TMainWin::CentreGauge()
{
    if (!FGauge || !FMainPanel)
        return;
    // A narrow window gets a narrower gauge.
    FGauge->setFixedWidth(width() < 480 ? std::max(40, width() - 80) : 400);
    FGauge->move((FMainPanel->width() - FGauge->width()) / 2, (FMainPanel->height() - FGauge->height()) / 2);
}

// Start-up work keeps the event loop busy, so the gauge is painted at once with repaint; an
// ordinary update would wait until the work was over. Positions outside 0 to 100 are clamped.
void TMainWin::ShowGauge(int position)
{
    CentreGauge();
    FGauge->setValue(std::clamp(position, 0, 100));
    FGauge->show();
    FGauge->raise();
    FGauge->repaint();
}

void TMainWin::SetGaugeProgress(int position)
{
    FGauge->setValue(std::clamp(position, 0, 100));
    FGauge->repaint();
}

void TMainWin::HideGauge() { FGauge->hide(); }

// --- Cursor, activation, placement helpers -------------------------------------------------------

void TMainWin::ShowBusyCursor()
{
    // With this setting on, the cursor over a full-screen movie is left as it is.
    if (FSettings->NoHourglassCursorInFullScreen && FFrame && FFrame->IsFullScreen())
        return;
    // One screen cursor, as with a plain assignment: busy calls do not stack.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TMainWin::ShowNormalCursor()
{
    // Removes every level of override cursor, including levels that other code may have stacked,
    // so one call is enough after any number of busy calls.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TMainWin::ActivateMainWindow()
{
    Guarded([this] {
        // Only the minimised flag is cleared, so a window that was maximised before comes back
        // maximised.
        if (isMinimized())
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        if (FFrame && FFrame->IsFullScreen()) {
            // In full screen that window is brought forward and the main window is not shown, as
            // it may be hidden on purpose after a start with a movie.
            ForceForeground(FFrame->FullScreenWindow());
            return;
        }
        if (isHidden())
            show();
        raise();
        activateWindow();
    });
}

void TMainWin::CenterOnMainMonitor(QWidget* form) const { CenterOnScreenOf(form, this); }

void TMainWin::SetClientSize(QWidget* form, int width, int height)
{
    if (form)
        form->resize(width, height);
}

// Gives the first screen that is not the one this window is on, so the answer changes when the
// window moves: with two screens and the window on screen 1 it is 0. With a single screen it is
// -1.
int TMainWin::SecondMonitorIndex() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        return -1;
    QScreen* mine = screen();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i] != mine)
            return i;
    }
    return -1;
}

// --- Menus -------------------------------------------------------------------------------------

QAction* TMainWin::MenuAction(const QString& objectName) const { return FMenus ? FMenus->Action(objectName) : nullptr; }

QMenu* TMainWin::FavoritesMenu() const { return FMenus ? FMenus->FavoritesMenu() : nullptr; }
QMenu* TMainWin::ExternalProgramsMenu() const { return FMenus ? FMenus->ExternalProgramsMenu() : nullptr; }
QMenu* TMainWin::BrowserStyleMenu() const { return FMenus ? FMenus->BrowserStyleMenu() : nullptr; }

void TMainWin::WireMenuActions()
{
    // Items the shell serves itself; the rest stay disabled until their owner connects them.
    const QStringList own = {QStringLiteral("actExit")};
    // Menu actions are direct children of this window, which is what makes this search find them.
    // It must run before the owners connect and enable their items, or it would switch those off
    // again.
    for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!action->objectName().startsWith(QLatin1String("actSkin")) && !own.contains(action->objectName()))
            action->setEnabled(false);
    }
    connect(MenuAction(QStringLiteral("actExit")), &QAction::triggered, this, &QWidget::close);
    connect(FMenus, &TMainMenus::SkinChosen, this,
            [this](int number) { Guarded([&] { ApplySkin(QString::number(number)); }); });
}

// --- Skins -------------------------------------------------------------------------------------

void TMainWin::ApplySkin(const QString& number)
{
    // The number arrives as text, from the settings or from a menu choice. Only 1 to 9 are looked
    // up as files; another number, or a file that yields no skin, leads to the built-in skin under
    // number 5.
    int skinNo = SkinNumberFromText(number);
    std::optional<TSkin> skin;
    if (skinNo >= 1 && skinNo <= 9)
        skin = LoadSkinFile(FindSkinFile(skinNo, FProgramFolder));
    if (!skin) {
        skin = BuiltInSkin();
        skinNo = 5;
    }
    // One style underneath every skin, so that palettes and style sheets look alike everywhere.
    static bool styleSet = false;
    // The flag is static, so the style is set once per process and later skin changes replace only
    // palette and style sheet.
    if (!styleSet) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        styleSet = true;
    }
    QApplication::setPalette(skin->palette);
    qApp->setStyleSheet(skin->styleSheet);
    // The number stored is that of the skin really in use. If 7 was asked for and could not be
    // loaded, 5 is recorded and the menu mark moves to 5. ApplyMenuPanelBorder reads FSkinNo, so
    // it has to be set first.
    FSkinNo = skinNo;
    FSettings->SkinNo = skinNo;
    ApplyMenuPanelBorder();
    if (FMenus)
        FMenus->CheckSkin(skinNo);
}

int TMainWin::CurrentSkin() const { return FSkinNo; }

void TMainWin::ApplyMenuPanelBorder()
{
    // Only skin 5 has the raised edge around the menu panel; the others are drawn without a frame.
    if (FMenuPanel)
        FMenuPanel->setFrameStyle(FSkinNo == 5 ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
}

// --- Command line and placement ----------------------------------------------------------------

void TMainWin::ReadCommandLine(const QStringList& arguments)
{
    // A single argument is the path. With two or more the first is read as the placement option
    // and the second as the path, and further ones are not looked at here.
    if (arguments.size() == 1) {
        FFileArgument = arguments[0];
    } else if (arguments.size() >= 2) {
        FCommandLineRect = ParseLkRect(arguments[0]);
        FFileArgument = arguments[1];
    }
    if (FFileArgument.isEmpty())
        return;
    const QString resolved = ResolveAgainstFolder(FFileArgument, QDir::currentPath());
    // A folder does not count as a start file. It leaves the argument unchanged, and
    // ChooseStartFolder examines the arguments again on its own.
    FStartedWithFile = QFileInfo(resolved).isFile();
    // Made absolute, so that a later change of the current folder cannot make it point elsewhere.
    if (FStartedWithFile)
        FFileArgument = QFileInfo(resolved).absoluteFilePath();
}

void TMainWin::RestorePlacement()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryRect = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
    const QRect available = primary ? primary->availableGeometry() : primaryRect;
    TSavedPlacement saved;
    saved.lastX = FSettings->lastX;
    saved.lastY = FSettings->lastY;
    saved.lastWidth = FSettings->lastWidth;
    saved.lastHeight = FSettings->lastHeight;
    saved.lastScreenWidth = FSettings->lastScreenWidth;
    saved.lastScreenHeight = FSettings->lastScreenHeight;
    saved.maximized = FSettings->Maximized;
    // The :: is needed because the member of the same name hides the free function that works out
    // the placement.
    const TPlacement placement = ::RestorePlacement(saved, desktopGeometry(), primaryRect, available);
    // The plain geometry is set before the maximised state, so that the window has a normal size
    // to go back to.
    setGeometry(placement.geometry);
    if (placement.maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainWin::SavePlacement()
{
    // The result goes only into FSettings. It reaches the settings folder through the SaveTo call
    // in closeEvent, which therefore has to come later.
    TSavedPlacement previous;
    previous.lastX = FSettings->lastX;
    previous.lastY = FSettings->lastY;
    previous.lastWidth = FSettings->lastWidth;
    previous.lastHeight = FSettings->lastHeight;
    const TSavedPlacement saved =
        ::SavePlacement(previous, desktopGeometry(), geometry(), normalGeometry(), isMaximized(), isMinimized());
    FSettings->lastX = saved.lastX;
    FSettings->lastY = saved.lastY;
    FSettings->lastWidth = saved.lastWidth;
    FSettings->lastHeight = saved.lastHeight;
    FSettings->lastScreenWidth = saved.lastScreenWidth;
    FSettings->lastScreenHeight = saved.lastScreenHeight;
    FSettings->Maximized = saved.maximized;
}

// --- Start-up sequence -------------------------------------------------------------------------

void TMainWin::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The sequence runs once, just after the window is first shown.
    if (!FLoadingDone && !FLoadingTimer->isActive())
        FLoadingTimer->start(0);
}

void TMainWin::RunStartupSequence()
{
    // The flag is set before the work begins, so a second call made while the sequence is still
    // running returns at once.
    if (FLoadingDone)
        return;
    FLoadingDone = true;
    // FReady goes up before the frame exists, which is why the event handlers test FFrame as well.
    FReady = true;
    // Draws the window now, since the steps that follow hold up normal painting.
    if (!FStartsHidden)
        repaint();

    ShowGauge(40);
    // Created without a parent and kept hidden while it is prepared; adding it to the panel's
    // layout later makes the panel its parent.
    FFrame = new TMainFrame(FSettings);
    FFrame->hide();
    connect(FFrame, &TMainFrame::NowPlayingTextChanged, this, &TMainWin::SetFilePanelText);
    Guarded([this] { ConnectFileOperations(); });
    Guarded([this] { ConnectPlayerAndViewMenus(); });
    Guarded([this] { ConnectFavorites(); });
    // Asked before Initialise, so that a database file appearing during that call could not pass
    // for an old one. Folder and name are joined without a separator, so FSettingsFolder has to
    // end in one.
    FDatabaseExisted = QFileInfo::exists(FSettingsFolder + QStringLiteral("VURovid.db"));
    Guarded([this] { FFrame->Initialise(); });

    // A missing database or another stored version is treated as a first start: with the run count
    // at 0 the tips are scheduled further down.
    if (!FDatabaseExisted || FSettings->ProductVersion != QLatin1String(kProductVersion)) {
        FSettings->RunCounts = 0;
        FSettings->ShowDonateDialog = true;
        FSettings->ProductVersion = QLatin1String(kProductVersion);
    }
    SetGaugeProgress(80);
    SetGaugeProgress(95);
    HideGauge();

    // Painting is held back while the frame is put in and shown, so the half-arranged panel is not
    // seen.
    FMainPanel->setUpdatesEnabled(false);
    FMainPanel->layout()->addWidget(FFrame);
    FFrame->show();
    FMainPanel->setUpdatesEnabled(true);
    Guarded([this] { FFrame->RestorePanelSizes(); });
    Guarded([this] { FFrame->SetMainWindowReady(true); });

    Guarded([this] { OpenStartFolderOrFile(); });
    // The player on the other screen, unless a movie from the command line asks for another view.
    if (FSettings->PreviewOn2ndScreen && (FSettings->LaunchMode == 0 || !FStartedWithFile))
        Guarded([this] {
            if (FFrame->IsBrowserView())
                FFrame->ShowOnSecondMonitor(true);
        });
    Guarded([this] {
        auto* extras = new TSettingsAndHelp(*this);
        // The first start (or the first of a new version) shows how to use mouse and keys.
        if (FSettings->RunCounts == 0 && !FindResourceFile(QStringLiteral("Tips.db"), FProgramFolder).isEmpty())
            QTimer::singleShot(0, extras, [extras] { Guarded([&] { extras->ShowTips(true); }); });
    });
    // Raised after the test for 0 above; done earlier, it would keep the tips from ever being
    // scheduled.
    FSettings->RunCounts += 1;

    // Puts the keyboard focus on the list so that its keys work at once. In full screen the focus
    // is left alone.
    if (!FFrame->IsFullScreen()) {
        if (QAbstractItemView* list = FFrame->ActiveListView())
            list->setFocus();
    }
}

// Tries the argument first as it stands, then joined to the current folder, and only then the
// start-up setting: "0" is the home folder, "1" the last folder visited, anything else a path.
// Each choice that does not name an existing folder ends at the home folder, so the result is not
// empty for lack of a valid setting.
QString TMainWin::ChooseStartFolder() const
{
    // With exactly two arguments the second is taken, otherwise the first; value(0) gives an empty
    // string when there are none.
    const QString argument = FArguments.size() == 2 ? FArguments[1] : FArguments.value(0);
    if (isExistingFolder(argument))
        return QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
    if (!argument.isEmpty()) {
        const QString joined = WithTrailingSeparator(QDir::currentPath()) + argument;
        if (isExistingFolder(joined))
            return QDir::cleanPath(QFileInfo(joined).absoluteFilePath());
    }
    const QString home = QDir::homePath();
    const QString choice = FSettings->StartUpFolder;
    if (choice == QLatin1String("0"))
        return home;
    if (choice == QLatin1String("1")) {
        // The last folder visited is the first line of the location history.
        QFile history(FSettingsFolder + QStringLiteral("HisFolderList.db"));
        if (history.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // The read is limited to 64 KB, so a damaged file without line breaks is not loaded
            // whole. Trimming removes the line end, which would otherwise make the folder test
            // fail.
            const QString first = QString::fromUtf8(history.readLine(64 * 1024)).trimmed();
            if (isExistingFolder(first))
                return first;
        }
        return home;
    }
    const QString folder = choice.trimmed();
    return isExistingFolder(folder) ? folder : home;
}

void TMainWin::OpenStartFolderOrFile()
{
    if (FStartedWithFile) {
        OpenStartFile(FFileArgument);
        return;
    }
    FFrame->ShowRetrievingNotice(true);
    // A remembered root that is gone, such as one on a removed drive, is forgotten before the
    // folder is opened.
    if (!FSettings->LastFolderRoot.isEmpty() && !isExistingFolder(FSettings->LastFolderRoot))
        FSettings->LastFolderRoot.clear();
    const QString folder = ChooseStartFolder();
    FFrame->OpenStartFolder(folder);
}

// --- Messages from a second instance -----------------------------------------------------------

void TMainWin::HandleActivateMessage()
{
    // Before start-up and once closing has begun, the message is dropped, not kept for later.
    if (FReady)
        ActivateMainWindow();
}

int TMainWin::HandlePathMessage(const QByteArray& bytes)
{
    // The return value is 1 in either case, so the sender cannot tell from it whether the path was
    // opened.
    if (!FReady)
        return 1;
    Guarded([&] {
        // The text ends at the first zero byte if there is one, so a terminator or bytes behind it
        // do not become part of the path.
        const qsizetype zero = bytes.indexOf('\0');
        const QString text = QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
        // The path after the option marker.
        const qsizetype marker = text.indexOf(QLatin1String(kParamMarker));
        // From "-LK=0,0,640,480", the marker and "/m/a.swf" only "/m/a.swf" is passed on; the
        // rectangle is not applied to a window already running. Text without a marker is taken
        // whole as the path.
        OpenFromAnotherInstance(marker >= 0 ? text.mid(marker + qsizetype(qstrlen(kParamMarker))) : text);
    });
    return 1;
}

// --- Keys, menu-bar refresh, closing -------------------------------------------------------------

void TMainWin::ExitOnEscape()
{
    // The question comes last, so it is asked only when nothing else prevents closing. A refusal
    // leaves the window open.
    Guarded([this] {
        if (!FSettings->EscToClose || !FFrame)
            return;
        if (isEditingItemName())
            return;
        if (FSettings->ConfirmOnESCExit && !ConfirmExit(this, *FSettings))
            return;
        close();
    });
}

// Looks at an event in stages: the menu bar, the player control, this window's widgets, then the
// two player windows. Returning true stops the event there, so the order decides who wins a key
// that several stages know. Objects that are not widgets receive key events too, hence the
// isWidgetType test before each cast to QWidget.
bool TMainWin::eventFilter(QObject* watched, QEvent* event)
{
    // Menu-bar refresh when the mouse enters it.
    if (event->type() == QEvent::Enter && FMenuPanel && watched->parent() == FMenuPanel) {
        // Refreshing on entry brings the items up to date before a menu can be opened with the
        // mouse. The event itself is passed on.
        if (FReady && FFrame)
            Guarded([this] { RefreshMenuState(); });
        return false;
    }
    // Keys addressed to the player control, in any window, go to the player's commands first.
    if (event->type() == QEvent::KeyPress && qobject_cast<TFlashPlayerControl*>(watched)) {
        bool handled = false;
        Guarded([&] { handled = PlayerKeyCommand(static_cast<QKeyEvent*>(event)); });
        // A key the player does not use falls through to the stages below, so Esc and Alt+X still
        // work with the focus on a player in this window.
        if (handled)
            return true;
    }
    // Key preview: keys for any widget of this window come here first.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!FReady || !FFrame)
            return false;
        // The keypad flag is removed, so that a key on the numeric pad compares equal to its twin
        // on the main keyboard.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            // Let an open editor take its own Esc.
            if (isEditingItemName())
                return false;
            // Esc is used up here even if the settings or the question keep the window open, so
            // the focused widget does not get it.
            ExitOnEscape();
            return true;
        }
        if (mods == Qt::AltModifier && key->key() == Qt::Key_X) {
            close();
            return true;
        }
        if (FileOperationKey(key))
            return true;
    }
    // The full-screen and second-monitor windows have no menu: their own few keys come here.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && FReady && FFrame) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        const bool fullScreen = window == FFrame->FullScreenWindow();
        // Either window may not exist; the comparison with null then fails and the key goes on as
        // usual.
        if (window != this && (fullScreen || window == FFrame->SecondMonitorWindow())) {
            bool handled = false;
            Guarded([&] { handled = PlayerWindowKey(static_cast<QKeyEvent*>(event), fullScreen); });
            if (handled)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// F1 shows the tips (full screen), Alt+X ends the program, Alt+1 to Alt+9 and E run the external
// programs (full screen) as they do in the main window.
bool TMainWin::PlayerWindowKey(QKeyEvent* key, bool fullScreen)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier && key->key() == Qt::Key_X) {
        close();
        return true;
    }
    // From here on the keys belong to full screen; the second-monitor window has only Alt+X.
    if (!fullScreen)
        return false;
    if (mods == Qt::NoModifier && key->key() == Qt::Key_F1) {
        if (QAction* help = MenuAction(QStringLiteral("actHelp")); help && help->isEnabled())
            help->trigger();
        // F1 is used up even while the help action is disabled.
        return true;
    }
    // The strip's list has the main list's F12 (settings) and W (the listed folder in the file
    // manager); the full-screen window has no menu to carry them.
    const TBrowserStrip* strip = FFrame->BrowserStrip();
    if (mods == Qt::NoModifier && (key->key() == Qt::Key_F12 || key->key() == Qt::Key_W) && strip
        && FFrame->FullScreenWindow()->focusWidget() == strip->List()) {
        FlushKeyboardInput();
        const QString name =
            key->key() == Qt::Key_F12 ? QStringLiteral("actSettings") : QStringLiteral("actOpenWindowsExplorer");
        // W still works while its menu action is disabled, by asking the frame directly. F12 has
        // no such substitute and then does nothing, though the key is used up as well.
        if (QAction* action = MenuAction(name); action && action->isEnabled())
            action->trigger();
        else if (key->key() == Qt::Key_W)
            FFrame->OpenFolderInFileManager();
        return true;
    }
    return FileOperationKey(key);
}

void TMainWin::keyPressEvent(QKeyEvent* event) { QMainWindow::keyPressEvent(event); }

void TMainWin::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }

void TMainWin::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A hidden gauge needs no move, as ShowGauge centres it before showing it.
    if (FGauge && FGauge->isVisible())
        CentreGauge();
}

void TMainWin::closeEvent(QCloseEvent* event)
{
    // FReady is lowered before anything is stopped, so that keys and messages arriving meanwhile
    // are ignored. Background work is stopped before the state is saved.
    if (FReady) {
        FReady = false;
        Guarded([this] {
            if (FFrame) {
                FFrame->SetMainWindowReady(false);
                FFrame->StopBackgroundWork();
            }
        });
    }
    // Saving happens once, even if the window receives further close events. Without a frame, when
    // the window closes before start-up has run, the placement loaded earlier is kept and the
    // settings are still written.
    if (!FClosed) {
        FClosed = true;
        if (FFrame) {
            Guarded([this] { SavePlacement(); });
            Guarded([this] { FFrame->SaveFrameState(); });
        }
        Guarded([this] { FSettings->SaveTo(FSettingsFolder); });
    }
    // The close is not refused at this point; a confirmation has to come before close is called,
    // as ExitOnEscape does. Closed is emitted for every close event, not only the first.
    event->accept();
    emit Closed();
}
