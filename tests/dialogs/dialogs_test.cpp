/*
 * Checks the exit question without a person at the screen. A runner handed to
 * SetConfirmExitRunnerForTesting shows the box, sets its check box and gives one answer, after
 * which the test compares ConfirmExit's result and the setting. The runner receives only the box,
 * so the answer and tick for the current case reach it through two file-level variables that must
 * be set before the call. The second test needs no runner: it builds the box itself and measures
 * its layout.
 */
#include "dialogs/messagewithnomorebox.h"
#include "settings/programsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

enum class Answer { Ok, Cancel, Escape };
Answer gAnswer = Answer::Ok;
bool gTick = false;

void answer(TMessageWithNoMorebox& box)
{
    box.show();
    // Set before the answer is given, so the Cancel and Esc rows prove that a tick counts only
    // together with OK.
    box.ChkNoMore()->setChecked(gTick);
    switch (gAnswer) {
    case Answer::Ok:
        QTest::mouseClick(box.BntOK(), Qt::LeftButton);
        break;
    case Answer::Cancel:
        QTest::mouseClick(box.BntCancel(), Qt::LeftButton);
        break;
    case Answer::Escape:
        QTest::keyClick(&box, Qt::Key_Escape);
        break;
    }
}

TEST(ConfirmExit, AnswerAndNoMoreBox)
{
    struct Case {
        const char* what;
        Answer answer;
        bool tick;
        bool expectExit;
        bool expectStillConfirm;
    } cases[] = {
        {"OK", Answer::Ok, false, true, true},
        {"OK, do not ask again", Answer::Ok, true, true, false},
        {"Cancel with the box ticked", Answer::Cancel, true, false, true},
        {"Esc with the box ticked", Answer::Escape, true, false, true},
    };
    SetConfirmExitRunnerForTesting(&answer);
    for (const Case& c : cases) {
        // Fresh settings for each row: the second row leaves ConfirmOnESCExit false, which would
        // otherwise carry over into the third.
        TProgramSettings settings;
        ASSERT_TRUE(settings.ConfirmOnESCExit);
        gAnswer = c.answer;
        gTick = c.tick;
        EXPECT_EQ(ConfirmExit(nullptr, settings), c.expectExit) << c.what;
        EXPECT_EQ(settings.ConfirmOnESCExit, c.expectStillConfirm) << c.what;
    }
    SetConfirmExitRunnerForTesting(nullptr);
}

TEST(ConfirmExit, LongQuestionWidensTheBoxAndKeepsButtonsSymmetric)
{
    TMessageWithNoMorebox box;
    box.SetQuestion("Do you want to exit Lumenkite Flash Player ?");
    const int shortWidth = box.width();
    box.SetQuestion("Do you want to exit Lumenkite Flash Player ? " + QString(20, 'W'));
    EXPECT_GT(box.width(), shortWidth);
    for (int width : {shortWidth, box.width()}) {
        box.SetQuestion(width == shortWidth ? "Short?" : box.Question()->text());
        const int centre = box.width() / 2;
        const int okCentre = box.BntOK()->geometry().center().x();
        const int cancelCentre = box.BntCancel()->geometry().center().x();
        // One pixel of slack, because halving the width and taking a rectangle's centre both round
        // to whole pixels.
        EXPECT_NEAR(centre - okCentre, cancelCentre - centre, 1);
        EXPECT_GT(cancelCentre, okCentre);
        EXPECT_LE(box.BntCancel()->geometry().right(), box.width());
        EXPECT_EQ(box.height(), 108);
    }
    EXPECT_GE(box.width(), box.Question()->width() + 100);
    EXPECT_TRUE(box.BntOK()->isDefault());
}

} // namespace
