/*
 * Shows two modal dialogs that edit the text of a favorite or an external program. Both follow one
 * pattern: a form on the stack, the location as a label that can be copied but not changed, then
 * exec(). They store nothing; the caller gets the texts or nullopt and decides what to do with
 * them.
 */
#include "settings/settingsprompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

// The name comes back as typed, not trimmed and possibly empty, so the caller has to tell a blank
// name from a cancelled dialog (nullopt).
std::optional<QString> AskFavoriteDisplayName(QWidget* owner, const QString& folder, const QString& proposed)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QObject::tr("Display Name"));
    auto* layout = new QFormLayout(&dialog);
    auto* location = new QLabel(folder, &dialog);
    location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* name = new QLineEdit(proposed, &dialog);
    name->setObjectName(QStringLiteral("FavoriteName"));
    // With the whole proposal selected, typing replaces it.
    name->selectAll();
    layout->addRow(QObject::tr("Folder:"), location);
    layout->addRow(QObject::tr("Display Name:"), name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    // Resized after the last row is added, because sizeHint() takes its height from the finished
    // layout.
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return name->text();
}

std::optional<std::pair<QString, QString>> AskExternalProgramFields(QWidget* owner, const QString& path,
                                                                    const QString& name, const QString& parameters)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QObject::tr("External Program"));
    auto* layout = new QFormLayout(&dialog);
    auto* location = new QLabel(path, &dialog);
    location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* nameEdit = new QLineEdit(name, &dialog);
    nameEdit->setObjectName(QStringLiteral("ProgramName"));
    auto* parametersEdit = new QLineEdit(parameters, &dialog);
    parametersEdit->setObjectName(QStringLiteral("ProgramParameters"));
    layout->addRow(QObject::tr("Program:"), location);
    layout->addRow(QObject::tr("Name:"), nameEdit);
    layout->addRow(QObject::tr("Parameters:"), parametersEdit);
    layout->addRow(new QLabel(QObject::tr("\"(filename)\" stands for the selected files."), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    dialog.resize(460, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The order is name first, parameters second; both are plain strings, so a swap would still
    // compile.
    return std::pair{nameEdit->text(), parametersEdit->text()};
}
