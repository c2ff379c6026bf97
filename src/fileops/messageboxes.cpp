/*
 * Turns a message kind into a modal box with matching icon and buttons, and reduces the answer to
 * a bool. A replacement function, when one is set, takes over before any box is built.
 */
#include "fileops/messageboxes.h"

#include <QMessageBox>

namespace {

TMessageBoxRunner& Runner()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static TMessageBoxRunner runner;
    return runner;
}

} // namespace

QString MessageDisplayText(const QString& text)
{
    QString shown = text;
    // The pair goes first: "a\r\nb" must give one line break, and replacing the single "\r" first
    // would give two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void SetMessageBoxRunnerForTesting(TMessageBoxRunner runner) { Runner() = std::move(runner); }

bool ShowMessage(QWidget* owner, TMessageKind kind, const QString& text)
{
    // The runner gets the text unconverted, and an exception it throws reaches the caller, since
    // the try block starts later.
    if (Runner())
        return Runner()(kind, text);
    try {
        QMessageBox box(owner);
        box.setWindowTitle(QStringLiteral("Lumenkite"));
        box.setText(MessageDisplayText(text));
        switch (kind) {
        case TMessageKind::Information:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMessageKind::ConfirmYesNo:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case TMessageKind::ConfirmOkCancel:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        }
        // Closing a confirmation without choosing counts as No or Cancel, so it gives false.
        const int answer = box.exec();
        if (kind == TMessageKind::Information || kind == TMessageKind::Error)
            return true;
        return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
    } catch (...) {
        // A box that could not be shown counts as not confirmed, whatever its kind.
        return false;
    }
}
