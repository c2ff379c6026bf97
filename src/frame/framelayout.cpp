// Placing the parts' widgets in the frame and keeping the panels sized.
#include "frame/framelayout.h"

#include "browser/foldertree.h"
#include "fileops/toolwidgets.h"
#include "fileops/windowhelpers.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Builds the frame's widgets once, then sizes, hides and lends them on request. The transport bar
// lies over a horizontal splitter, with tree and preview on the left and the list with its bars on
// the right. The player and the listing supply some of these widgets and are kept by reference, so
// both must outlive this object. The player's toggle button records which view is shown:
// ToggleView sets it, and saving sizes or taking back the tree reads it. Sizes remembered when the
// browser view is left serve both its return and the saved settings.
TFrameLayout::TFrameLayout(QWidget* frame, TPlayerPanel& player, TFileListing& listing)
    : QObject(frame), FFrame(frame), FPlayer(player), FListing(listing)
{
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(player.TransportBar());

    FMainSplitter = new QSplitter(Qt::Horizontal, frame);
    FMainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    FMainSplitter->setHandleWidth(10);
    FMainSplitter->setChildrenCollapsible(false);
    outer->addWidget(FMainSplitter, 1);

    // Left panel: the tree over the preview.
    FLeftPanel = new QWidget(FMainSplitter);
    FLeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto* leftLayout = new QVBoxLayout(FLeftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    FLeftSplitter = new QSplitter(Qt::Vertical, FLeftPanel);
    FLeftSplitter->setChildrenCollapsible(false);
    leftLayout->addWidget(FLeftSplitter);
    // Being created with the splitter as parent puts the tree at index 0, above the preview added
    // next. LendTree and RestoreTree recognise the tree's home place by this parent.
    FTree = new TFolderTree(FLeftSplitter);
    FTree->setObjectName(QStringLiteral("DirTree"));
    FLeftSplitter->addWidget(player.PreviewPanel());

    // Shell panel: tool bar, location bar, the list and its status bar.
    FShellPanel = new QWidget(FMainSplitter);
    FShellPanel->setObjectName(QStringLiteral("ShellPanel"));
    auto* shellLayout = new QVBoxLayout(FShellPanel);
    shellLayout->setContentsMargins(0, 0, 0, 0);
    shellLayout->setSpacing(1);
    // Each Build call appends its bar to the shell panel's layout, so the order of these calls is
    // the order on screen. The layout must exist before the first of them; the list area between
    // the bars takes all spare height.
    BuildToolBar(FShellPanel);
    BuildLocationBar(FShellPanel);
    listing.ListArea()->setParent(FShellPanel);
    shellLayout->addWidget(listing.ListArea(), 1);
    BuildStatusBar(FShellPanel);

    // Both panels entered the splitter when they were created. Adding them again in this order
    // settles the left panel at index 0 and the shell panel at 1, which the stretch factors and
    // the setSizes calls rely on.
    FMainSplitter->addWidget(FLeftPanel);
    FMainSplitter->addWidget(FShellPanel);
    // Extra window width goes to the shell panel, and extra height to the tree, so the left panel
    // and the preview keep their sizes when the window grows.
    FMainSplitter->setStretchFactor(0, 0);
    FMainSplitter->setStretchFactor(1, 1);
    FLeftSplitter->setStretchFactor(0, 1);
    FLeftSplitter->setStretchFactor(1, 0);
    FMainSplitter->setSizes({401, 531});
    FLeftSplitter->setSizes({244, 301});
}

// Places the tools by hand with a running x instead of a layout, so a button's position stays
// fixed and LayoutToolBar can decide from it what fits. The first five buttons stand at 2, 26, 50,
// 74 and 98; the label then starts at 122 + 6 = 128.
void TFrameLayout::BuildToolBar(QWidget* shellPanel)
{
    FToolBar = new QWidget(shellPanel);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setFixedHeight(25);
    int x = 2;
    auto addTool = [&](const char* name, const QIcon& icon, const QString& hint, bool enabled) {
        QToolButton* b = MakeToolButton(FToolBar, icon, hint);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(23, 23);
        b->move(x, 1);
        b->setEnabled(enabled);
        x += 24;
        return b;
    };
    QWidget* f = FFrame;
    // Favorites and the file operations are wired by their owners; until then they stay disabled.
    addTool("FavoritesButton", ThemeIcon("bookmarks", QStyle::SP_DirLinkIcon, f), QStringLiteral("Favorites"), false);
    addTool("NewFolderButton", ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder, f), QStringLiteral("New Folder"),
            false);
    addTool("CopyButton", ThemeIcon("edit-copy", QStyle::SP_DialogSaveButton, f), QStringLiteral("Copy to Folder..."),
            false);
    addTool("MoveButton", ThemeIcon("edit-cut", QStyle::SP_ArrowForward, f), QStringLiteral("Move to Folder..."),
            false);
    addTool("DeleteButton", ThemeIcon("edit-delete", QStyle::SP_TrashIcon, f), QStringLiteral("Delete"), false);
    x += 6;
    auto* sortLabel = new QLabel(QStringLiteral("Order:"), FToolBar);
    sortLabel->adjustSize();
    sortLabel->move(x, (25 - sortLabel->height()) / 2);
    x += sortLabel->width() + 4;
    QComboBox* sortCombo = FListing.SortCombo();
    sortCombo->setParent(FToolBar);
    sortCombo->move(x, 1);
    // A fixed step for the sort box, whatever its real width; a wider box would run under the
    // buttons that follow.
    x += 106;
    FSizeCombo = new QComboBox(FToolBar);
    FSizeCombo->setObjectName(QStringLiteral("SizeCombo"));
    FSizeCombo->setToolTip(QStringLiteral("Thumbnail Size"));
    FSizeCombo->addItems({QStringLiteral("60 x 45"), QStringLiteral("80 x 60"), QStringLiteral("120 x 90"),
                          QStringLiteral("160 x 120"), QStringLiteral("200 x 150")});
    // The hidden box takes no room: x is not advanced, so the view buttons follow the sort box
    // directly.
    FSizeCombo->hide();
    FBntSmallIcons = addTool("SmallIconsButton", ThemeIcon("view-list-details", QStyle::SP_FileDialogListView, f),
                             QStringLiteral("Small Icon View"), true);
    FBntReport = addTool("ReportButton", ThemeIcon("view-list-text", QStyle::SP_FileDialogDetailedView, f),
                         QStringLiteral("Report View"), true);
    FBntThumbnails = addTool("ThumbnailsButton", ThemeIcon("view-list-icons", QStyle::SP_FileDialogContentsView, f),
                             QStringLiteral("Thumbnail View"), true);
    FBntRefresh = addTool("RefreshButton", ThemeIcon("view-refresh", QStyle::SP_BrowserReload, f),
                          QStringLiteral("Refresh"), true);
    for (QToolButton* b : {FBntSmallIcons, FBntReport, FBntThumbnails})
        b->setCheckable(true);
    // Only these four at the right end give way in a narrow bar; the file buttons and the sort box
    // stay and are clipped.
    FHidingToolButtons = {FBntSmallIcons, FBntReport, FBntThumbnails, FBntRefresh};
    FToolBar->setMinimumWidth(0);
    new TResizeWatcher(FToolBar, [this] { LayoutToolBar(); });
    shellPanel->layout()->addWidget(FToolBar);
}

