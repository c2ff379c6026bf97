#pragma once
// The program's one main window: owns the settings object, the menus, the status bar and the skin,
// receives hand-overs from a second instance and, once first shown, creates the main frame.

#include "app/commandline.h"
#include "settings/exprogram.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class TMainFrame;
class TProgramSettings;
class TMainMenus;
class TMainStatusBar;

class TMainWin : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments without the program name.
    explicit TMainWin(const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainWin() override;

    // --- State the other parts read ---------------------------------------------------------
    TProgramSettings& Settings();
    TExProgramList& Favorites();
    TExProgramList& ExPrograms();
    QString ProgramFolder() const;  // folder of the executable, with a trailing '/'
    QString SettingsFolder() const; // where LKSettings.db and the other per-user files live
    TMainFrame* Frame() const;      // nullptr until the start-up sequence created it
    bool Ready() const;             // true from the start-up sequence until closing begins
    bool StartedWithFile() const;
    QString FileArgument() const; // the command-line argument that names the file or folder
    TCommandLineRect CommandLineRect() const;
    bool KeepBrowser() const;
    void SetKeepBrowser(bool keep);

    // --- Status bar ---------------------------------------------------------------------------
    void SetFilePanelText(const QString& text);
    QString FilePanelText() const;
    void SetLinkPanelText(const QString& text);

    // --- Loading gauge (centred in the main panel during start-up) ------------------------------
    void ShowGauge(int position);
    void SetGaugeProgress(int position);
    void HideGauge();

    // --- Cursor, activation and placement helpers -------------------------------------------------
    void ShowBusyCursor();
    void ShowNormalCursor();
    void ActivateMainWindow();
    // Centres `form` on the monitor that shows the main window.
    void CenterOnMainMonitor(QWidget* form) const;
    // Gives `form` the client size w x h.
    static void SetClientSize(QWidget* form, int width, int height);
    // -1 with fewer than two monitors, else the first monitor not showing the main window.
    int SecondMonitorIndex() const;

    // --- Menus --------------------------------------------------------------------------------
    // Menu actions by object name: "actPlay", "actPause", "actStop", "actPreviousFile",
    // "actNextFile", "actExit", "actAddRemovePrograms", "actFullScreen", "actWindowedView",
    // "actOpenWindowsExplorer", "actSmallIconView", "actReportView", "actThumbnailView",
    // "actAddToFavorites", "actOrganizeFavorites", "actThumbnailDatabaseManager", "actSettings",
    // "actHelp", "actDocumentation", "actDonate", "actHomePage", "actAbout", "actSkin1".."actSkin9",
    // "actThumbnailSize0".."actThumbnailSize4".
    // Items whose feature is not wired yet are disabled; the owner enables them when it connects.
    QAction* MenuAction(const QString& objectName) const;
    QMenu* FavoritesMenu() const;        // "Favorites": fixed head, then one item per favorite
    QMenu* ExternalProgramsMenu() const; // "Edit" > "Open with External Program"
    QMenu* BrowserStyleMenu() const;     // "View" > "Browser Style"

    // --- Skins --------------------------------------------------------------------------------
    // Applies skin `number` ("1".."9"); falls back to the built-in "Windows Classic" (5).
    void ApplySkin(const QString& number);
    int CurrentSkin() const;

    // Esc in the main window: closes, asking first when the settings say so.
    void ExitOnEscape();

    // Brings the menu items' enabled, checked and caption states in line with the frame.
    void RefreshMenuState();

    // --- Opening a movie from outside (app/openfromoutside.cpp) --------------------------------
    // The command line's movie at the end of the start-up sequence, in the view `LaunchMode` asks.
    void OpenStartFile(const QString& path);
    // A second instance's path: a movie is listed, focused, played and shown in the view
    // `LaunchMode` asks; a folder is listed; anything else is ignored.
    void OpenFromAnotherInstance(const QString& text);
    // The window stays hidden: started with a movie that opens in full screen.
    bool StartsHidden() const { return FStartsHidden; }

signals:
    // The window closed (the program ends once it has).
    void Closed();

public slots:
    // Second-instance messages.
    void HandleActivateMessage();
    // Returns the answer sent back to the other instance (always 1).
    int HandlePathMessage(const QByteArray& text);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunStartupSequence();
    // The Edit menu's external programs, their keys and the settings page they open
    // (app/fileopswiring.cpp).
    void ConnectFileOperations();
    // The File menu's transport items and the View menu (app/menuwiring.cpp).
    void ConnectPlayerAndViewMenus();
    // The Favorites menu: adding, organising, one item per favorite (app/menuwiring.cpp).
    void ConnectFavorites();
    // Leaving full screen returns to the main window, or ends the program when it was never shown.
    void FullScreenLeft(bool byEscape);
    bool FileOperationKey(QKeyEvent* key);
    // Keys of the full-screen and second-monitor windows (they have no menu); true when handled.
    bool PlayerWindowKey(QKeyEvent* key, bool fullScreen);
    // Keys addressed to the player control (app/playerkeys.cpp); true when handled.
    bool PlayerKeyCommand(QKeyEvent* key);
    void OpenStartFolderOrFile();
    void CentreGauge();
    void ApplyMenuPanelBorder();
    void WireMenuActions();
    void RestorePlacement();
    void SavePlacement();
    void ReadCommandLine(const QStringList& arguments);
    QString ChooseStartFolder() const;

    QStringList FArguments;
    QString FProgramFolder;
    QString FSettingsFolder;
    TProgramSettings* FSettings = nullptr; // owned
    TMainFrame* FFrame = nullptr;
    TMainMenus* FMenus = nullptr;
    TMainStatusBar* FStatusBar = nullptr;
    QWidget* FMainPanel = nullptr;
    QProgressBar* FGauge = nullptr;
    QTimer* FLoadingTimer = nullptr;
    bool FLoadingDone = false;
    bool FReady = false;
    bool FStartedWithFile = false;
    bool FStartsHidden = false;
    bool FKeepBrowser = true;
    bool FClosed = false;
    bool FDatabaseExisted = true;
    TExProgramList FFavorites;
    TExProgramList FExPrograms;
    class QFrame* FMenuPanel = nullptr;
    QString FFileArgument;
    TCommandLineRect FCommandLineRect;
    int FSkinNo = 5;
};
