// Changing the thumbnail size, and what the database manager and the settings window need of the
// frame's database.
#include "frame/mainframe.h"

#include "browser/filelistmodel.h"
#include "fileops/guarded.h"
#include "fileops/messageboxes.h"
#include "fileops/texthelpers.h"
#include "frame/framelayout.h"
#include "settings/programsettings.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/thumbworker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

TThumbnailDatabase* TMainFrame::ThumbDatabase() { return FDatabase.get(); }

bool TMainFrame::WorkerIdle() const { return FWorker->Idle(); }

void TMainFrame::SetDatabaseOn(bool on)
{
    FDatabaseOn = on;
    FDatabase->SetDatabaseOn(on);
}

void TMainFrame::ConnectSizeCombo()
{
    // The size box debounces: a quick run through the entries asks once, for the last one.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this] { RequestThumbnailSize(FLayout->SizeCombo()->currentIndex()); });
    connect(FLayout->SizeCombo(), &QComboBox::currentIndexChanged, timer, qOverload<>(&QTimer::start));
}

void TMainFrame::RequestThumbnailSize(int sizeIndex)
{
    if (!MainWindowReady())
        return;
    Guarded([&] {
        if (sizeIndex < 0 || sizeIndex > 4)
            return;
        const QSize box = ThumbnailBoxForIndex(sizeIndex);
        if (box.width() == ThumbWidth())
            return;
        if (QAbstractItemView* list = ActiveListView())
            list->setFocus();
        const QString question = FillPlaceholders(QStringLiteral("Do you want to change the thumbnail size to %1% ?"),
                                                  QStringLiteral("%1 x %2").arg(box.width()).arg(box.height()));
        if (AskYesNo(DialogOwnerHandle(), question))
            ApplyThumbnailSize(sizeIndex);
        else
            ApplyThumbSize(FListing->ThumbSizeIndex()); // every size box back to the size in force
    });
}

void TMainFrame::ApplyThumbnailSize(int sizeIndex)
{
    Guarded([&] {
        const int index = NormalizedSizeIndex(sizeIndex);
        if (ThumbnailBoxForIndex(index).width() == ThumbWidth())
            return;
        // The worker stops for the new database and starts on the new size at the pause's end.
        TThumbWorker::TPause pause(*FWorker);
        if (FDatabaseOn) {
            const QString path = FDatabase->DatabasePath();
            FDatabase->Close();
            QFile::remove(path);
            if (QFileInfo::exists(path)) {
                ShowError(
                    DialogOwnerHandle(),
                    QStringLiteral("Failed to change thumbnail size. The thumbnail database file cannot be reset."));
                ApplyThumbSize(FListing->ThumbSizeIndex());
                return;
            }
            FDatabase->CreateThumbnailDatabase(path);
        }
        FDatabase->WriteThumbnailSizeIndex(index);
        ApplyThumbSize(index);
        FSettings->ThumbnailSize = index;
        // The list keeps its items and scroll position; every picture is made again.
        if (TFileListModel* model = ListModel()) {
            const auto& items = model->Items();
            for (int row = 0; row < int(items.size()); ++row) {
                TMyMCThumbnail* item = items[size_t(row)].get();
                if (item && !item->ThumbBitmap.isNull()) {
                    item->ThumbReady = false;
                    item->LabelText.clear();
                    item->FullScreenLabelText.clear();
                }
            }
        }
        if (QAbstractItemView* list = ActiveListView())
            list->viewport()->update();
        ResumeAfterDatabaseChange();
    });
}

void TMainFrame::ResumeAfterDatabaseChange()
{
    Guarded([&] {
        const QString folder = CurrentFolder();
        if (folder.isEmpty() || folder == QLatin1String("*") || !QFileInfo(folder).isDir())
            return;
        if (FDatabaseOn)
            FDatabase->ActivateFolderSlot(folder);
        FWorker->Start(true);
    });
}
