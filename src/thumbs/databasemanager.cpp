/*
 * Lays out the manager dialog at fixed pixel positions and runs its operations on the thumbnail
 * database. Optimize, Empty and Clear Folder share one order: set FBusy through SetBusy, stop the
 * worker, change the database, let the host resume, then clear FBusy. Optimize does its work on a
 * pool thread while a local event loop keeps the dialog painting; the other two run on the UI
 * thread. FormShow loads the controls from the database, and the slider value it sets is what
 * Optimize later reads as the number of folders to keep. The handlers catch exceptions themselves,
 * so none of them passes through Qt's event dispatch.
 */
#include "thumbs/databasemanager.h"

#include "fileops/messageboxes.h"
#include "fileops/texthelpers.h"
#include "thumbs/thumbnaildatabase.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kClientWidth = 370;
constexpr int kClientHeight = 195;

} // namespace

QString TThumbnailDatabaseManager::MegabytesText(qint64 bytes)
{
    // A default QLocale carries the number options of the application's default locale. Resetting
    // them brings group separators back where those options leave them out.
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    // A negative count is shown as zero, so a file that grew during Optimize reports 0.00 MB
    // saved. For example 1572864 / 1048576 is 1.5, shown as 1.50 MB where the decimal sign is a
    // point.
    return locale.toString(double(qMax<qint64>(0, bytes)) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

// The database is kept by reference and must outlive the dialog, while the host's callbacks are
// stored in it. The widgets are children of the dialog, which deletes them.
TThumbnailDatabaseManager::TThumbnailDatabaseManager(TThumbnailDatabase& database, TDatabaseManagerHost host,
                                                     QWidget* parent)
    : QDialog(parent), FDatabase(database), FHost(std::move(host))
{
    setObjectName(QStringLiteral("TThumbnailDatabaseManager"));
    setWindowTitle(tr("Thumbnail Database Manager"));
    // CustomizeWindowHint with only the title hint asks for a title bar without the usual close
    // button, which leaves the Close button and Escape for leaving by hand.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(kClientWidth, kClientHeight);

    FSizeCaption = new QLabel(tr("Database Size:"), this);
    FSizeCaption->move(12, 14);
    // The caption needs its real width now, because the size value is placed 6 pixels to its right
    // and translated captions differ in length.
    FSizeCaption->adjustSize();
    FSizeLabel = new QLabel(QStringLiteral("0 MB"), this);
    FSizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    QFont bold = FSizeLabel->font();
    bold.setBold(true);
    FSizeLabel->setFont(bold);
    FSizeLabel->setGeometry(FSizeCaption->x() + FSizeCaption->width() + 6, 14, 120, 18);
    FBntOpenFolder = new QPushButton(tr("Open Containing Folder"), this);
    FBntOpenFolder->setObjectName(QStringLiteral("BntOpenFolder"));
    FBntOpenFolder->setGeometry(200, 8, 160, 26);

    auto* count = new QLabel(tr("Current Number of Cached Folders in Database:"), this);
    count->move(12, 46);
    FNSlide = new QSlider(Qt::Horizontal, this);
    FNSlide->setObjectName(QStringLiteral("NSlide"));
    FNSlide->setToolTip(
        tr("Drag the slider to remove (first in first out) a number of cached folders from the database."));
    FNSlide->setSingleStep(1);
    FNSlide->setTickPosition(QSlider::TicksBelow);
    FNSlide->setGeometry(30, 70, 220, 28);
    // Lets eventFilter see the slider's wheel and enter events before the slider does.
    FNSlide->installEventFilter(this);
    auto* zero = new QLabel(QStringLiteral("0"), this);
    zero->move(16, 76);
    FNLabel = new QLabel(QStringLiteral("0"), this);
    FNLabel->setObjectName(QStringLiteral("NLabel"));
    FNLabel->setGeometry(256, 76, 40, 18);
    FNEdit = new QSpinBox(this);
    FNEdit->setObjectName(QStringLiteral("NEdit"));
    FNEdit->setGeometry(296, 70, 64, 26);

    FProcessing = new QLabel(tr("Processing, please wait..."), this);
    FProcessing->setGeometry(12, 108, 340, 18);
    FProcessing->hide();
    FPBar = new QProgressBar(this);
    FPBar->setObjectName(QStringLiteral("PBar"));
    FPBar->setRange(0, 100);
    FPBar->setGeometry(12, 128, 346, 16);
    FPBar->hide();

    FBntOptimize = new QPushButton(tr("Optimize"), this);
    FBntOptimize->setObjectName(QStringLiteral("BntOptimize"));
    FBntEmpty = new QPushButton(tr("Empty"), this);
    FBntEmpty->setObjectName(QStringLiteral("BntEmpty"));
    FBntClearFolder = new QPushButton(tr("Clear Folder"), this);
    FBntClearFolder->setObjectName(QStringLiteral("BntClearFolder"));
    FBntClearFolder->setToolTip(tr("Remove the cached thumbnails of the folder shown in the browser"));
    FBntClose = new QPushButton(tr("Close"), this);
    FBntClose->setObjectName(QStringLiteral("BntClose"));
    int x = 12;
    // Buttons 82 wide at a step of 88 start at 12, 100, 188 and 276. The last one ends at 358,
    // which leaves the same margin of 12 in the 370 pixel client width.
    for (QPushButton* button : {FBntOptimize, FBntEmpty, FBntClearFolder, FBntClose}) {
        button->setGeometry(x, 156, 82, 28);
        // Without auto-default these buttons do not take Enter themselves, so the key travels on
        // to keyPressEvent.
        button->setAutoDefault(false);
        x += 88;
    }

    // Slider and spin box mirror each other, and the comparison ends the exchange: moving the
    // slider to 12 sets the box to 12, whose own signal then finds the slider already there.
    connect(FNSlide, &QSlider::valueChanged, this, [this](int value) {
        if (FNEdit->value() != value)
            FNEdit->setValue(value);
    });
    connect(FNEdit, &QSpinBox::valueChanged, this, [this](int value) {
        if (FNSlide->value() != value)
            FNSlide->setValue(value);
    });
    connect(FBntOptimize, &QPushButton::clicked, this, [this] { BntOptimizeClick(); });
    connect(FBntEmpty, &QPushButton::clicked, this, [this] { BntEmptyClick(); });
    connect(FBntClearFolder, &QPushButton::clicked, this, [this] { BntClearFolderClick(); });
    connect(FBntOpenFolder, &QPushButton::clicked, this, [this] { BntOpenFolderClick(); });
    connect(FBntClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TThumbnailDatabaseManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Stops the worker first, so that the folder count and the file size are read without it changing
// them. Both controls start at the full count, which means that nothing is to be dropped.
void TThumbnailDatabaseManager::FormShow()
{
    try {
        if (FHost.StopBackgroundWork)
            FHost.StopBackgroundWork();
        const int used = FDatabase.UsedSlotCount();
        FNSlide->setRange(0, used);
        FNSlide->setValue(used);
        FNEdit->setRange(0, used);
        // The box must be set after its range. With 150 folders on the first show, the slider's
        // 150 reaches the box while its maximum is still the default 99, and the box pulls the
        // slider back to 99. This call then raises both to 150.
        FNEdit->setValue(used);
        FNLabel->setText(QString::number(used));
        FSizeLabel->setText(MegabytesText(FDatabase.DatabaseFileSize()));
        const QString folder = FHost.CurrentFolder ? FHost.CurrentFolder() : QString();
        FBntClearFolder->setEnabled(!folder.isEmpty() && folder != QLatin1String("*"));
    } catch (...) {
    }
}

void TThumbnailDatabaseManager::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Uses the same 6 pixel gap as the constructor, measured from the caption's current width.
    FSizeLabel->move(FSizeCaption->x() + FSizeCaption->width() + 6, FSizeLabel->y());
}

void TThumbnailDatabaseManager::keyPressEvent(QKeyEvent* event)
{
    // Swallows Escape too while an operation runs; otherwise the dialog could close while the pool
    // thread still works on the database.
    if (FBusy)
        return;
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter that reaches the dialog starts Optimize with the value now on the slider, except when
    // Close has the focus.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != FBntClose) {
        BntOptimizeClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TThumbnailDatabaseManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FNSlide && !FBusy) {
        if (event->type() == QEvent::Wheel) {
            // Only the sign counts, so one wheel event moves the slider by one folder however far
            // the wheel turned. Turning down raises the value: a delta of -120 takes 10 to 11. The
            // event is consumed even at zero, so the slider's own wheel step is not added.
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0)
                FNSlide->setValue(FNSlide->value() + (delta < 0 ? 1 : -1));
            return true;
        }
        // Taking the focus on entry lets the arrow keys move the slider without a click.
        if (event->type() == QEvent::Enter)
            FNSlide->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

// Disabling the controls stops the mouse, while FBusy stops keys and direct calls to the handlers.
// It is a plain flag and does not nest. The progress bar is left to BntOptimizeClick.
void TThumbnailDatabaseManager::SetBusy(bool busy)
{
    FBusy = busy;
    FProcessing->setVisible(busy);
    for (QWidget* control : std::initializer_list<QWidget*>{FBntOptimize, FBntEmpty, FBntClearFolder, FBntClose,
                                                            FNSlide, FNEdit, FBntOpenFolder})
        control->setEnabled(!busy);
}

// Searches box indexes 0 to 4 for the width in force. Without a host callback the width counts as
// 120, and a width that matches no box gives the default index.
int TThumbnailDatabaseManager::SizeIndexOfThumbWidth() const
{
    const int width = FHost.ThumbWidth ? FHost.ThumbWidth() : 120;
    for (int i = 0; i <= 4; ++i) {
        if (ThumbnailBoxForIndex(i).width() == width)
            return i;
    }
    return TThumbnailDatabase::kDefaultSizeIndex;
}

void TThumbnailDatabaseManager::BntOptimizeClick()
{
    if (FBusy)
        return;
    try {
        SetBusy(true);
        if (FHost.StopBackgroundWork)
            FHost.StopBackgroundWork();
        const qint64 before = qMax<qint64>(0, FDatabase.DatabaseFileSize());
        // Read here because widgets belong to the UI thread; the job gets its own copy of the
        // number.
        const int keep = FNSlide->value();
        FPBar->setValue(0);
        FPBar->show();

        // Trimming and compaction run on a pool thread while this one keeps painting; the
        // database belongs to that thread until it ends (the worker is stopped).
        QPointer<QProgressBar> bar = FPBar;
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        // Connected before setFuture, so that even a job that ends at once cannot finish
        // unnoticed.
        connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
        TThumbnailDatabase* database = &FDatabase;
        watcher.setFuture(QtConcurrent::run([database, keep, bar] {
            database->TrimFolderSlots(keep);
            database->Compact([bar](int percent) {
                // The percentage arrives off the UI thread, so it is queued to the thread of the
                // bar. The pointer is tested at delivery because the bar may be gone by then.
                QMetaObject::invokeMethod(
                    bar,
                    [bar, percent] {
                        if (bar)
                            bar->setValue(percent);
                    },
                    Qt::QueuedConnection);
            });
            database->DataBase().Flush();
        }));
        // The loop serves painting and the queued progress calls until finished ends it, and holds
        // mouse and key input back meanwhile. A job that is already done needs no loop.
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // After the loop this no longer waits, but it rethrows an exception thrown in the job,
        // which then ends in the catch below.
        watcher.waitForFinished();
        QThread::msleep(300);
        FPBar->hide();
        FPBar->setValue(0);
        hide();
        // Measured before the host resumes, so that newly stored thumbnails are not counted.
        const qint64 after = qMax<qint64>(0, FDatabase.DatabaseFileSize());
        if (FHost.ResumeAfterChange)
            FHost.ResumeAfterChange();
        // The dialog is hidden by now, so the message belongs to the parent window. A file that
        // went from 10485760 to 7340032 bytes is reported as 7.00 MB with 3.00 MB saved.
        ShowInformation(parentWidget(),
                        FillPlaceholders(tr("Database optimization has finished, the current Size of Database is: "
                                            "%1% (%2% saved)."),
                                         MegabytesText(after), MegabytesText(before - after)));
        SetBusy(false);
        accept();
    } catch (...) {
        SetBusy(false);
    }
}

void TThumbnailDatabaseManager::BntEmptyClick()
{
    if (FBusy)
        return;
    try {
        // Asked before SetBusy and before the worker is stopped, so Cancel leaves nothing to undo.
        if (!AskOkCancel(this, tr("Do you want to empty the database (No changes will be made to the settings) ?")))
            return;
        SetBusy(true);
        FProcessing->hide();
        if (FHost.StopBackgroundWork)
            FHost.StopBackgroundWork();
        // Kept for the steps after Close, which remove the file and create the new one at the same
        // place.
        const QString path = FDatabase.DatabasePath();
        FDatabase.Close();
        QFile::remove(path);
        // Tests for the file and not the result of remove, which is also false when there was no
        // file to delete.
        if (QFileInfo::exists(path)) {
            ShowError(this, tr("Failed to empty the database"));
            SetBusy(false);
            reject();
            return;
        }
        FDatabase.CreateThumbnailDatabase(path);
        // The new file has to record the thumbnail size in force before the host resumes work on
        // it.
        FDatabase.WriteThumbnailSizeIndex(SizeIndexOfThumbWidth());
        if (FHost.ResumeAfterChange)
            FHost.ResumeAfterChange();
        ShowInformation(this, FillPlaceholders(tr("Database is empty, the current Size of Database is: %1%."),
                                               MegabytesText(FDatabase.DatabaseFileSize())));
        SetBusy(false);
        accept();
    } catch (...) {
        SetBusy(false);
    }
}

void TThumbnailDatabaseManager::BntClearFolderClick()
{
    if (FBusy)
        return;
    try {
        const QString folder = FHost.CurrentFolder ? FHost.CurrentFolder() : QString();
        // Repeats the test that enables the button, since this method can also be called without
        // it.
        if (folder.isEmpty() || folder == QLatin1String("*"))
            return;
        SetBusy(true);
        FProcessing->hide();
        if (FHost.StopBackgroundWork)
            FHost.StopBackgroundWork();
        FDatabase.ClearFolderCache(folder);
        // Both flushes come before the host resumes, ahead of anything a restarted worker writes.
        FDatabase.FlushIfDirty();
        FDatabase.DataBase().Flush();
        if (FHost.ResumeAfterChange)
            FHost.ResumeAfterChange();
        SetBusy(false);
        // Must follow SetBusy(false), which enables Clear Folder unconditionally; FormShow then
        // sets that button by the listed folder again.
        FormShow();
    } catch (...) {
        SetBusy(false);
    }
}

// Only asks for the path and leaves the database alone, so the worker keeps running. A missing
// directory or callback makes the click do nothing.
void TThumbnailDatabaseManager::BntOpenFolderClick()
{
    try {
        const QString folder = QFileInfo(FDatabase.DatabasePath()).absolutePath();
        if (QFileInfo(folder).isDir() && FHost.OpenFolder)
            FHost.OpenFolder(folder);
    } catch (...) {
    }
}

void OpenThumbnailDatabaseManager(QWidget* owner, TThumbnailDatabase& database, const TDatabaseManagerHost& host)
{
    try {
        if (!database.DatabaseOn()) {
            ShowInformation(owner, QObject::tr("Database is turned off. To turn on database again, go to the "
                                               "\"Thumbnail\" tab in Settings (Press F12)."));
            return;
        }
        // A host without this callback counts as idle. The test applies to opening only; the
        // operations stop the worker themselves.
        if (host.WorkerIdle && !host.WorkerIdle()) {
            ShowInformation(owner, QObject::tr("Background thread is busy scanning the current folder, try it later!"));
            return;
        }
        TThumbnailDatabaseManager manager(database, host, owner);
        // Blocks until the dialog closes, so the manager on the stack and the caller's database
        // stay valid throughout.
        manager.exec();
    } catch (...) {
    }
}
