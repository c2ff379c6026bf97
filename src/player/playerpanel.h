#pragma once
// The player panel: the preview area with the Flash control that plays the chosen movie, its
// status line, the transport bar (play, pause, stop, previous/next, seek, sound, volume,
// original size) and the player's popup menu.
//
// Owns: the player control (a fresh one per movie), the transport bar's and the preview's widgets,
// the position timer, the facts of the movie shown, the captions ("now playing" and the window
// title) and the status line.
// Reads: the settings it is given (sound, original size, repeat mode).
// Tells upward by signals: captions changed, previous/next file wanted, the file manager wanted.
// The frame wires the view toggle and the full-screen buttons that sit on its bars.
// Thread: UI thread only.

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class QWidget;
class TFlashPlayerControl;
class TProgramSettings;

class TPlayerPanel : public QObject {
    Q_OBJECT
public:
    // `parent` holds the widgets until the frame's layout places them.
    TPlayerPanel(TProgramSettings& settings, QWidget* parent);
    ~TPlayerPanel() override;

    // ---- Widgets the frame's layout places or wires ----
    QWidget* TransportBar() const;            // "ImageControlPanel"
    QWidget* PreviewPanel() const;            // "ImageMainPanel": the player over its status line
    QToolButton* ViewToggleButton() const;    // "ViewToggleButton", on the transport bar
    QMenu* PopupMenu() const;                 // "FilePopupMenu"
    QWidget* Stage() const { return FStage; } // "PlayerStage": the movie area inside the preview

    // ---- Full screen ----
    // The stage and the transport bar are lent to the full-screen window; on return the stage
    // goes back into the preview. The view toggle and the full-screen button hide meanwhile and
    // the popup menu's first and last entries read "Close".
    void SetFullScreenMode(bool on);
    void TakeStageBack();
    // The picture (the panel the player control sits in) is lent to the second-monitor window;
    // the preview reads "Player on secondary monitor" meanwhile.
    QWidget* LendPicture();
    void TakePictureBack();

    // ---- State the frame hands down ----
    void SetReady(bool ready);
    void SetInitialised(bool initialised);
    // Sound, volume and original size from the settings; the desktop's volume is shown.
    void ReadSettings();
    void SaveSettings();
    // Where the shown movie stands in the list, for the captions' "[ n / m ]".
    void SetListPosition(int index, int folderCount, int fileCount);

    // ---- The movie ----
    // A size <= 0 or a date <= 0 (days since 1899-12-30) are read from the file. A file that is
    // locked (a program still writes it) or cannot be read yet is looked at again once a second,
    // up to eight times, and opened then: the UI thread never waits for it.
    void OpenMovie(const QString& path, qint64 size, double date, bool force);
    // The movie waiting for its file to be unlocked, empty when none.
    QString WaitingFile() const { return FWaiting ? FWaiting->path : QString(); }
    void ClearCurrentMovie();
    // The file of the movie shown was renamed: it keeps playing and the captions show the new name.
    void MovieRenamed(const QString& oldPath, const QString& newPath);
    // Opens the movie again when its file changed on disk; true when it did.
    bool ReloadIfChanged();
    // Drops the control (the frame closes).
    void DestroyControl();
    void StartTimers();
    void StopTimers();

    // ---- Transport ----
    void Play();
    void Pause();
    void StopMovie();
    void UpdatePosition();
    void SeekToFrame(int value, bool play);
    // What the transport buttons allow now; their menu twins follow them.
    bool PlayEnabled() const;
    bool PauseEnabled() const;
    bool StopEnabled() const;

    // ---- Stepping, speed, looping and saving a frame (player/playbackextras.cpp) ----
    // All of them need a loaded movie; speed and looping hold for the movie shown and start at
    // 1x and looping with every movie.
    bool HasMovie() const;
    void StepFrame(int delta); // pauses, then moves by `delta` frames
    double Speed() const;
    void SetSpeed(double speed);
    bool Looping() const;
    void SetLooping(bool looping);
    // The speeds offered in the menus, and how a menu names one ("0.25x").
    static QList<double> SpeedChoices();
    static QString SpeedText(double speed);
    // Writes the current frame as a PNG, at the movie's stage size or at the size it is shown;
    // false with `error` set when there is no frame or the file cannot be written.
    bool SaveFrame(const QString& path, bool stageSize, QString* error = nullptr);
    // Asks where to save (a file dialog), then saves; a failure is shown in a message.
    void SaveFrameAs(bool stageSize);
    QMenu* SpeedMenu() const { return FSpeedMenu; }              // "SpeedMenu"
    QMenu* TransportPopupMenu() const { return FTransportMenu; } // "TransportPopupMenu"

