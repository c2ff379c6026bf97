// Renders the thumbnail view of a folder at the five sizes into PNG files, to look at the
// drawing with real movie pictures:
//   thumbs_preview <folder> <output-prefix> [names-hidden]
// Each size runs the worker over the folder's movies and sub-folders, then grabs the list.

#include "browser/filelistmodel.h"
#include "thumbs/thumbcelllayout.h"
#include "thumbs/thumbdrawing.h"
#include "thumbs/updatethumbsthread.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QListView>
#include <QTimer>

#include <cstdio>

namespace {

// Plays the part of the main window for the worker, with one plain list view behind it. There is
// no database, so ThumbDatabase gives null. The view and model are borrowed, and both must be set
// before the worker starts, because the callbacks use them without a check.
class PreviewHost : public TThumbsHost {
public:
    TThumbWorkerFlags flags;
    std::vector<TMyMCThumbnailPtr> items;
    NameMap names;
    TThumbListingFacts facts;
    QListView* view = nullptr;
    TFileListModel* model = nullptr;

    TThumbWorkerFlags& WorkerFlags() override { return flags; }
    bool MainWindowReady() const override { return true; }
    TThumbnailDatabase* ThumbDatabase() override { return nullptr; }
    std::vector<TMyMCThumbnailPtr> ListItems() const override { return items; }
    const NameMap& ListNameMap() const override { return names; }
    void ClearNameMap() override {}
    TThumbListingFacts ListingFacts() const override { return facts; }
    int FirstVisibleIndex() const override
    {
        // Probes one point near the top left corner of the viewport instead of asking for the
        // first row. If no cell lies under it, as in an empty list, the answer is -1.
        const QModelIndex index = view->indexAt(QPoint(50, 20));
        return index.isValid() ? index.row() : -1;
    }
    bool ListOnScreen() const override { return true; }
    void RepaintVisibleList() override { view->viewport()->update(); }
    void DrawProducedItem(int index) override { model->ItemChanged(index); }
    void SetThumbGauge(int, int) override {}
};

std::vector<TMyMCThumbnailPtr> listFolder(const QString& folder)
{
    std::vector<TMyMCThumbnailPtr> items;
    const QDir dir(folder);
    // Sub-folders come first, then files, each group by name. The suffix is compared in upper
    // case, so "a.swf" and "a.Swf" both pass, while folders are kept whatever their name.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name)) {
        if (!info.isDir() && info.suffix().toUpper() != QLatin1String("SWF"))
            continue;
        auto item = std::make_shared<TMyMCThumbnail>();
        // The folder path ends in a slash, so joining it directly to ItemName gives the full path.
        item->FolderPath = dir.absolutePath() + QLatin1Char('/');
        item->ItemName = info.fileName();
        item->CaptionText = item->ItemName;
        item->IsFolder = info.isDir();
        item->FileSize = info.isDir() ? 0 : info.size();
        items.push_back(item);
    }
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: thumbs_preview <folder> <output-prefix> [names-hidden]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    // Any third argument hides the names; its text isn't looked at.
    const bool namesHidden = argc > 3;

    for (int sizeIndex = 0; sizeIndex < 5; ++sizeIndex) {
        // Host, model and view are made anew for each size, so no flags or finished pictures carry
        // over from the size before.
        PreviewHost host;
        host.facts.thumbSize = thumbSizeForIndex(sizeIndex);
        host.items = listFolder(folder);
        // The map holds the same shared items as the list, so a change to an item is seen through
        // both.
        for (const auto& item : host.items)
            host.names.append(item);

        TFileListModel model;
        model.SetItems(host.items);
        QListView view;
        view.setModel(&model);
        TThumbnailDelegate delegate(TThumbList::Main);
        TThumbAppearance appearance;
        appearance.fileNamesHidden = namesHidden;
        const TThumbCellLayout layout = thumbCellLayout(host.facts.thumbSize.width(), namesHidden);
        delegate.setCellLayout(layout);
        delegate.setAppearance(appearance);
        view.setItemDelegate(&delegate);
        applyThumbCellLayout(&view, layout);
        applyThumbAppearance(&view, appearance);
        view.resize(900, 620);
        view.show();
        // With at least three rows, row 1 becomes current and row 2 is added to the selection, so
        // the picture also shows those cell states. The check keeps both indexes valid.
        if (view.model()->rowCount() > 2) {
            view.setCurrentIndex(model.index(1, 0));
            view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
        }
        host.view = &view;
        host.model = &model;

        TUpdateThumbsThread::Start(host, true);
        QEventLoop loop;
        QTimer poll;
        // The wait runs an event loop instead of blocking, so the UI thread can still handle
        // events and paint while the worker is busy. The idle flag is looked at every 10 ms, and
        // the loop ends only once it is set.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (host.flags.WorkerIdle.load())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
        // Handles events still queued when the loop quit, so that late updates reach the view
        // before it is grabbed.
        QCoreApplication::processEvents();
        const QString out = QStringLiteral("%1-%2.png").arg(prefix).arg(host.facts.thumbSize.width());
        view.grab().save(out);
        std::printf("%s\n", qPrintable(out));
    }
    return 0;
}