void TFrameLayout::BuildLocationBar(QWidget* shellPanel)
{
    QWidget* f = FFrame;
    auto* locationBar = new QWidget(shellPanel);
    locationBar->setFixedHeight(27);
    auto* locationLayout = new QHBoxLayout(locationBar);
    locationLayout->setContentsMargins(2, 1, 2, 1);
    locationLayout->setSpacing(2);
    FLocationBox = new QComboBox(locationBar);
    FLocationBox->setObjectName(QStringLiteral("LocationBox"));
    FLocationBox->setEditable(true);
    // The combo box must not add typed text to its list by itself when Enter is pressed.
    FLocationBox->setInsertPolicy(QComboBox::NoInsert);
    ApplyLocationRows();
    FLocationBox->setMinimumWidth(40);
    // Keeps a long path in the list from widening the box and, with it, the whole shell panel.
    FLocationBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    locationLayout->addWidget(FLocationBox, 1);
    auto* bntBack =
        MakeToolButton(locationBar, ThemeIcon("go-previous", QStyle::SP_ArrowBack, f), QStringLiteral("Back"));
    bntBack->setObjectName(QStringLiteral("BackButton"));
    auto* bntForward =
        MakeToolButton(locationBar, ThemeIcon("go-next", QStyle::SP_ArrowForward, f), QStringLiteral("Forward"));
    bntForward->setObjectName(QStringLiteral("ForwardButton"));
    FBntUp = MakeToolButton(locationBar, ThemeIcon("go-up", QStyle::SP_FileDialogToParent, f), QStringLiteral("Up"));
    FBntUp->setObjectName(QStringLiteral("UpButton"));
    auto* bntClear = MakeToolButton(locationBar, ThemeIcon("edit-clear-history", QStyle::SP_DialogResetButton, f),
                                    QStringLiteral("Clear History List"));
    bntClear->setObjectName(QStringLiteral("ClearHistoryButton"));
    // The frame's history wires them and keeps their enabled states.
    bntBack->setEnabled(false);
    bntForward->setEnabled(false);
    FBntBack = bntBack;
    FBntForward = bntForward;
    FBntClearHistory = bntClear;
    for (QToolButton* b : {bntBack, bntForward, FBntUp, bntClear})
        locationLayout->addWidget(b);
    shellPanel->layout()->addWidget(locationBar);
}

