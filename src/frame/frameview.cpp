// View styles, browser/windowed view, list helpers and the operations other parts share.
#include "frame/mainframe_p.h"

#include "app/mainwin.h"
#include "fileops/pathhelpers.h"
#include "fileops/shellservices.h"
#include "fileops/windowhelpers.h"
#include "player/flashplayercontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

// Wires the widgets to the frame. Each connection names the frame as its context object, so Qt
// drops it when the frame is destroyed and a late signal cannot reach a lambda holding a dead
// pointer.
void TMainFrame::ConnectSignals()
{
    Impl* p = d.get();
    connect(p->tree, &TFolderTree::FolderSelected, this, [this](const QString& folder) { DirTreeChange(folder); });
    connect(p->selection, &QItemSelectionModel::currentRowChanged, this,
            [p](const QModelIndex& current) { p->ListViewChange(current.row()); });
    // Both views share this handler. It acts on folders only; activating a movie row falls through
    // here without effect.
    auto activate = [this, p](const QModelIndex& index) {
        const TMyMCThumbnailPtr item = p->model->Item(index.row());
        if (!item || !item->IsFolder || !p->Ready())
            return;
        OpenFolderViaTree(item->FullPath());
    };
    connect(p->listView, &QAbstractItemView::activated, this, activate);
    connect(p->reportView, &QAbstractItemView::activated, this, activate);
    connect(p->bntPlay, &QToolButton::clicked, this, &TMainFrame::Play);
    connect(p->bntPause, &QToolButton::clicked, this, &TMainFrame::Pause);
    connect(p->bntStop, &QToolButton::clicked, this, &TMainFrame::StopMovie);
    connect(p->bntPrevious, &QToolButton::clicked, this, [this] { PreviousFile(Settings().RepeatMode); });
    connect(p->bntNext, &QToolButton::clicked, this, [this] { NextFile(Settings().RepeatMode); });
    connect(p->bntTree, &QToolButton::clicked, this, [this] { ToggleView(); });
    connect(p->bntSmallIcons, &QToolButton::clicked, this, [this] { SetViewStyle(SmallIcons); });
    connect(p->bntReport, &QToolButton::clicked, this, [this] { SetViewStyle(Report); });
    connect(p->bntThumbnails, &QToolButton::clicked, this, [this] { SetViewStyle(Thumbnails); });
    // "*" as the current folder stands for the list of drives, which is listed again through an
    // empty name. An empty current folder means nothing was listed yet, so there is nothing to
    // refresh.
    connect(p->bntRefresh, &QToolButton::clicked, this, [this, p] {
        if (p->currentFolder == QStringLiteral("*"))
            ListFolder(QString());
        else if (!p->currentFolder.isEmpty())
            OpenFolderNow(p->currentFolder);
    });
    connect(p->bntUp, &QToolButton::clicked, this, [this, p] {
        if (p->currentFolder.isEmpty() || p->currentFolder == QStringLiteral("*") || p->currentFolder == u"/")
            return;
        // The trailing separator has to go first: QFileInfo("/a/b/").path() gives "/a/b", the
        // folder itself, while "/a/b" gives the parent "/a".
        const QString current = WithoutTrailingBackslash(p->currentFolder);
        const QString parent = QFileInfo(current).path();
        // Set before the parent is opened, so that the listing can put the focus on the folder
        // just left.
        p->itemToFocus = current;
        p->scrollToFocus = true;
        OpenFolderViaTree(parent);
    });
    connect(p->sortCombo, &QComboBox::currentIndexChanged, this, [p](int index) { p->SortComboChange(index); });
    connect(p->reportView->header(), &QHeaderView::sectionClicked, this, [p](int column) { p->ColumnClick(column); });
    connect(p->chkAudio, &QCheckBox::toggled, this, [p](bool on) {
        TFlashPlayerControl::SetSoundEnabled(on);
        p->speakerOn->setVisible(on);
        p->speakerOff->setVisible(!on);
    });
    // The player control may not exist yet, in which case the check box changes and nothing else
    // happens.
    connect(p->checkOriginalSize, &QCheckBox::toggled, this, [p](bool on) {
        if (p->fpc)
            p->fpc->SetScaleMode(on ? TFlashPlayerControl::ScaleNoScale : TFlashPlayerControl::ScaleShowAll);
    });
    // Text that is not an existing folder is ignored and stays in the box for correction.
    connect(p->locationBox->lineEdit(), &QLineEdit::returnPressed, this, [this, p] {
        const QString text = p->locationBox->currentText().trimmed();
        if (!text.isEmpty() && QFileInfo(text).isDir())
            OpenFolderViaTree(text);
    });
    // Unlike a typed location, picking the folder already shown does nothing. The current folder
    // is compared in its form with a trailing separator, so the row's text gets one first.
    connect(p->locationBox, &QComboBox::activated, this, [this, p](int index) {
        const QString text = p->locationBox->itemText(index);
        if (QFileInfo(text).isDir() && WithTrailingBackslash(text) != p->currentFolder)
            OpenFolderViaTree(text);
    });
}