    // ---- Captions and status ----
    void UpdateCaptions();
    void UpdatePlayerStatus();
    QString CurrentFile() const { return FCurrentFile; }
    QString ShownFile() const { return FShownFile; }
    QString PlayerStatusText() const { return FPlayerStatus; }
    QString NowPlayingText() const { return FNowPlaying; }
    QString WindowCaption() const { return FCaption; }
    TFlashPlayerControl* PlayerControl() const { return FControl; }

signals:
    void NowPlayingTextChanged(const QString& text);
    void WindowCaptionChanged(const QString& caption);
    void PreviousFileRequested();
    void NextFileRequested();
    void OpenFolderInFileManagerRequested();
    // The mouse left a slider of the transport bar: the keyboard focus goes back to the list.
    void FocusBackToList();
    // Enter or leave full screen, after `delayMs` (0: at once).
    void FullScreenRequested(int delayMs);
    // Play, Pause or Stop became enabled or disabled.
    void TransportStateChanged();
    // The user asked for the facts of the movie shown.
    void MovieFactsRequested();

private:
    class TInputFilter;
    friend class TInputFilter;

    void BuildTransportBar(QWidget* parent);
    void BuildPreview(QWidget* parent);
    void BuildPopupMenu(QWidget* parent);
    void LayoutTransportBar();
    void ConnectWidgets();
    void CreatePlayerControl();
    void OpenMovieNow(const QString& path, qint64 size, double date);
    void RetryWaitingMovie();
    void UpdatePopupMenu();
    void BuildPlaybackMenus(QWidget* parent);
    void AddPlaybackItems(QMenu* menu);
    void UpdatePlaybackMenus();
    QString PlaybackStatusText() const;
    void SeekSliderChange(int value);
    void ResetFacts();
    bool Ready() const { return FReady && FInitialised; }

    TProgramSettings& FSettings;

    // ---- Transport bar ----
    QWidget* FControlPanel = nullptr;
    QToolButton* FBntPlay = nullptr;
    QToolButton* FBntPause = nullptr;
    QToolButton* FBntStop = nullptr;
    QToolButton* FBntPrevious = nullptr;
    QToolButton* FBntNext = nullptr;
    QSlider* FPosSlider = nullptr;
    QLabel* FPosLabel = nullptr;
    QLabel* FSpeakerOn = nullptr;
    QLabel* FSpeakerOff = nullptr;
    QCheckBox* FChkAudio = nullptr;
    QSlider* FSoundLevel = nullptr;
    QCheckBox* FCheckOriginalSize = nullptr;
    QToolButton* FBntTree = nullptr;
    QToolButton* FBntFullScreen2 = nullptr;
    QToolButton* FBntFullScreen3 = nullptr; // under the preview
    bool FFullScreenMode = false;

    // ---- Preview ----
    QWidget* FImageMainPanel = nullptr;
    QWidget* FStage = nullptr;
    QLabel* FSecondMonitorCaption = nullptr;
    QWidget* FImagePanel = nullptr;
    QLabel* FImageStatusText = nullptr;
    TFlashPlayerControl* FControl = nullptr;

    // ---- Popup menu ----
    QMenu* FPopupMenu = nullptr;
    QAction* FMenuPlay = nullptr;
    QAction* FMenuPause = nullptr;
    QAction* FMenuStop = nullptr;
    QAction* FMenuPrevious = nullptr;
    QAction* FMenuNext = nullptr;
    QAction* FMenuFileManager = nullptr;
    QAction* FMenuFullScreenFirst = nullptr;
    QAction* FMenuFullScreenLast = nullptr;
    QMenu* FSpeedMenu = nullptr;
    QMenu* FTransportMenu = nullptr;
    QList<QAction*> FPlaybackActions; // enabled only with a movie
    QAction* FMenuLoop = nullptr;
    QAction* FTransportLoop = nullptr;

    QTimer FPositionTimer;

    // A movie whose file was locked when asked for.
    struct TWaitingMovie {
        QString path;
        qint64 size = 0;
        double date = 0;
        int looks = 0;
    };
    std::optional<TWaitingMovie> FWaiting;
    QTimer FLockTimer;

    // ---- The movie shown ----
    QString FCurrentFile;
    QString FShownFile;
    qint64 FCurrentFileSize = 0;
    double FCurrentFileDate = 0;
    QString FCurrentDateText;
    int FPictureWidth = 0;
    int FPictureHeight = 0;
    int FTypeIndex = 0;
    bool FLoading = false;
    bool FSeeking = false; // mouse down on the seek slider until mouse up
    QString FPlayerStatus;
    QString FNowPlaying;
    QString FCaption;
    int FListIndex = -1;
    int FFolderCount = 0;
    int FFileCount = 0;

    bool FReady = false;
    bool FInitialised = false;
};