void TFrameLayout::BuildStatusBar(QWidget* shellPanel)
{
    auto* statusBar = new QWidget(shellPanel);
    statusBar->setFixedHeight(19);
    auto* statusBarLayout = new QHBoxLayout(statusBar);
    statusBarLayout->setContentsMargins(2, 0, 2, 0);
    statusBarLayout->setSpacing(4);
    auto makePanel = [&](const char* name, int width) {
        auto* label = new QLabel(statusBar);
        label->setObjectName(QLatin1String(name));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        // The panels give way when the shell panel gets narrow.
        label->setMaximumWidth(width);
        label->setMinimumWidth(1);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        label->resize(width, 17);
        statusBarLayout->addWidget(label);
        return label;
    };
    FCountsPanel = makePanel("CountsPanel", 190);
    FSelectionPanel = makePanel("SelectionPanel", 90);
    FTaggedPanel = makePanel("TaggedPanel", 90);
    // A hidden widget takes no space in the layout, so the gauge gets this width until the panel
    // is shown.
    FTaggedPanel->hide();
    FThumbGauge = new QProgressBar(statusBar);
    FThumbGauge->setObjectName(QStringLiteral("ThumbGauge"));
    FThumbGauge->setTextVisible(false);
    FThumbGauge->setMaximumHeight(14);
    FThumbGauge->setMinimumWidth(1);
    FThumbGauge->setValue(0);
    statusBarLayout->addWidget(FThumbGauge, 1);
    // Kept so that RestoreGauge can tell whether the gauge still sits in this bar.
    FStatusBarLayout = statusBarLayout;
    shellPanel->layout()->addWidget(statusBar);
}

void TFrameLayout::LayoutToolBar()
{
    // With a bar 400 wide the limit is 370: a button at 370 ends at 393 and stays, one at 371 is
    // hidden. Since x doesn't change on hiding, a wider bar brings the button back.
    const int limit = FToolBar->width() - 30;
    for (QToolButton* b : FHidingToolButtons)
        b->setVisible(b->x() <= limit);
}

QToolButton* TFrameLayout::ViewStyleButton(TFileListing::ViewStyle style) const
{
    switch (style) {
    case TFileListing::SmallIcons:
        return FBntSmallIcons;
    case TFileListing::Report:
        return FBntReport;
    case TFileListing::Thumbnails:
        return FBntThumbnails;
    }
    return nullptr;
}

void TFrameLayout::ShowViewStyle(TFileListing::ViewStyle style)
{
    // No button group links the three, so each state is set here; a click on a checkable button
    // flips only that button.
    FBntSmallIcons->setChecked(style == TFileListing::SmallIcons);
    FBntReport->setChecked(style == TFileListing::Report);
    FBntThumbnails->setChecked(style == TFileListing::Thumbnails);
}

void TFrameLayout::RestorePanelSizes(const TProgramSettings& s, int thumbWidth)
{
    QWidget* win = FFrame->window();
    // Leaves the list room for one thumbnail and 50 pixels more. In a window 1000 wide with
    // thumbnails of 120, a saved width of 900 is cut to 830. A very narrow window makes this
    // negative, hence the lower bound of 1 below.
    const int left = std::min(win->width() - thumbWidth - 50, std::max(s.LeftPanelW, 1));
    const int preview = std::min(win->height() - 150, std::max(s.ImageMainPanelH, 5));
    // The splitter may not have its final width yet, so the window's is used when larger;
    // QSplitter fits the sizes to its real width in proportion.
    const int total = std::max(FMainSplitter->width(), win->width());
    FMainSplitter->setSizes({std::max(left, 1), std::max(total - left, 1)});
    const int leftHeight = std::max(FLeftSplitter->height(), win->height() - 28);
    FLeftSplitter->setSizes({std::max(leftHeight - preview, 1), std::max(preview, 5)});
}

