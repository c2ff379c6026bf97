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

class LayoutTest : public FrameTest {};

TEST_F(LayoutTest, SavedLeftPanelWiderThanTheWindowLeavesRoomForTheList)
{
    MakeFrame([](TProgramSettings& s) {
        s.LeftPanelW = 5000;
        s.ImageMainPanelH = 4000;
    });
    Pump(10);
    EXPECT_LE(P().leftPanel->width(), frame->width() - frame->ThumbWidth() - 50);
    EXPECT_GE(P().shellPanel->width(), frame->ThumbWidth() + 50 - P().mainSplitter->handleWidth());
    EXPECT_LE(P().imageMainPanel->height(), frame->height() - 150);
}

TEST_F(LayoutTest, ClosingInWindowedViewKeepsTheWidthFromBefore)
{
    MakeFrame([](TProgramSettings& s) { s.LeftPanelW = 300; });
    Pump(10);
    const int before = P().leftPanel->width();
    ASSERT_TRUE(frame->IsBrowserView());
    P().bntTree->click();
    Pump(10);
    EXPECT_TRUE(frame->IsWindowedView());
    EXPECT_FALSE(P().shellPanel->isVisible());
    EXPECT_FALSE(P().tree->isVisible());
    EXPECT_EQ(P().bntTree->toolTip(), QStringLiteral("Switch to Browser View"));
    EXPECT_GT(P().leftPanel->width(), before); // the player fills the frame
    frame->SaveFrameState();
    EXPECT_EQ(frame->Settings().LeftPanelW, before);

    P().bntTree->click();
    Pump(10);
    EXPECT_TRUE(frame->IsBrowserView());
    EXPECT_TRUE(P().shellPanel->isVisible());
    EXPECT_EQ(P().leftPanel->width(), before);
    EXPECT_EQ(P().bntTree->toolTip(), QStringLiteral("Switch to Windowed View"));
}

TEST_F(LayoutTest, TransportBarFollowsItsWidth)
{
    MakeFrame();
    const int w = P().controlPanel->width();
    const int a = 15; // the view toggle is visible
    struct { QWidget* widget; int left; } lefts[] = {
        {P().bntPlay, 10},          {P().bntPause, 34},           {P().bntStop, 59},
        {P().bntPrevious, 84},      {P().bntNext, 107},           {P().posSlider, 131},
        {P().bntTree, w - 44},      {P().bntFullScreen2, w - 20}, {P().checkOriginalSize, w + a - 110},
        {P().soundLevel, w + a - 202}, {P().speakerOn, w + a - 213}, {P().chkAudio, w + a - 235},
        {P().posLabel, w + a - 330},
    };
    for (const auto& l : lefts)
        EXPECT_EQ(l.widget->x(), l.left) << l.widget->toolTip().toStdString();
    EXPECT_EQ(P().posSlider->width(), w + a - 131 - 320);
}

TEST_F(LayoutTest, NarrowToolBarHidesTheViewButtons)
{
    MakeFrame();
    P().mainSplitter->setSizes({frame->width() - 120, 120});
    Pump(10);
    const int limit = P().toolBar->width() - 30;
    for (QToolButton* b : {P().bntSmallIcons, P().bntReport, P().bntThumbnails, P().bntRefresh})
        EXPECT_EQ(b->isVisible(), b->x() <= limit) << b->toolTip().toStdString();
    EXPECT_FALSE(P().bntRefresh->isVisible()) << P().toolBar->width() << " " << P().bntRefresh->x() << " "
                                              << P().shellPanel->minimumSizeHint().width();
    P().mainSplitter->setSizes({200, frame->width() - 200});
    Pump(10);
    EXPECT_TRUE(P().bntRefresh->isVisible());
}

TEST_F(LayoutTest, ViewStylesShareOneSelection)
{
    QDir(dir.path()).mkdir(QStringLiteral("f"));
    WriteFixtureFile(Dir(QStringLiteral("x.swf")), 5);
    WriteFixtureFile(Dir(QStringLiteral("y.swf")), 5);
    MakeFrame([](TProgramSettings& s) { s.BrowserType = 1; });
    EXPECT_EQ(frame->CurrentViewStyle(), TMainFrame::Report);
    EXPECT_EQ(P().listStack->currentWidget(), P().reportView);
    frame->OpenFolderNow(dir.path());
    frame->SelectFileItem(2, true, false);
    P().bntThumbnails->click();
    EXPECT_EQ(frame->CurrentViewStyle(), TMainFrame::Thumbnails);
    EXPECT_EQ(P().listView->viewMode(), QListView::IconMode);
    EXPECT_EQ(P().listView->gridSize(), thumbCellLayout(frame->ThumbWidth(), false).iconSpacing);
    EXPECT_EQ(frame->FocusedItemPath(), Dir(QStringLiteral("y.swf")));
    P().bntSmallIcons->click();
    EXPECT_EQ(P().listView->viewMode(), QListView::ListMode);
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
    P().chkAudio->setChecked(false);
    P().checkOriginalSize->setChecked(true);
    frame->OpenFolderNow(dir.path());
    frame->SaveFrameState();
    EXPECT_FALSE(frame->Settings().SpeakerEnabled);
    EXPECT_TRUE(frame->Settings().OriginalSize);
    EXPECT_EQ(frame->Settings().ThumbnailSize, 2);
    EXPECT_EQ(frame->Settings().ImageViewerPath, dir.path() + u'/');
}

} // namespace
