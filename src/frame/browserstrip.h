#pragma once
// The browser strip of the full-screen window ("ShellPanel"): a row of folder and file buttons
// with the location box, a list of the listed folder's items in thumbnails, and a status line.
// The list is a second view over the main list's model and selection, so both always hold the
// same items in the same order, with the same pictures, and what is selected here is selected in
// the main list too. Every button runs the frame's own operation (the main tool bar's and
// location bar's), so nothing here decides anything about folders or files.
//
// The full-screen window shows and hides the strip; the strip only says how high it wants to be
// and gets its list ready (cell layout, focused item in view) before it shows.
// Thread: UI thread only.

#include <QWidget>

class QComboBox;
class QKeyEvent;
class QLabel;
class QListView;
class QToolButton;
class TMainFrame;
class TThumbnailDelegate;

class TBrowserStrip : public QWidget {
    Q_OBJECT
public:
    TBrowserStrip(TMainFrame& frame, QWidget* parent);

    QListView* List() const { return FList; }
    // The strip's height for the thumbnail size in force: the list shows one row of cells.
    int StripHeight() const;
    // Before showing: the list's cells follow the thumbnail size (once per listing or size), and
    // the focused item is scrolled into view.
    void PrepareToShow();
    bool Arranged() const { return FArranged; }
    // "Close" while the main window is visible, else "Switch to Browser View".
    void SetMainWindowShown(bool shown);
    // Buttons, location text and status line as the frame's state is now.
    void UpdateState();
    // The "Folder Tree" roll button: whether the tree panel is wanted, and its width (the panel's
    // width, less a small border).
    bool TreeWanted() const;
    int TreeButtonWidth() const;
    // Closes the roll button without telling (the window is leaving full screen).
    void RollUpTree();
    // Shows `widget` (the frame's thumbnail progress gauge) at the status line's right end; its
    // owner takes it back.
    void HoldInStatusBar(QWidget* widget);
    // The location box's drop-down rows for the screen (at start and after the history was
    // cleared): fewer on a small screen.
    void ApplyLocationRows();

signals:
    // A button opened a dialog and closed it: the strip is shown again under the pointer.
    void ShowAgainRequested();
    // The "Folder Tree" roll button was opened or closed.
    void TreeToggled(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter that the list or the location box passed on stops here, so that it never reaches
    // the window (where Enter leaves full screen).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildButtonRow(QWidget* row);
    void BuildStatusBar(QWidget* bar);
    void Arrange();
    void ApplyAppearance();
    void UpdateSelectionState();
    void LocationChosen(const QString& text);
    void ItemActivated(int row);
    bool ListKey(QKeyEvent* key);
    QToolButton* AddButton(QWidget* row, const char* name, const char* icon, int fallback, const QString& hint);

    TMainFrame& FFrame;
    QComboBox* FLocation = nullptr;
    QToolButton* FBack = nullptr;
    QToolButton* FForward = nullptr;
    QToolButton* FUp = nullptr;
    QToolButton* FCopy = nullptr;
    QToolButton* FMove = nullptr;
    QToolButton* FDelete = nullptr;
    QToolButton* FClose = nullptr;
    QListView* FList = nullptr;
    TThumbnailDelegate* FDelegate = nullptr;
    QToolButton* FTreeButton = nullptr;
    QLabel* FCounts = nullptr;
    QLabel* FSelected = nullptr;
    QWidget* FStatusBar = nullptr;
    bool FArranged = false;
};
