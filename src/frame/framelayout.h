#pragma once
// The frame's layout: where the parts' widgets sit and how the panels share the frame.
//     transport bar (the player panel's)
//     left panel: folder tree over the preview (the player panel's) | shell panel: tool bar (with
//     the listing's sort combo), location bar, the listing's list area, status bar
// It also owns the widgets that belong to no part yet: the folder tree, the tool bar's buttons,
// the location box with its history buttons, and the status bar's panels and gauge.
// Switches between the browser view (tree and list shown) and the windowed view (player only).
// Thread: UI thread only.

#include "browser/filelisting.h"

#include <QList>
#include <QObject>

class QComboBox;
class QLabel;
class QBoxLayout;
class QProgressBar;
class QSplitter;
class QToolButton;
class QWidget;
class TFolderTree;
class TPlayerPanel;
class TProgramSettings;

class QScreen;

// Drop-down rows of a location box on `screen`: 28 on a small screen (up to 600 pixels high),
// else `largeRows`.
int LocationRowsFor(const QScreen* screen, int largeRows);

class TFrameLayout : public QObject {
    Q_OBJECT
public:
    TFrameLayout(QWidget* frame, TPlayerPanel& player, TFileListing& listing);

    TFolderTree* Tree() const { return FTree; }
    QComboBox* LocationBox() const { return FLocationBox; }
    QComboBox* SizeCombo() const { return FSizeCombo; }
    QToolButton* UpButton() const { return FBntUp; }
    QToolButton* BackButton() const { return FBntBack; }
    QToolButton* ForwardButton() const { return FBntForward; }
    QToolButton* ClearHistoryButton() const { return FBntClearHistory; }
    QToolButton* RefreshButton() const { return FBntRefresh; }
    QToolButton* ViewStyleButton(TFileListing::ViewStyle style) const;
    QLabel* CountsPanel() const { return FCountsPanel; }
    QLabel* SelectionPanel() const { return FSelectionPanel; }
    QLabel* TaggedPanel() const { return FTaggedPanel; }
    QProgressBar* ThumbGauge() const { return FThumbGauge; }

    // Panel sizes from the settings, kept inside the window; after the frame was placed.
    void RestorePanelSizes(const TProgramSettings& settings, int thumbWidth);
    void SavePanelSizes(TProgramSettings& settings, int frameWidth) const;
    // The folder tree shown elsewhere (the full-screen window's tree panel), filling `panel`; and
    // back in the left panel with the sizes it had, shown in the browser view only.
    void LendTree(QWidget* panel);
    void RestoreTree();
    // The thumbnail progress gauge back at the right end of the status bar, after full screen
    // had it in the strip.
    void RestoreGauge();
    // The location box's drop-down shows fewer rows on a small screen (at start and after the
    // history was cleared).
    void ApplyLocationRows();
    // Browser view <-> windowed view; true when the browser view is shown afterwards.
    bool ToggleView();
    bool BrowserShown() const;
    void ShowViewStyle(TFileListing::ViewStyle style);

private:
    void BuildToolBar(QWidget* shellPanel);
    void BuildLocationBar(QWidget* shellPanel);
    void BuildStatusBar(QWidget* shellPanel);
    void LayoutToolBar();

    QWidget* FFrame;
    TPlayerPanel& FPlayer;
    TFileListing& FListing;

    QSplitter* FMainSplitter = nullptr; // left panel | shell panel
    QSplitter* FLeftSplitter = nullptr; // tree over preview
    QWidget* FLeftPanel = nullptr;
    QWidget* FShellPanel = nullptr;
    TFolderTree* FTree = nullptr;
    QWidget* FToolBar = nullptr;
    QList<QToolButton*> FHidingToolButtons; // disappear when the bar gets too narrow
    QToolButton* FBntSmallIcons = nullptr;
    QToolButton* FBntReport = nullptr;
    QToolButton* FBntThumbnails = nullptr;
    QToolButton* FBntRefresh = nullptr;
    QComboBox* FSizeCombo = nullptr;
    QComboBox* FLocationBox = nullptr;
    QToolButton* FBntUp = nullptr;
    QToolButton* FBntBack = nullptr;
    QToolButton* FBntForward = nullptr;
    QToolButton* FBntClearHistory = nullptr;
    QLabel* FCountsPanel = nullptr;
    QLabel* FSelectionPanel = nullptr;
    QLabel* FTaggedPanel = nullptr;
    QProgressBar* FThumbGauge = nullptr;
    QBoxLayout* FStatusBarLayout = nullptr;
    QList<int> FLentTreeSizes; // the left splitter's sizes while the tree is lent
    int FRememberedLeftWidth = 0;
    int FRememberedPreviewHeight = 0;
};
