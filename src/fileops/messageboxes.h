#pragma once
// The program's message boxes: information (OK), confirmation (Yes/No or OK/Cancel) and error (OK).
// A confirmation proceeds only on Yes or OK. "\r" in a text is shown as a line break.

#include <QString>

#include <functional>

class QWidget;

enum class TMessageKind { Information, ConfirmYesNo, ConfirmOkCancel, Error };

// Shows the box modally over `owner` (may be null). True when the answer was Yes or OK; an
// information or error box always answers true once closed.
bool ShowMessage(QWidget* owner, TMessageKind kind, const QString& text);

inline void ShowInformation(QWidget* owner, const QString& text)
{
    ShowMessage(owner, TMessageKind::Information, text);
}
inline void ShowError(QWidget* owner, const QString& text) { ShowMessage(owner, TMessageKind::Error, text); }
inline bool AskYesNo(QWidget* owner, const QString& text)
{
    return ShowMessage(owner, TMessageKind::ConfirmYesNo, text);
}
inline bool AskOkCancel(QWidget* owner, const QString& text)
{
    return ShowMessage(owner, TMessageKind::ConfirmOkCancel, text);
}

// The text as the box shows it: "\r\n" and "\r" become line breaks.
QString MessageDisplayText(const QString& text);

// Test seam: while set, every box is answered by this function instead of being shown.
using TMessageBoxRunner = std::function<bool(TMessageKind kind, const QString& text)>;
void SetMessageBoxRunnerForTesting(TMessageBoxRunner runner);
