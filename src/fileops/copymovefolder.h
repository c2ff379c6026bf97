#pragma once
// "Copy to Folder..." / "Move to Folder...": the destination chooser with the recent destinations,
// the favorite folders, a text field that completes folder names, and a folder browser. A typed
// folder that does not exist can be created on the spot.

#include <QDialog>
#include <QPair>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class TCopyMoveFolder : public QDialog {
    Q_OBJECT
public:
    enum Mode { CopyMode = 0, MoveMode = 1 };

    explicit TCopyMoveFolder(QWidget* parent);

    // The stored history text (read when set, written back by HistoryText after every close).
    void SetHistoryText(const QString& text);
    QString HistoryText() const;
    QStringList History() const { return FHistory; }

    // Favorite folders as (name, location); those whose folder is missing are not shown.
    void SetFavorites(const QList<QPair<QString, QString>>& favorites);
    // Called by "Organize Favorites"; returns the favorites afterwards.
    std::function<QList<QPair<QString, QString>>()> OrganizeFavorites;

    // The listed folder, against which relative names are expanded.
    void SetCurrentFolder(const QString& folder) { FCurrentFolder = folder; }
    // The folder browser's remembered start folder (read and updated by "Browse").
    void SetBrowseFolder(const QString& folder) { FBrowseFolder = folder; }
    QString BrowseFolder() const { return FBrowseFolder; }

    // Shows the dialog modally; the accepted destination, empty when cancelled.
    QString Choose(Mode mode, int count);
    QString Destination() const { return FDestination; }

    // Parts the tests drive.
    QLineEdit* FolderText() const { return FFolderText; }
    QTreeWidget* HistoryList() const { return FHisList; }
    QTabWidget* Pages() const { return FPages; }
    void BntOKClick();
    void BntClearClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillHistoryList();
    void FillFavoritesList();
    void PagesChange();
    bool ConfirmKey(QKeyEvent* event);
    void BntFolderSelectClick();
    void Accept(const QString& path);

    Mode FMode = CopyMode;
    QStringList FHistory;
    QList<QPair<QString, QString>> FFavorites;
    QString FCurrentFolder;
    QString FBrowseFolder;
    QString FDestination;
    QLineEdit* FFolderText = nullptr;
    QTabWidget* FPages = nullptr;
    QTreeWidget* FHisList = nullptr;
    QTreeWidget* FFavList = nullptr;
    QPushButton* FBntClear = nullptr;
    QPushButton* FBntFav = nullptr;
    QPushButton* FBntOK = nullptr;
    QPushButton* FBntCancel = nullptr;
};
