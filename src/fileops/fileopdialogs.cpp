/*
 * Puts the engine's questions to the user and carries the answers back across threads. Each Ask
 * method hands its static Now counterpart to OnUiThread, which runs it directly or sends it to the
 * thread this object lives in and waits. The Now methods show a modal dialog and map the pressed
 * button, or a closed dialog, to the engine's choice types. The object must therefore live in the
 * user-interface thread, and that thread must be processing events while the engine waits.
 */
#include "fileops/fileopdialogs.h"

#include "fileops/texthelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// An invalid date leaves the text after "modified" empty. A folder's size is left out because the
// engine passes the size of the directory entry, not of the contents.
QString Describe(bool folder, qint64 size, const QDateTime& date)
{
    const QString when = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    if (folder)
        return QStringLiteral("Folder, modified %1").arg(when);
    return QStringLiteral("%1, modified %2").arg(FormatFileSize(QStringLiteral(" "), size), when);
}

} // namespace

TConflictDialog::TConflictDialog(const TConflictInfo& info, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConflictDialog"));
    setWindowTitle(QStringLiteral("Name Conflict"));
    const QString name = QFileInfo(info.Target).fileName();
    const QString folder = QFileInfo(info.Target).absolutePath();
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    // Keeps a file name that contains markup characters from being shown as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // All three values go in with a single arg call, so a "%2" inside a folder name is not taken
    // for a placeholder.
    text->setText(QStringLiteral("The folder \"%1\" already holds %2 named \"%3\".")
                      .arg(folder, info.TargetIsFolder ? QStringLiteral("a folder") : QStringLiteral("a file"), name));
    layout->addWidget(text);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Existing:"), this), 0, 0);
    grid->addWidget(new QLabel(Describe(info.TargetIsFolder, info.TargetSize, info.TargetDate), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("New:"), this), 1, 0);
    grid->addWidget(new QLabel(Describe(info.SourceIsFolder, info.SourceSize, info.SourceDate), this), 1, 1);
    layout->addLayout(grid);
    if (info.SourceIsFolder && info.TargetIsFolder) {
        auto* note = new QLabel(QStringLiteral("Merging puts the folder's contents into the existing folder; "
                                               "you are asked again for each file that clashes."),
                                this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    FApplyToAll = new QCheckBox(QStringLiteral("Apply to all conflicts"), this);
    FApplyToAll->setObjectName(QStringLiteral("ChkApplyToAll"));
    layout->addWidget(FApplyToAll);

    auto* buttons = new QDialogButtonBox(this);
    // Buttons with ActionRole do not close the dialog by themselves, so each click goes to Choose
    // with its own copy of the choice.
    auto add = [&](const QString& caption, const QString& objectName, TConflictChoice choice) {
        QPushButton* b = buttons->addButton(caption, QDialogButtonBox::ActionRole);
        b->setObjectName(objectName);
        connect(b, &QPushButton::clicked, this, [this, choice] { Choose(choice); });
        return b;
    };
    if (info.ReplaceAllowed())
        add(info.SourceIsFolder ? QStringLiteral("&Merge") : QStringLiteral("&Replace"), QStringLiteral("BntReplace"),
            TConflictChoice::Replace);
    // As the default button, Skip makes the Enter key leave both items untouched.
    add(QStringLiteral("&Skip"), QStringLiteral("BntSkip"), TConflictChoice::Skip)->setDefault(true);
    add(QStringLiteral("&Keep Both"), QStringLiteral("BntKeepBoth"), TConflictChoice::KeepBoth);
    add(QStringLiteral("Cancel"), QStringLiteral("BntCancel"), TConflictChoice::Cancel);
    layout->addWidget(buttons);
}

// Ends with accept() even for Cancel, so ConflictNow finds that choice in Answer(); a dialog
// closed in any other way is rejected, and ConflictNow turns that into Cancel itself.
void TConflictDialog::Choose(TConflictChoice choice)
{
    FAnswer.Choice = choice;
    FAnswer.ApplyToAll = FApplyToAll->isChecked();
    accept();
}

TDialogPrompts::TDialogPrompts(QWidget* owner) : FOwner(owner) {}

template <typename R, typename F>
R TDialogPrompts::OnUiThread(F f)
{
    // A blocking queued call to the current thread would wait for itself forever, so in that case
    // the question is asked directly.
    if (QThread::currentThread() == thread())
        return f();
    R result{};
    // The lambdas may refer to local variables of the caller because this call returns only after
    // they have run.
    QMetaObject::invokeMethod(
        this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

TConflictAnswer TDialogPrompts::ConflictNow(QWidget* owner, const TConflictInfo& info)
{
    TConflictDialog dialog(info, owner);
    if (dialog.exec() != QDialog::Accepted)
        return TConflictAnswer{TConflictChoice::Cancel, false};
    return dialog.Answer();
}

TErrorChoice TDialogPrompts::ErrorNow(QWidget* owner, const QString& message, bool moreItems)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::NoButton, owner);
    // With no items left there is nothing to choose, so the box has just an OK button, and Skip is
    // the answer that stops nothing.
    if (!moreItems) {
        box.addButton(QMessageBox::Ok);
        box.exec();
        return TErrorChoice::Skip;
    }
    QPushButton* skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(skip);
    box.exec();
    return box.clickedButton() == skip ? TErrorChoice::Skip : TErrorChoice::Cancel;
}

TTrashFailureChoice TDialogPrompts::TrashFailureNow(QWidget* owner, const QString& path)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                    FillPlaceholders(QStringLiteral("\"%1%\" cannot be moved to the Trash.\n\n"
                                                    "Do you want to delete it permanently?"),
                                     QFileInfo(path).fileName()),
                    QMessageBox::NoButton, owner);
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* yesAll = box.addButton(QMessageBox::YesToAll);
    QPushButton* no = box.addButton(QMessageBox::No);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return TTrashFailureChoice::DeletePermanently;
    if (box.clickedButton() == yesAll)
        return TTrashFailureChoice::DeleteAllPermanently;
    if (box.clickedButton() == no)
        return TTrashFailureChoice::Skip;
    // The Cancel button, Escape and closing the box all end here.
    return TTrashFailureChoice::Cancel;
}

TConflictAnswer TDialogPrompts::AskConflict(const TConflictInfo& info)
{
    return OnUiThread<TConflictAnswer>([&] { return ConflictNow(FOwner, info); });
}

TErrorChoice TDialogPrompts::AskError(const QString& message, bool moreItems)
{
    return OnUiThread<TErrorChoice>([&] { return ErrorNow(FOwner, message, moreItems); });
}

TTrashFailureChoice TDialogPrompts::AskTrashFailure(const QString& path)
{
    return OnUiThread<TTrashFailureChoice>([&] { return TrashFailureNow(FOwner, path); });
}
