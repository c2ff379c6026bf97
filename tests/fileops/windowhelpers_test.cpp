/*
 * Exercises the window helpers on real Qt widgets: dropping queued key events, swapping list rows,
 * suspending repaints and testing rectangles for area. Tests that create widgets or post events
 * call app() first, because Qt needs the one application object before either. That object is
 * created on the first call and shared by the later ones.
 */
#include "fileops/windowhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QApplication& app()
{
    // QApplication keeps using argc and argv for its whole life, so they have to be static.
    static int argc = 1;
    static char name[] = "foundation_widget_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down among the exit-time destructors crashes.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

class EventRecorder : public QWidget {
public:
    int keys = 0;
    int others = 0;

protected:
    // Counts the event, then hands it on, so the widget still handles it normally.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            ++keys;
        else if (e->type() == QEvent::User)
            ++others;
        return QWidget::event(e);
    }
};

TEST(WindowHelpers, FlushKeyboardInputDropsPendingKeysOnly)
{
    app();
    EventRecorder w;
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    // No other call delivers events before the checks: the flush itself has to deliver the user
    // event while discarding both keys around it.
    FlushKeyboardInput();
    EXPECT_EQ(w.keys, 0);
    EXPECT_EQ(w.others, 1);

    // Keys sent after the flush arrive as usual.
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    QCoreApplication::sendPostedEvents(&w);
    EXPECT_EQ(w.keys, 1);
}

TEST(WindowHelpers, SwapListItemsExchangesWholeRows)
{
    app();
    QTreeWidget list;
    list.setColumnCount(2);
    for (const char* name : {"a", "b", "c", "d"})
        new QTreeWidgetItem(&list, {QString::fromLatin1(name), QString::fromLatin1(name).toUpper()});
    // Joins both columns, so a swap that moved just one cell would show up, such as "dB".
    auto row = [&list](int i) { return list.topLevelItem(i)->text(0) + list.topLevelItem(i)->text(1); };

    // The higher index comes first here; the order of the two must not matter.
    SwapListItems(&list, 3, 1);
    EXPECT_EQ(row(0), QStringLiteral("aA"));
    EXPECT_EQ(row(1), QStringLiteral("dD"));
    EXPECT_EQ(row(2), QStringLiteral("cC"));
    EXPECT_EQ(row(3), QStringLiteral("bB"));

    SwapListItems(&list, 0, 1); // neighbours, as the Up and Down keys swap them
    EXPECT_EQ(row(0), QStringLiteral("dD"));
    EXPECT_EQ(row(1), QStringLiteral("aA"));

    SwapListItems(&list, 0, 4); // out of range: nothing changes
    SwapListItems(&list, -1, 0);
    SwapListItems(nullptr, 0, 1);
    EXPECT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(row(0), QStringLiteral("dD"));
}

TEST(WindowHelpers, SetRedrawSuspendsAndResumesChildrenToo)
{
    app();
    QWidget parent;
    QWidget* child = new QWidget(&parent);
    // True suspends painting and false resumes it, the reverse of what the helper's name suggests.
    SetRedraw(&parent, true);
    EXPECT_FALSE(parent.updatesEnabled());
    EXPECT_FALSE(child->updatesEnabled());
    SetRedraw(&parent, false);
    EXPECT_TRUE(parent.updatesEnabled());
    EXPECT_TRUE(child->updatesEnabled());
    SetRedraw(nullptr, true);
}

TEST(WindowHelpers, RectHasNoArea)
{
    // A default QRect has width and height 0; one zero side is enough for no area.
    EXPECT_TRUE(RectHasNoArea(QRect()));
    EXPECT_TRUE(RectHasNoArea(QRect(0, 0, 0, 10)));
    EXPECT_TRUE(RectHasNoArea(QRect(5, 5, 10, 0)));
    EXPECT_FALSE(RectHasNoArea(QRect(0, 0, 1, 1)));
}

} // namespace