void TFrameLayout::SavePanelSizes(TProgramSettings& s, int frameWidth) const
{
    if (BrowserShown()) {
        s.LeftPanelW = FLeftPanel->width();
        s.ImageMainPanelH = FPlayer.PreviewPanel()->height();
    } else if (FRememberedLeftWidth > 0 && FRememberedLeftWidth < frameWidth) {
        s.LeftPanelW = FRememberedLeftWidth;
    }
}

void TFrameLayout::LendTree(QWidget* panel)
{
    if (!panel || FTree->parentWidget() == panel)
        return;
    // Sizes are noted only when the tree leaves its home place. Passing it from one borrowing
    // panel to another keeps the first ones.
    if (FTree->parentWidget() == FLeftSplitter)
        FLentTreeSizes = FLeftSplitter->sizes();
    // Adding the tree to the layout also reparents it, taking it out of the splitter; `panel` must
    // therefore have a layout. The tree is shown explicitly because the windowed view hides it.
    panel->layout()->addWidget(FTree);
    FTree->show();
}

void TFrameLayout::RestoreTree()
{
    if (FTree->parentWidget() == FLeftSplitter)
        return;
    // Index 0 puts the tree back above the preview, in the order the noted sizes were taken.
    FLeftSplitter->insertWidget(0, FTree);
    // The view may have been switched while the tree was lent, so the current view decides whether
    // it shows.
    FTree->setVisible(BrowserShown());
    if (FLentTreeSizes.size() == 2)
        FLeftSplitter->setSizes(FLentTreeSizes);
}

int LocationRowsFor(const QScreen* screen, int largeRows)
{
    constexpr int kSmallScreenHeight = 600;
    // A screen 600 high gives 28 rows, one 768 high gives `largeRows`, as does a null screen.
    return screen && screen->geometry().height() <= kSmallScreenHeight ? 28 : largeRows;
}

void TFrameLayout::ApplyLocationRows()
{
    FLocationBox->setMaxVisibleItems(LocationRowsFor(FLocationBox->screen(), 30));
}

void TFrameLayout::RestoreGauge()
{
    // An index of 0 or more means the gauge was never taken out or is already back. Otherwise
    // adding it reparents it to this bar as the last item, with its old stretch.
    if (FStatusBarLayout->indexOf(FThumbGauge) >= 0)
        return;
    FStatusBarLayout->addWidget(FThumbGauge, 1);
    FThumbGauge->show();
}

bool TFrameLayout::BrowserShown() const { return FPlayer.ViewToggleButton()->isChecked(); }

// Switches between the two views and returns true when the browser view is now shown. The
// direction comes from the shell panel's visibility, which is also false while the window is
// hidden, so call it with the frame on screen.
bool TFrameLayout::ToggleView()
{
    QToolButton* toggle = FPlayer.ViewToggleButton();
    const bool toWindowed = FShellPanel->isVisible();
    SetRedraw(FFrame, true);
    if (toWindowed) {
        // Read before anything is hidden, since the splitters then hand the freed space to what
        // remains and the user's sizes would be lost.
        FRememberedLeftWidth = FLeftPanel->width();
        FRememberedPreviewHeight = FPlayer.PreviewPanel()->height();
        FShellPanel->hide();
        FTree->hide();
        toggle->setChecked(false);
        toggle->setToolTip(QStringLiteral("Switch to Browser View"));
    } else {
        FShellPanel->show();
        FTree->show();
        const int total = FMainSplitter->width();
        // Without a remembered width the constructor's 401 applies: a splitter 1000 wide is
        // divided into 401 and 599. The preview's 301 below works the same way.
        const int left = FRememberedLeftWidth > 0 ? FRememberedLeftWidth : 401;
        FMainSplitter->setSizes({left, std::max(1, total - left)});
        const int height = FLeftSplitter->height();
        const int preview = FRememberedPreviewHeight > 0 ? FRememberedPreviewHeight : 301;
        FLeftSplitter->setSizes({std::max(1, height - preview), preview});
        toggle->setChecked(true);
        toggle->setToolTip(QStringLiteral("Switch to Windowed View"));
    }
    SetRedraw(FFrame, false);
    return !toWindowed;
}
