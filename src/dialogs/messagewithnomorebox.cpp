/*
 * Builds a small fixed-size question box and runs it to confirm leaving the program. ConfirmExit
 * creates the box, sets its text, lets it run modally or through the installed runner, then reads
 * the answer and the check box. The answer lives in FResult, which showing the box resets and OK
 * alone sets, so every other way of closing counts as no.
 */
#include "dialogs/messagewithnomorebox.h"

#include "fileops/windowhelpers.h"
#include "settings/programsettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

namespace {

TConfirmExitRunner gRunner = nullptr;

constexpr int kClientHeight = 108;
constexpr int kTextLeft = 58;

} // namespace

TMessageWithNoMorebox::TMessageWithNoMorebox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Lumenkite"));
    // The customized title bar leaves out a close button, so the box is answered with its buttons
    // or the keyboard.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    FIcon = new QLabel(this);
    FIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    FIcon->setGeometry(14, 14, 32, 32);

    FQuestion = new QLabel(this);
    FQuestion->setObjectName(QStringLiteral("Question"));
    FQuestion->move(kTextLeft, 22);

    FChkNoMore = new QCheckBox(tr("Do not show this dialog again"), this);
    FChkNoMore->setObjectName(QStringLiteral("ChkNoMore"));
    FChkNoMore->move(kTextLeft, 46);

    FBntOK = new QPushButton(tr("OK"), this);
    FBntCancel = new QPushButton(tr("Cancel"), this);
    for (QPushButton* button : {FBntOK, FBntCancel})
        button->setFixedSize(75, 25);
    FBntOK->setDefault(true);
    connect(FBntOK, &QPushButton::clicked, this, [this] {
        FResult = true;
        accept();
    });
    connect(FBntCancel, &QPushButton::clicked, this, &QDialog::reject);
    LayOut();
}

void TMessageWithNoMorebox::SetQuestion(const QString& text)
{
    FQuestion->setText(text);
    LayOut();
}

bool TMessageWithNoMorebox::NoMore() const { return FChkNoMore->isChecked(); }

void TMessageWithNoMorebox::LayOut()
{
    // Both widths are read below, so the widgets must first fit their current text.
    FQuestion->adjustSize();
    FChkNoMore->adjustSize();
    // The box grows with its question: 100 pixels beyond the question's width.
    const int width = std::max(FQuestion->width(), FChkNoMore->width()) + 100;
    setFixedSize(width, kClientHeight);
    const int top = kClientHeight - FBntOK->height() - 10;
    // With a 240 pixel question the box is 340 wide, so OK starts at 170 - 37 - 50 = 83 and Cancel
    // at 183.
    FBntOK->move(width / 2 - FBntOK->width() / 2 - 50, top);
    FBntCancel->move(width / 2 - FBntCancel->width() / 2 + 50, top);
}

void TMessageWithNoMorebox::showEvent(QShowEvent* event)
{
    FResult = false;
    LayOut();
    // Over the window that asks: the monitor that shows it.
    CenterOnScreenOf(this, parentWidget() ? parentWidget()->window() : nullptr);
    QDialog::showEvent(event);
}

void SetConfirmExitRunnerForTesting(TConfirmExitRunner runner) { gRunner = runner; }

bool ConfirmExit(QWidget* owner, TProgramSettings& settings)
{
    try {
        TMessageWithNoMorebox box(owner);
        box.SetQuestion(QStringLiteral("Do you want to exit Lumenkite Flash Player ?"));
        if (gRunner)
            gRunner(box);
        else
            box.exec();
        const bool yes = box.Result();
        // A tick counts only together with OK; cancelling leaves the question enabled for next
        // time.
        if (yes && box.NoMore())
            settings.ConfirmOnESCExit = false;
        return yes;
    } catch (...) {
        return false;
    }
}
