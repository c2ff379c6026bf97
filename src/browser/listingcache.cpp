// The listing's use of the thumbnail cache: open at start, a slot per listed folder, the first
// screenful of cached pictures before the list is shown.
#include "frame/mainframe_p.h"

#include "app/settingsfolder.h"
#include "thumbs/folderpictures.h"

#include <QListView>
#include <QStackedWidget>

// Shields the frame from thumbnail cache failures: exceptions from the database end here, as -1
// when opening and silently when closing or loading. A load first activates the slot of the
// current folder, then hands the database a context of settings, sizes and callbacks that work
// back on the frame and its model. Whichever path is taken, the load ends in RevealList.
int TMainFrame::OpenThumbnailDatabase()
{
    try {
        return d->db.OpenAtStartup(d->settings->ThumbnailSize);
    } catch (...) {
        return -1;
    }
}

void TMainFrame::CloseThumbnailDatabase()
{
    try {
        d->db.Close();
    } catch (...) {
    }
}

void TMainFrame::LoadCachedThumbnails()
{
    try {
        // The slot is requested only while the database is on. Without a slot the list is shown at
        // once, with no cached pictures.
        if (!d->databaseOn || !d->db.ActivateFolderSlot(d->currentFolder)) {
            RevealList();
            return;
        }
        TCacheLoadContext context;
        context.Names = &d->nameMap;
        context.ShowFolders = d->settings->ShowFolders;
        context.BrowserContent = d->settings->BrowserContent;
        context.Extensions = d->supportedExtensions.values();
        const QSize area = d->listStack->size();
        const auto [reveal, stop] = TThumbnailDatabase::RevealAndStopCounts(
            !IsBrowserView(), area.width(), area.height(), d->thumbWidth, d->thumbHeight);
        context.RevealCount = reveal;
        context.StopCount = stop;
        context.RevealList = [this] { RevealList(); };
        const int width = d->thumbWidth;
        context.GiveBaseFolderPicture = [width](TMyMCThumbnail& item) { item.ThumbBitmap = baseFolderPicture(width); };
        context.FillReportColumns = [this](int index, TMyMCThumbnail&) { d->model->ItemChanged(index); };
        d->db.LoadCachedThumbnails(context);
    } catch (...) {
    }
    // Also reached after an exception, so a failed load cannot leave the list hidden. It may be
    // the second call, after the one made through the context.
    RevealList();
}
