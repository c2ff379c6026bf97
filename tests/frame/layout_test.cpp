// Layout rules of the frame: panel sizes, the view toggle, the transport bar and the tool bar.
#include "frametestenv.h"

#include "thumbs/thumbcelllayout.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

namespace {

// Fixture for the frame's layout rules, adding nothing to FrameTest. Each test builds its own
// frame with MakeFrame, changes settings or clicks widgets found by object name, and pumps events
// where sizes have to settle before geometry is read.
class LayoutTest : public FrameTest {};

// Both oversized values must be cut to fit the window. The bounds are computed from the frame's
// own size, so the test holds for whatever size the window opens at.
TEST_F(LayoutTest, SavedLeftPanelWiderThanTheWindowLeavesRoomForTheList)
{
    MakeFrame([](TProgramSettings& s) {
        s.LeftPanelW = 5000;
        s.ImageMainPanelH = 4000;
    });
    Pump(10);
    EXPECT_LE(W<QWidget>("LeftPanel")->width(), frame->width() - frame->ThumbWidth() - 50);
    // Left pane, handle and right pane share the splitter's width, so with the left pane at its
    // limit the handle's pixels come out of the list's share.
    EXPECT_GE(W<QWidget>("ShellPanel")->width(),
              frame->ThumbWidth() + 50 - W<QSplitter>("MainSplitter")->handleWidth());
    EXPECT_LE(W<QWidget>("ImageMainPanel")->height(), frame->height() - 150);
}

TEST_F(LayoutTest, ClosingInWindowedViewKeepsTheWidthFromBefore)
{
    MakeFrame([](TProgramSettings& s) { s.LeftPanelW = 300; });
    Pump(10);
    // Measured after the layout has settled and used as the reference instead of 300, because the
    // frame may adjust the requested width.
    const int before = W<QWidget>("LeftPanel")->width();
    ASSERT_TRUE(frame->IsBrowserView());
    W<QToolButton>("ViewToggleButton")->click();
    Pump(10);
    EXPECT_TRUE(frame->IsWindowedView());
    EXPECT_FALSE(W<QWidget>("ShellPanel")->isVisible());
    EXPECT_FALSE(W<TFolderTree>("DirTree")->isVisible());
    EXPECT_EQ(W<QToolButton>("ViewToggleButton")->toolTip(), QStringLiteral("Switch to Browser View"));
    EXPECT_GT(W<QWidget>("LeftPanel")->width(), before); // the player fills the frame
    // Saved while the left panel is stretched over the frame: the settings must receive the
    // remembered browser width, or the next start would open with the stretched one.
    frame->SaveFrameState();
    EXPECT_EQ(frame->Settings().LeftPanelW, before);

    W<QToolButton>("ViewToggleButton")->click();
    Pump(10);
    EXPECT_TRUE(frame->IsBrowserView());
    EXPECT_TRUE(W<QWidget>("ShellPanel")->isVisible());
    EXPECT_EQ(W<QWidget>("LeftPanel")->width(), before);
    EXPECT_EQ(W<QToolButton>("ViewToggleButton")->toolTip(), QStringLiteral("Switch to Windowed View"));
}

// Buttons on the left sit at fixed positions, while the others keep their distance from the right
// edge. With w = 600 and a = 15, OriginalSizeCheck is expected at 600 + 15 - 110 = 505.
TEST_F(LayoutTest, TransportBarFollowsItsWidth)
{
    MakeFrame();
    const int w = W<QWidget>("ImageControlPanel")->width();
    const int a = 15; // the view toggle is visible
    struct {
        QWidget* widget;
        int left;
    } lefts[] = {
        {W<QToolButton>("PlayButton"), 10},
        {W<QToolButton>("PauseButton"), 34},
        {W<QToolButton>("StopButton"), 59},
        {W<QToolButton>("PreviousButton"), 84},
        {W<QToolButton>("NextButton"), 107},
        {W<QSlider>("SeekSlider"), 131},
        {W<QToolButton>("ViewToggleButton"), w - 44},
        {W<QToolButton>("FullScreenButton"), w - 20},
        {W<QCheckBox>("OriginalSizeCheck"), w + a - 110},
        {W<QSlider>("VolumeSlider"), w + a - 202},
        {W<QLabel>("SpeakerOn"), w + a - 213},
        {W<QCheckBox>("AudioCheck"), w + a - 235},
        {W<QLabel>("PositionLabel"), w + a - 330},
    };
    for (const auto& l : lefts)
        EXPECT_EQ(l.widget->x(), l.left) << l.widget->toolTip().toStdString();
    // The slider takes up the slack: it starts at 131 and ends 320 short of w + a, so w = 600
    // gives a width of 164.
    EXPECT_EQ(W<QSlider>("SeekSlider")->width(), w + a - 131 - 320);
}

TEST_F(LayoutTest, NarrowToolBarHidesTheViewButtons)
{
    MakeFrame();
    W<QSplitter>("MainSplitter")->setSizes({frame->width() - 120, 120});
    Pump(10);
    // A button shows only while its left edge is at most 30 pixels short of the bar's right end:
    // in a bar 120 wide, x = 90 shows and x = 91 hides.
    const int limit = W<QWidget>("ToolBar")->width() - 30;
    for (QToolButton* b : {W<QToolButton>("SmallIconsButton"), W<QToolButton>("ReportButton"),
                           W<QToolButton>("ThumbnailsButton"), W<QToolButton>("RefreshButton")})
        EXPECT_EQ(b->isVisible(), b->x() <= limit) << b->toolTip().toStdString();
    // The loop above would also pass with all four buttons visible, so this proves that the bar
    // really became narrow enough to hide one. The message prints the panel's minimum width, which
    // can keep the splitter from honouring the 120.
    EXPECT_FALSE(W<QToolButton>("RefreshButton")->isVisible())
        << W<QWidget>("ToolBar")->width() << " " << W<QToolButton>("RefreshButton")->x() << " "
        << W<QWidget>("ShellPanel")->minimumSizeHint().width();
    W<QSplitter>("MainSplitter")->setSizes({200, frame->width() - 200});
    Pump(10);
    EXPECT_TRUE(W<QToolButton>("RefreshButton")->isVisible());
}

TEST_F(LayoutTest, ViewStylesShareOneSelection)
{
    QDir(dir.path()).mkdir(QStringLiteral("f"));
    WriteFixtureFile(Dir(QStringLiteral("x.swf")), 5);
    WriteFixtureFile(Dir(QStringLiteral("y.swf")), 5);
    MakeFrame([](TProgramSettings& s) { s.BrowserType = 1; });
    EXPECT_EQ(frame->CurrentViewStyle(), TMainFrame::Report);
    EXPECT_EQ(W<QStackedWidget>("ListStack")->currentWidget(), W<QTreeView>("ReportView"));
    frame->OpenFolderNow(dir.path());
    // Row 2 is y.swf, as the folder f and x.swf take the rows before it.
    frame->SelectFileItem(2, true, false);
    W<QToolButton>("ThumbnailsButton")->click();
    EXPECT_EQ(frame->CurrentViewStyle(), TMainFrame::Thumbnails);
    EXPECT_EQ(W<QListView>("ListView")->viewMode(), QListView::IconMode);
    EXPECT_EQ(W<QListView>("ListView")->gridSize(), thumbCellLayout(frame->ThumbWidth(), false).iconSpacing);
    EXPECT_EQ(frame->FocusedItemPath(), Dir(QStringLiteral("y.swf")));
    // Thumbnails and small icons are two modes of the same ListView, while the report is a
    // separate widget in the stack; the selected row has to survive both kinds of switch.
    W<QToolButton>("SmallIconsButton")->click();
    EXPECT_EQ(W<QListView>("ListView")->viewMode(), QListView::ListMode);
    EXPECT_EQ(frame->FirstFocusedOrSelectedIndex(), 2);
}

TEST_F(LayoutTest, SaveWritesTheFrameSettings)
{
    MakeFrame([](TProgramSettings& s) {
        s.SpeakerEnabled = true;
        s.OriginalSize = false;
        s.ThumbnailSize = 9; // out of range: the middle size
    });
    EXPECT_EQ(frame->ThumbWidth(), 120);
    EXPECT_EQ(frame->ThumbHeight(), 90);
    // Both boxes are moved away from the values loaded above, so the checks after the save can't
    // pass on settings that were merely left alone.
    W<QCheckBox>("AudioCheck")->setChecked(false);
    W<QCheckBox>("OriginalSizeCheck")->setChecked(true);
    frame->OpenFolderNow(dir.path());
    frame->SaveFrameState();
    EXPECT_FALSE(frame->Settings().SpeakerEnabled);
    EXPECT_TRUE(frame->Settings().OriginalSize);
    // The corrected index is written back, not the 9 that was loaded.
    EXPECT_EQ(frame->Settings().ThumbnailSize, 2);
    EXPECT_EQ(frame->Settings().ImageViewerPath, dir.path() + u'/');
}

} // namespace
