/*
 * Checks the arithmetic that places the main window and its tips, using fixed rectangles so that
 * no window has to be shown. A saved placement carries the size of the desktop it was made on;
 * RestorePlacement uses it while that size matches and the window fits, and otherwise centres a
 * default size. SavePlacement starts from the earlier placement and replaces the parts worth
 * keeping, so its result can go straight back into RestorePlacement. Tips are shifted according to
 * the thumbnail size and kept inside the desktop.
 */
#include "app/placement.h"
#include "app/xphintwindow.h"

#include <gtest/gtest.h>

namespace {

const QRect kDesktop(0, 0, 1920, 1080);
// 40 pixels shorter than the desktop, so that a result computed from the wrong one of the two
// shows.
const QRect kAvailable(0, 0, 1920, 1040);

TSavedPlacement savedOn(QRect desktop, QRect window, bool maximized = false)
{
    return {window.x(), window.y(), window.width(), window.height(), desktop.width(), desktop.height(), maximized};
}

TEST(Placement, DefaultClientSizeFollowsTheScreen)
{
    // The pairs sit on both sides of each step: 1023x767 still gets the smallest size, 1024x768
    // the next one.
    struct Case {
        QSize screen, expected;
    } cases[] = {
        {{800, 600}, {730, 480}},    {{1023, 767}, {730, 480}},   {{1024, 768}, {870, 570}},
        {{1280, 1024}, {1130, 760}}, {{1599, 1199}, {1130, 760}}, {{1600, 1200}, {1270, 900}},
        {{3840, 2160}, {1270, 900}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultClientSize(c.screen), c.expected) << c.screen.width() << "x" << c.screen.height();
}

TEST(Placement, RestoresSavedRectangleKeepingItOnTheDesktop)
{
    // At least 100 pixels stay reachable at the right and bottom: 1920 - 100 = 1820 and 1080 - 100
    // = 980. The limit comes from the whole desktop, as the available height would give 940.
    // Negative positions become 0.
    struct Case {
        const char* what;
        QRect saved, expected;
    } cases[] = {
        {"as saved", {100, 50, 900, 600}, {100, 50, 900, 600}},
        {"left beyond the right edge", {5000, 50, 900, 600}, {1820, 50, 900, 600}},
        {"above and left of the desktop", {-700, -300, 900, 600}, {0, 0, 900, 600}},
        {"below the bottom", {100, 2000, 900, 600}, {100, 980, 900, 600}},
    };
    for (const Case& c : cases) {
        const TPlacement p = RestorePlacement(savedOn(kDesktop, c.saved), kDesktop, kDesktop, kAvailable);
        EXPECT_TRUE(p.usedSaved) << c.what;
        EXPECT_EQ(p.geometry, c.expected) << c.what;
        EXPECT_FALSE(p.maximize) << c.what;
    }
}

TEST(Placement, FallsBackToDefaultCentredWhenTheSavedOneDoesNotFit)
{
    const QRect window(100, 50, 900, 600);
    struct Case {
        const char* what;
        TSavedPlacement saved;
    } cases[] = {
        {"other desktop size", savedOn(QRect(0, 0, 1280, 1024), window)},
        {"nothing saved", TSavedPlacement{}},
        {"too small", savedOn(kDesktop, QRect(0, 0, 100, 600))},
        {"larger than the desktop", savedOn(kDesktop, QRect(0, 0, 1921, 600))},
    };
    for (const Case& c : cases) {
        const TPlacement p = RestorePlacement(c.saved, kDesktop, kDesktop, kAvailable);
        EXPECT_FALSE(p.usedSaved) << c.what;
        // Width and height are chosen separately: 1920 reaches the 1600 step and gives 1270, while
        // 1080 stays below 1200 and gives 760.
        EXPECT_EQ(p.geometry.size(), QSize(1270, 760)) << c.what;
        // Centred in the available area, which puts the top left corner at 325,140.
        EXPECT_EQ(p.geometry.center(), kAvailable.center()) << c.what;
    }
}

TEST(Placement, MaximisesWhenSavedSoOrOnASmallScreen)
{
    const QRect window(100, 50, 700, 500);
    EXPECT_TRUE(RestorePlacement(savedOn(kDesktop, window, true), kDesktop, kDesktop, kAvailable).maximize);
    const QRect small(0, 0, 800, 600);
    // The placement was not saved as maximised and it fits; the 800x600 screen alone is the reason
    // here.
    EXPECT_TRUE(RestorePlacement(savedOn(small, window), small, small, small).maximize);
}

TEST(Placement, SavingKeepsNormalBoundsOfAMaximisedWindowAndNothingOfAMinimisedOne)
{
    const TSavedPlacement before = savedOn(kDesktop, QRect(10, 20, 800, 600));
    const QRect maximised(0, 0, 1920, 1040);
    const QRect normal(300, 200, 1000, 700);

    // The current bounds of a maximised window fill the screen, so the normal bounds are stored
    // beside the flag.
    TSavedPlacement s = SavePlacement(before, kDesktop, maximised, normal, true, false);
    EXPECT_EQ(QRect(s.lastX, s.lastY, s.lastWidth, s.lastHeight), normal);
    EXPECT_TRUE(s.maximized);
    // Round trip: the maximised window comes back maximised over its normal bounds.
    const TPlacement back = RestorePlacement(s, kDesktop, kDesktop, kAvailable);
    EXPECT_EQ(back.geometry, normal);
    EXPECT_TRUE(back.maximize);

    s = SavePlacement(before, kDesktop, maximised, QRect(), true, false); // no normal bounds known
    EXPECT_EQ(QRect(s.lastX, s.lastY, s.lastWidth, s.lastHeight), QRect(10, 20, 800, 600));

    // The 50x50 bounds of the minimised window are dropped and the earlier rectangle stays, yet
    // the desktop size is still brought up to date.
    s = SavePlacement(before, QRect(0, 0, 3840, 1080), QRect(5, 5, 50, 50), QRect(5, 5, 50, 50), false, true);
    EXPECT_EQ(QRect(s.lastX, s.lastY, s.lastWidth, s.lastHeight), QRect(10, 20, 800, 600));
    EXPECT_EQ(s.lastScreenWidth, 3840);
    EXPECT_FALSE(s.maximized);

    s = SavePlacement(before, kDesktop, normal, normal, false, false);
    EXPECT_EQ(QRect(s.lastX, s.lastY, s.lastWidth, s.lastHeight), normal);
}

TEST(HintPlacement, ThumbnailTipsMoveByTheThumbnailSizeAndStayOnTheDesktop)
{
    const QRect desktop(0, 0, 1024, 768);
    const QSize size(200, 60);
    // The shift needs both the leading @ and a known thumbnail size: 60 moves the tip by 30,20,
    // 120 by 75,85 and 200 by 160,143, while 99 moves it not at all.
    struct Case {
        const char* what;
        QString text;
        QRect item;
        int thumb;
        QPoint expected;
    } cases[] = {
        {"plain hint stays", "Name", {100, 100, 50, 20}, 120, {100, 100}},
        {"thumb 60", "@info", {100, 100, 50, 20}, 60, {130, 120}},
        {"thumb 120", "@info", {100, 100, 50, 20}, 120, {175, 185}},
        {"thumb 200", "@info", {100, 100, 50, 20}, 200, {260, 243}},
        {"other width", "@info", {100, 100, 50, 20}, 99, {100, 100}},
        {"past the bottom", "Name", {100, 740, 50, 20}, 0, {100, 768 - 60 - 32}},
        {"past the right", "Name", {900, 100, 50, 20}, 0, {1024 - 200 - 5, 100}},
        {"left of the desktop", "Name", {-50, 100, 50, 20}, 0, {0, 100}},
    };
    for (const Case& c : cases) {
        // Place() changes the text it is given, removing the @ mark, so each case works on a copy.
        QString text = c.text;
        const QRect placed = TXPHintWindow::Place(text, c.item, size, c.thumb, desktop);
        EXPECT_EQ(placed.topLeft(), c.expected) << c.what;
        EXPECT_EQ(placed.size(), size) << c.what;
        EXPECT_FALSE(text.startsWith('@')) << c.what;
    }
    // 401 characters with the mark; the text must come back cut to 300.
    QString longText = "@" + QString(400, 'x');
    TXPHintWindow::Place(longText, QRect(0, 0, 10, 10), size, 60, desktop);
    EXPECT_EQ(longText.size(), 300);
}

} // namespace
