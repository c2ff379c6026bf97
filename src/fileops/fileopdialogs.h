#pragma once
// The questions of the file-operation engine as dialogs on the user-interface thread: the name
// clash (replace, skip, keep both, apply to all), an error (skip or cancel) and a Trash that
// refuses an item (delete permanently or not).

#include "fileops/fileoperation.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QPushButton;

class TConflictDialog : public QDialog {
    Q_OBJECT
public:
    TConflictDialog(const TConflictInfo& info, QWidget* parent);
    TConflictAnswer Answer() const { return FAnswer; }

private:
    void Choose(TConflictChoice choice);
    TConflictAnswer FAnswer;
    QCheckBox* FApplyToAll = nullptr;
};

// Answers the engine's questions with dialogs owned by `owner`. The engine runs on another thread:
// every question blocks it until the user-interface thread has the answer.
class TDialogPrompts : public QObject, public TFileOpPrompts {
    Q_OBJECT
public:
    explicit TDialogPrompts(QWidget* owner);
    TConflictAnswer AskConflict(const TConflictInfo& info) override;
    TErrorChoice AskError(const QString& message, bool moreItems) override;
    TTrashFailureChoice AskTrashFailure(const QString& path) override;

    // The same questions, asked on the calling (user-interface) thread.
    static TConflictAnswer ConflictNow(QWidget* owner, const TConflictInfo& info);
    static TErrorChoice ErrorNow(QWidget* owner, const QString& message, bool moreItems);
    static TTrashFailureChoice TrashFailureNow(QWidget* owner, const QString& path);

private:
    template <typename R, typename F>
    R OnUiThread(F f);
    QPointer<QWidget> FOwner;
};
