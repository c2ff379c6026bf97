#pragma once
// The thumbnail database manager: shows the file's size and the number of cached folders, drops
// the least recently visited folders and compacts the file ("Optimize"), empties the database,
// clears the listed folder's cache, and opens the folder that holds the file.
//
// The dialog is modal, but the program keeps running under it (a change on disk may restart the
// thumbnail worker), so every operation stops the worker before it touches the database and lets
// the host re-list afterwards. Compaction runs off the UI thread; the dialog shows its progress.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class TThumbnailDatabase;

// What the manager needs from the program.
struct TDatabaseManagerHost {
    std::function<void()> StopBackgroundWork; // returns once the worker has ended
    std::function<void()> ResumeAfterChange;  // re-activate the folder's slot, restart the worker
    std::function<int()> ThumbWidth;          // width of the thumbnail size in force
    std::function<QString()> CurrentFolder;   // listed folder ("" or "*" when none)
    std::function<bool()> IsFullScreen;
    std::function<bool()> WorkerIdle;
    std::function<void(const QString& folder)> OpenFolder; // shows a folder in the file manager
};

class TThumbnailDatabaseManager : public QDialog {
    Q_OBJECT
public:
    TThumbnailDatabaseManager(TThumbnailDatabase& database, TDatabaseManagerHost host, QWidget* parent = nullptr);

    // Reads the size and the used slots into the controls (also done by every show).
    void FormShow();
    void BntOptimizeClick();
    void BntEmptyClick();
    void BntClearFolderClick();
    void BntOpenFolderClick();

    QLabel* SizeLabel() const { return FSizeLabel; }
    QLabel* NLabel() const { return FNLabel; }
    QSlider* NSlide() const { return FNSlide; }
    QSpinBox* NEdit() const { return FNEdit; }
    QProgressBar* PBar() const { return FPBar; }

    // "12.34 MB": bytes / 1048576 with group separators and two decimals.
    static QString MegabytesText(qint64 bytes);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetBusy(bool busy);
    int SizeIndexOfThumbWidth() const;

    TThumbnailDatabase& FDatabase;
    TDatabaseManagerHost FHost;
    QLabel* FSizeCaption;
    QLabel* FSizeLabel;
    QLabel* FNLabel;
    QLabel* FProcessing;
    QSlider* FNSlide;
    QSpinBox* FNEdit;
    QProgressBar* FPBar;
    QPushButton* FBntOpenFolder;
    QPushButton* FBntOptimize;
    QPushButton* FBntEmpty;
    QPushButton* FBntClearFolder;
    QPushButton* FBntClose;
    bool FBusy = false;
};

// The menu's "Thumbnail Database Manager": refuses with a message when the database is off or the
// worker is busy, else shows the manager modally.
void OpenThumbnailDatabaseManager(QWidget* owner, TThumbnailDatabase& database, const TDatabaseManagerHost& host);