// The tree's selection moved: list through the folder-changed timer, unless the folder is the one
// already asked for or shown (navigation elsewhere moved the tree along).
void TMainFrame::DirTreeChange(const QString& folder)
{
    // Exceptions end here because this runs from a signal, and Qt does not support throwing
    // through its signal delivery.
    try {
        if (!d->tree->HasSelection() || !d->treeEventsEnabled || !d->Ready() || d->tree->Tag == 1)
            return;
        const bool computer = d->tree->SelectedIsComputer();
        if (computer) {
            if (d->currentFolder == QStringLiteral("*"))
                return;
            // The drives have no path, so a marker goes into the requested folder and the pending
            // folder is left empty.
            d->requestedFolder = QStringLiteral("DRIVES");
            d->pendingFolder.clear();
        } else {
            const QString path = WithTrailingBackslash(folder);
            // All sides are compared with a trailing separator, so "/a" and "/a/" count as the
            // same folder and do not start a second listing.
            if (path.isEmpty() || path == WithTrailingBackslash(d->requestedFolder)
                || path == WithTrailingBackslash(d->currentFolder))
                return;
            d->requestedFolder = path;
            d->pendingFolder = path;
        }
        // Starting a running timer restarts it, so selection changes less than 10 ms apart lead to
        // one listing, of the last folder.
        d->folderChangedTimer.start(10);
    } catch (...) {
    }
}

// Small icons and thumbnails are two modes of the same list view; only the report has a widget of
// its own.
QAbstractItemView* TMainFrame::Impl::CurrentView() const
{
    return style == Report ? static_cast<QAbstractItemView*>(reportView) : listView;
}

