#pragma once
// "File Properties" / "Folder Properties": what the file system says about the chosen items
// (name, type, folder, size, dates, permissions). Read-only.

#include <QDialog>
#include <QStringList>

class TPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    TPropertiesDialog(const QStringList& paths, QWidget* parent);
    // The rows shown, as "label: value" texts (for tests and the accessible description).
    QStringList Rows() const { return FRows; }

private:
    QStringList FRows;
};

// Size of a folder's files, counted to a bound so that a huge tree cannot stall the program;
// `complete` says whether the whole tree was counted.
qint64 FolderContentSize(const QString& folder, int& files, int& folders, bool& complete);

// "rwxr-x---" style text of a path's permissions.
QString PermissionText(const QString& path);
