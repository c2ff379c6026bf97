#pragma once
// The full-screen window: a frameless, stay-on-top window covering one screen, with the movie
// filling it, the browser strip sliding in when the pointer reaches the top edge (the transport
// bar then sits right under it) and the transport bar alone when it reaches the bottom edge. The
// pointer and the bar hide when the mouse rests, unless the strip is open. It borrows the player's stage and transport bar
// (the frame lends and takes them back); it never makes a player of its own.
// Esc (when the settings allow it), Enter and a double click on the movie ask to leave; so does
// closing the window from outside. A screen that goes away takes the window to one that exists.
// Thread: UI thread only.

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

class TBrowserStrip;
class TProgramSettings;

class TFullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFullScreenWindow(TProgramSettings& settings, QWidget* owner);
    ~TFullScreenWindow() override;

    // Covers `screen` and shows `stage` filling the window with `bar` hidden below it.
    void Enter(QScreen* screen, QWidget* stage, QWidget* bar);
    // Hides the window and lets go of the stage and the bar (they are the caller's again).
    void Leave();
    bool Active() const { return FActive; }
    bool BarShown() const;
    bool CursorHidden() const { return FCursorHidden; }
    QScreen* CoveredScreen() const { return FScreen; }

    // The strip the top edge reveals; the window places it and never deletes it.
    void SetStrip(TBrowserStrip* strip);
    bool StripShown() const;
    // Opens (the strip at the top, the bar under it, the focus in the strip's list) or closes it.
    void ShowStrip(bool shown);
    // Opens it and puts the pointer inside it, so that the next movement does not close it again
    // (after a button of the strip ran a dialog).
    void ShowStripUnderPointer();
    // The panel under the strip's left end that holds the folder tree while it is open
    // ("FolderTreePanel"); the frame lends it the tree when it opens.
    QWidget* TreePanel() const { return FTreePanel; }
    void ShowTreePanel(bool shown);
    bool TreePanelShown() const;

    // A program that placed this one on its own screen area (the command line's rectangle) gets
    // the strip and the bar out of the way whenever the pointer has left the window.
    void SetHideEdgesWhenPointerOutside(bool on) { FHideEdgesOutside = on; }

    // Ticks of the idle timer; two quiet ticks hide the pointer and the bar.
    static constexpr int kIdleTickMs = 1000;

signals:
    // `byEscape`: Esc asked (the program may end when the main window is hidden).
    void LeaveRequested(bool byEscape);
    // The strip closed: the keys go back to the movie.
    void StripClosed();
    // The tree panel is about to show: whoever owns the folder tree puts it in.
    void TreePanelOpening();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PointerMoved(const QPoint& inWindow, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void IdleTick();
    void ShowBar(bool shown);
    void ShowCursor();
    void HideCursor();
    void PlaceOn(QScreen* screen);
    void HideEdgesIfPointerOutside();
    void ScreenRemoved(QScreen* screen);
    bool Mine(QObject* watched) const;

    TProgramSettings& FSettings;
    QPointer<QWidget> FStage;
    QPointer<QWidget> FBar;
    QPointer<TBrowserStrip> FStrip;
    QWidget* FTreePanel = nullptr;
    QPointer<QScreen> FScreen;
    QTimer FIdleTimer;
    int FIdleTicks = 0;
    int FMovesSinceHidden = 0;
    bool FCursorHidden = false;
    bool FActive = false;
    bool FHideEdgesOutside = false;
};