// The focused row is the selection model's current index, which need not be selected. Without one
// the result is -1.
int TMainFrame::Impl::FocusedRow() const
{
    const QModelIndex current = selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Focus a row; with `select`, it becomes the only selected row.
void TMainFrame::Impl::SetCurrentRow(int row, bool select)
{
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    // NoUpdate moves the focus and leaves the selection alone. In both cases a changed row emits
    // currentRowChanged, which ConnectSignals leads to ListViewChange.
    const auto flags = select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                              : QItemSelectionModel::NoUpdate;
    selection->setCurrentIndex(index, flags);
}

// Changes the selection but not the current index, so ListViewChange does not run as it can after
// SetCurrentRow.
void TMainFrame::Impl::SelectRowsOnly(int row)
{
    const QModelIndex index = model->index(row, 0);
    if (index.isValid())
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Scrolls the view in use only; the other keeps its position until SetViewStyle switches to it and
// scrolls again.
void TMainFrame::Impl::ScrollRowIntoView(int row, bool nearMiddle)
{
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    CurrentView()->scrollTo(index, nearMiddle ? QAbstractItemView::PositionAtCenter
                                              : QAbstractItemView::EnsureVisible);
}

void TMainFrame::Impl::ApplyListHints()
{
    // Tool tips on items follow the setting; the model supplies them, the views show them.
    const bool hints = settings->ShowFloatingHintBox;
    listView->setAttribute(Qt::WA_AlwaysShowToolTips, hints);
    // -1 lets Qt choose the time from the length of the text; 1 millisecond takes the tip away
    // practically at once.
    listView->viewport()->setToolTipDuration(hints ? -1 : 1);
    reportView->viewport()->setToolTipDuration(hints ? -1 : 1);
}

// Depends on the current style, so it has to run again after each style change, as SetViewStyle
// does.
void TMainFrame::Impl::SetItemCaptions()
{
    model->SetCaptionMode(style == Thumbnails && fileNamesHidden ? TFileListModel::BlankCaptions
                                                                  : TFileListModel::RealCaptions);
}

TMainFrame::ViewStyle TMainFrame::CurrentViewStyle() const { return d->style; }

void TMainFrame::SetViewStyle(ViewStyle style)
{
    try {
        // Runs before the early return, so asking for the style already shown still selects the
        // focused row.
        EnsureFocusedSelected();
        if (d->style == style)
            return;
        // Must be read before the style changes, because CurrentView picks the widget by style.
        const bool hadFocus = d->CurrentView()->hasFocus();
        d->style = style;
        QListView* list = d->listView;
        switch (style) {
        // The list view is shared with the thumbnails, so this case sets the whole item geometry
        // anew. Items fill downwards and wrap into columns 200 pixels wide: at 20 pixels a row, a
        // viewport 100 pixels high holds 5 rows.
        case SmallIcons:
            d->model->SetThumbnailMode(false, d->thumbWidth, d->thumbHeight);
            list->setViewMode(QListView::ListMode);
            list->setFlow(QListView::TopToBottom);
            list->setWrapping(true);
            list->setIconSize(QSize(16, 16));
            list->setGridSize(QSize(200, 20));
            list->setSpacing(0);
            d->listStack->setCurrentWidget(list);
            break;
        case Report:
            d->model->SetThumbnailMode(false, d->thumbWidth, d->thumbHeight);
            d->listStack->setCurrentWidget(d->reportView);
            break;
        case Thumbnails:
            d->ApplyThumbDrawing();
            d->model->SetThumbnailMode(true, d->thumbWidth, d->thumbHeight);
            d->listStack->setCurrentWidget(list);
            break;
        }
        d->SetItemCaptions();
        d->bntSmallIcons->setChecked(style == SmallIcons);
        d->bntReport->setChecked(style == Report);
        d->bntThumbnails->setChecked(style == Thumbnails);
        ScrollSelectionIntoView();
        // Small icons and report take the focus in any case; thumbnails take it only if the
        // previous view had it.
        if (hadFocus || style != Thumbnails)
            FocusIfActive(d->CurrentView());
    } catch (...) {
    }
}

bool TMainFrame::IsFullScreen() const { return false; }
// The tree button's checked state is the record of which view is shown. ToggleView sets it along
// with the panels, and the two must stay in step.
bool TMainFrame::IsWindowedView() const { return !IsFullScreen() && !d->bntTree->isChecked(); }
bool TMainFrame::IsBrowserView() const { return !IsFullScreen() && d->bntTree->isChecked(); }
QAbstractItemView* TMainFrame::ActiveListView() const { return d->CurrentView(); }

QWidget* TMainFrame::DialogOwnerHandle() const
{
    if (d->mainWin)
        return d->mainWin;
    return window();
}

void TMainFrame::ToggleView()
{
    try {
        // The direction comes from the panel itself and not from the button, whose state is set
        // below to match.
        const bool toWindowed = d->shellPanel->isVisible();
        SetRedraw(this, true);
        if (toWindowed) {
            // Measured before anything is hidden, because the splitters hand the freed space to
            // the remaining panels.
            d->rememberedLeftWidth = d->leftPanel->width();
            d->rememberedPreviewHeight = d->imageMainPanel->height();
            d->shellPanel->hide();
            d->tree->hide();
            d->bntTree->setChecked(false);
            d->bntTree->setToolTip(QStringLiteral("Switch to Browser View"));
        } else {
            d->shellPanel->show();
            d->tree->show();
            const int total = d->mainSplitter->width();
            // 0 means no size was remembered yet and selects the default. With a splitter 1200
            // pixels wide, 401 for the left panel leaves 799 for the list. The lower bound of 1
            // keeps a narrow window from yielding a zero or negative size.
            const int left = d->rememberedLeftWidth > 0 ? d->rememberedLeftWidth : 401;
            d->mainSplitter->setSizes({left, std::max(1, total - left)});
            const int height = d->leftSplitter->height();
            const int preview = d->rememberedPreviewHeight > 0 ? d->rememberedPreviewHeight : 301;
            // The preview keeps its height and the tree gets the rest: 700 high with a preview of
            // 301 leaves the tree 399.
            d->leftSplitter->setSizes({std::max(1, height - preview), preview});
            d->bntTree->setChecked(true);
            d->bntTree->setToolTip(QStringLiteral("Switch to Windowed View"));
        }
        SetRedraw(this, false);
        // The menu text names the view that the next toggle leads to, not the one now shown.
        if (d->mainWin)
            if (QAction* action = d->mainWin->MenuAction(QStringLiteral("actWindowedView")))
                action->setText(toWindowed ? QStringLiteral("Browser View") : QStringLiteral("Windowed View"));
        if (!toWindowed) {
            ScrollSelectionIntoView();
            // The list may have moved to another folder while the tree was hidden. The folder test
            // leaves out the drive list and folders that are gone.
            if (d->tree->SelectedFolder() != d->currentFolder && QFileInfo(d->currentFolder).isDir())
                d->treeSyncTimer.start(100);
            FocusIfActive(d->CurrentView());
        }
    } catch (...) {
    }
}

// The topmost of all selected rows and the focused one, or -1 with neither. Rows 7 and 4 selected
// with the focus on 9 give 4; with the focus on 2 they give 2. The loop looks at each row because
// selectedRows() promises no order.
int TMainFrame::FirstFocusedOrSelectedIndex() const
{
    int first = -1;
    const QModelIndexList rows = d->selection->selectedRows();
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    const int focused = d->FocusedRow();
    if (focused >= 0 && (first < 0 || focused < first))
        first = focused;
    return first;
}

// Probes the viewport near its top left corner, and a little lower if the first point hits no
// item. The result is -1 when both miss, as in an empty list.
int TMainFrame::FirstVisibleIndex() const
{
    QAbstractItemView* view = d->CurrentView();
    QModelIndex index = view->indexAt(QPoint(50, 20));
    if (!index.isValid())
        index = view->indexAt(QPoint(50, 60));
    return index.isValid() ? index.row() : -1;
}

void TMainFrame::SelectIndexAfterRemoval(int index)
{
    // Marks the list as being changed by code while the replacement row is selected. The reset
    // stands after the catch, so an exception cannot leave the mark set.
    d->listTag = 2;
    try {
        if (d->model->Count() == 0) {
            ClearCurrentMovie();
        } else {
            // Removing the last of 10 rows passes index 9 with 9 rows left, and the clamp selects
            // row 8. The empty list is handled above, since the upper bound would be -1 there.
            index = std::clamp(index, 0, d->model->Count() - 1);
            SelectFileItem(index, false, false);
            const TMyMCThumbnailPtr item = d->model->Item(index);
            // A folder has no movie to show, so the removed file's movie must not stay in the
            // player.
            if (item && item->IsFolder)
                ClearCurrentMovie();
        }
    } catch (...) {
    }
    d->listTag = 0;
}

// Turns a bare focus into a selection; an existing selection is left as it is, even if it lacks
// the focused row.
void TMainFrame::EnsureFocusedSelected()
{
    const int focused = d->FocusedRow();
    if (!d->selection->hasSelection() && focused >= 0)
        d->SelectRowsOnly(focused);
}

void TMainFrame::ScrollSelectionIntoView()
{
    const int row = FirstFocusedOrSelectedIndex();
    if (row >= 0)
        d->ScrollRowIntoView(row, false);
}

void TMainFrame::OpenFolderInFileManager()
{
    // The drive list and a folder deleted meanwhile both fail the folder test, so nothing is
    // opened for them.
    if (!d->currentFolder.isEmpty() && QFileInfo(d->currentFolder).isDir())
        OpenWithShell(d->currentFolder);
}

void TMainFrame::ShowEmptyNotice(bool on)
{
    d->CentreNotices();
    d->emptyNotice->setVisible(on);
    if (on)
        d->emptyNotice->raise();
}

// The empty notice goes in either case, so the two are not shown together.
void TMainFrame::ShowRetrievingNotice(bool on)
{
    d->emptyNotice->hide();
    d->CentreNotices();
    d->retrievingNotice->setVisible(on);
    if (on) {
        d->retrievingNotice->raise();
        // Paints at once instead of waiting for the event loop, so the notice appears even if the
        // caller keeps this thread busy next.
        d->retrievingNotice->repaint();
    }
}
