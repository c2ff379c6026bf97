/*
 * Builds the file strip of the full-screen view: a button row with a location box, a thumbnail
 * list one cell high and a status bar. The list shares its model and selection with the main
 * frame, so the strip holds no file data; clicks and keys are passed on to the frame or its file
 * operations. Signals from the frame come back to refresh buttons, texts and counts. Cell layout
 * is done lazily: changes clear FArranged, and PrepareToShow lays the cells out again before the
 * strip appears.
 */
#include "frame/browserstrip.h"

#include "browser/filelistmodel.h"
#include "fileops/guarded.h"
#include "fileops/texthelpers.h"
#include "fileops/toolwidgets.h"
#include "fileops/windowhelpers.h"
#include "frame/favorites.h"
#include "frame/fileoperations.h"
#include "frame/framelayout.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"
#include "thumbs/thumbcelllayout.h"
#include "thumbs/thumbdrawing.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fits the 25 pixel buttons plus the row's margins of 1 above and 1 below.
constexpr int kRowHeight = 27;
constexpr int kStatusHeight = 19;
constexpr int kTreeButtonWidth = 200;
} // namespace

// The button row, list and status bar must all exist before the signals are connected and
// UpdateState runs, because these use widgets from all three.
TBrowserStrip::TBrowserStrip(TMainFrame& frame, QWidget* parent) : QWidget(parent), FFrame(frame)
{
    setObjectName(QStringLiteral("ShellPanel"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("ShellControl"));
    row->setFixedHeight(kRowHeight);
    BuildButtonRow(row);
    layout->addWidget(row);

    FList = new QListView(this);
    FList->setObjectName(QStringLiteral("ListView"));
    // The model has to come first: setModel gives the view a new selection model, which would
    // replace the shared one.
    FList->setModel(frame.ListModel());
    // One selection for both lists: what is chosen here is chosen in the main list.
    FList->setSelectionModel(frame.Listing().Selection());
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    FList->setFrameShape(QFrame::NoFrame);
    // Without tracking, moves with no button pressed would not arrive, and eventFilter relies on
    // them to give the list the focus.
    FList->setMouseTracking(true);
    FDelegate = new TThumbnailDelegate(TThumbList::FullScreen, FList);
    FList->setItemDelegate(FDelegate);
    // Two filters are needed because key events go to the list itself while mouse events go to its
    // viewport.
    FList->installEventFilter(this);
    FList->viewport()->installEventFilter(this);
    layout->addWidget(FList, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setFixedHeight(kStatusHeight);
    BuildStatusBar(bar);
    layout->addWidget(bar);

    // Right click, file keys, drag and drop: the same handlers as the main list's.
    frame.FileOperations().WatchList(FList);

    // A new listing or another thumbnail size wants the cells laid out again.
    connect(frame.ListModel(), &QAbstractItemModel::modelReset, this, [this] { FArranged = false; });
    // A visible strip is laid out at once; a hidden one waits for PrepareToShow.
    connect(&frame, &TMainFrame::ThumbnailSizeChanged, this, [this] {
        FArranged = false;
        if (isVisible())
            Guarded([this] { Arrange(); });
    });
    connect(&frame, &TMainFrame::HistoryChanged, this, [this] { Guarded([this] { UpdateState(); }); });
    connect(&frame.Listing(), &TFileListing::CountsTextChanged, FCounts, &QLabel::setText);
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([this] { UpdateSelectionState(); }); });
    connect(FList, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Guarded([&] { ItemActivated(index.row()); }); });
    UpdateState();
}

// The row must already have its layout, since the button is added to it here. `fallback` is a
// QStyle::StandardPixmap value passed as an int, used when the desktop theme lacks the icon.
QToolButton* TBrowserStrip::AddButton(QWidget* row, const char* name, const char* icon, int fallback,
                                      const QString& hint)
{
    QToolButton* button = MakeToolButton(row, ThemeIcon(icon, QStyle::StandardPixmap(fallback), this), hint);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(25, 25);
    row->layout()->addWidget(button);
    return button;
}

void TBrowserStrip::BuildButtonRow(QWidget* row)
{
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(2, 1, 2, 1);
    rowLayout->setSpacing(2);

    // The location box shows the main one's list: one history, two boxes.
    FLocation = new QComboBox(row);
    FLocation->setObjectName(QStringLiteral("HistroyList"));
    // Comes before the completer and the returnPressed connection: a combo box has no line edit
    // until it is editable.
    FLocation->setEditable(true);
    // Otherwise pressing Enter would insert the typed text into the history model, which the main
    // box shares.
    FLocation->setInsertPolicy(QComboBox::NoInsert);
    FLocation->setModel(FFrame.Layout().LocationBox()->model());
    // Completion over the same folder model as the main box (after the model: a new model would
    // replace the completer's).
    if (const QCompleter* mainCompleter = FFrame.Layout().LocationBox()->completer()) {
        // The completer is this box's own, with its own popup and owner; only the folder model
        // beneath it is shared.
        auto* completer = new QCompleter(mainCompleter->model(), FLocation);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        FLocation->setCompleter(completer);
    }
    FLocation->setMinimumWidth(40);
    FLocation->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ApplyLocationRows();
    rowLayout->addWidget(FLocation, 1);
    // Enter handles typed text that may match no row; the activated signal below handles a row
    // picked from the list. Both end in LocationChosen.
    connect(FLocation->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { Guarded([this] { LocationChosen(FLocation->currentText()); }); });
    connect(FLocation, &QComboBox::activated, this,
            [this](int index) { Guarded([&] { LocationChosen(FLocation->itemText(index)); }); });

    // Connects a click to an action run inside Guarded. The action is moved into the connection,
    // which ends when the button or the strip is destroyed.
    auto run = [this](QToolButton* button, std::function<void()> act) {
        connect(button, &QToolButton::clicked, this, [act = std::move(act)] { Guarded(act); });
    };
    FBack = AddButton(row, "BntFolderPrev", "go-previous", QStyle::SP_ArrowBack, QStringLiteral("Back"));
    run(FBack, [this] { FFrame.GoBack(); });
    FForward = AddButton(row, "BntFolderNext", "go-next", QStyle::SP_ArrowForward, QStringLiteral("Forward"));
    run(FForward, [this] { FFrame.GoForward(); });
    FUp = AddButton(row, "ParentButton", "go-up", QStyle::SP_FileDialogToParent, QStringLiteral("Up"));
    run(FUp, [this] { FFrame.GoUp(); });
    QToolButton* clear = AddButton(row, "BntClearHistory", "edit-clear-history", QStyle::SP_DialogResetButton,
                                   QStringLiteral("Clear History List"));
    // The signal follows once ClearHistory has returned. New Folder below does the same, whether
    // or not a folder was created.
    run(clear, [this] {
        FFrame.ClearHistory(true);
        emit ShowAgainRequested();
    });
    rowLayout->addSpacing(6);
    QToolButton* favorites =
        AddButton(row, "BntFavorite", "bookmarks", QStyle::SP_DirLinkIcon, QStringLiteral("Favorites"));
    // The point (0, height) is the button's lower left corner, so the popup opens right beneath
    // it.
    run(favorites,
        [this, favorites] { FFrame.Favorites().ShowPopup(favorites->mapToGlobal(QPoint(0, favorites->height()))); });
    QToolButton* newFolder =
        AddButton(row, "NewFolderButton", "folder-new", QStyle::SP_FileDialogNewFolder, QStringLiteral("New Folder"));
    run(newFolder, [this] {
        FFrame.FileOperations().NewFolder();
        emit ShowAgainRequested();
    });
    FCopy = AddButton(row, "BntCopyTo", "edit-copy", QStyle::SP_DialogSaveButton, QStringLiteral("Copy to Folder..."));
    // The selection is tested again at the click, so copying and moving do not depend on the
    // button's enabled state being up to date.
    run(FCopy, [this] {
        if (FList->selectionModel()->hasSelection())
            FFrame.FileOperations().CopySelectionToFolder();
    });
    FMove = AddButton(row, "BntMoveTo", "edit-cut", QStyle::SP_ArrowForward, QStringLiteral("Move to Folder..."));
    run(FMove, [this] {
        if (FList->selectionModel()->hasSelection())
            FFrame.FileOperations().MoveSelectionToFolder();
    });
    FDelete = AddButton(row, "BntDelete", "edit-delete", QStyle::SP_TrashIcon, QStringLiteral("Delete"));
    run(FDelete, [this] { FFrame.FileOperations().DeleteSelection(); });
    QToolButton* refresh =
        AddButton(row, "BntRefreshFolder", "view-refresh", QStyle::SP_BrowserReload, QStringLiteral("Refresh"));
    run(refresh, [this] { FFrame.RefreshFolder(); });
    rowLayout->addSpacing(12);
    // Both ways out take the strip's window away: they run once the click has ended.
    FClose = AddButton(row, "BntImageExit2", "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Close"));
    run(FClose, [this] { QTimer::singleShot(0, &FFrame, [this] { FFrame.LeaveFullScreenToBrowser(); }); });
    QToolButton* exit = AddButton(row, "BntExitApp", "application-exit", QStyle::SP_TitleBarCloseButton,
                                  QStringLiteral("Terminate the Application    Alt-X"));
    run(exit, [this] { QTimer::singleShot(0, &FFrame, [this] { FFrame.TerminateFromFullScreen(); }); });
}

void TBrowserStrip::BuildStatusBar(QWidget* bar)
{
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 0, 2, 0);
    barLayout->setSpacing(4);
    FTreeButton = new QToolButton(bar);
    FTreeButton->setObjectName(QStringLiteral("ChkFolderTree"));
    FTreeButton->setText(QStringLiteral("Folder Tree"));
    FTreeButton->setToolTip(QStringLiteral("Click to show / hide  Folder Tree"));
    FTreeButton->setCheckable(true);
    FTreeButton->setArrowType(Qt::DownArrow);
    FTreeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FTreeButton->setFocusPolicy(Qt::NoFocus);
    FTreeButton->setFixedSize(kTreeButtonWidth, kStatusHeight);
    // A click and a setChecked call both arrive here, so the arrow and TreeToggled follow the
    // check state. RollUpTree is the exception, as it blocks this signal.
    connect(FTreeButton, &QToolButton::toggled, this, [this](bool open) {
        FTreeButton->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
        emit TreeToggled(open);
    });
    barLayout->addWidget(FTreeButton);
    // Makes a sunken text panel with a minimum width. The counts panel has stretch 1 and takes the
    // spare width; the selection panel has 0.
    auto makePanel = [&](const char* name, int width, int stretch) {
        auto* label = new QLabel(bar);
        label->setObjectName(QLatin1String(name));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(width);
        barLayout->addWidget(label, stretch);
        return label;
    };
    FCounts = makePanel("ShellPanelStatusBar", 190, 1);
    FSelected = makePanel("SelectedNumberPanel", 90, 0);
    FStatusBar = bar;
}

void TBrowserStrip::ApplyLocationRows()
{
    FLocation->setMaxVisibleItems(LocationRowsFor(FFrame.window()->screen(), 40));
}

// Moves a widget from elsewhere into the status bar, whose layout makes it a child of the bar. A
// widget already there is left alone, so repeated calls do not add it twice.
void TBrowserStrip::HoldInStatusBar(QWidget* widget)
{
    if (!widget || widget->parentWidget() == FStatusBar)
        return;
    FStatusBar->layout()->addWidget(widget);
    // Changing the parent can leave a widget hidden, so it is shown explicitly.
    widget->show();
}

bool TBrowserStrip::TreeWanted() const { return FTreeButton->isChecked(); }
int TBrowserStrip::TreeButtonWidth() const { return FTreeButton->width(); }

void TBrowserStrip::RollUpTree()
{
    // With the button's signals blocked, TreeToggled is not emitted, so whoever closes the tree is
    // not called back. The toggled handler does not run either, which is why the arrow is reset by
    // hand below.
    const QSignalBlocker quiet(FTreeButton);
    FTreeButton->setChecked(false);
    FTreeButton->setArrowType(Qt::DownArrow);
}

// Passes false where Arrange passes !ShowFileName, so the strip's height depends on the thumbnail
// width but not on whether names are shown.
int TBrowserStrip::StripHeight() const { return thumbCellLayout(FFrame.ThumbWidth(), false).fullScreenStripHeight; }

void TBrowserStrip::ApplyAppearance()
{
    // The general appearance is adjusted by the ShowFileName setting, then given to both the
    // delegate and the view so that they agree.
    TThumbAppearance appearance = TThumbAppearance::fromSettings(FFrame.Settings());
    appearance.fileNamesHidden = !FFrame.Settings().ShowFileName;
    FDelegate->setAppearance(appearance);
    applyThumbAppearance(FList, appearance);
}

// One row of cells that scrolls sideways: the cells run top to bottom in columns, and the list is
// one cell high.
void TBrowserStrip::Arrange()
{
    const TThumbCellLayout layout = thumbCellLayout(FFrame.ThumbWidth(), !FFrame.Settings().ShowFileName);
    // The delegate and the view get the same layout; different ones would make the painted cells
    // and the grid disagree.
    FDelegate->setCellLayout(layout);
    ApplyAppearance();
    applyThumbCellLayout(FList, layout);
    FList->setFlow(QListView::TopToBottom);
    FList->setWrapping(true);
    // Set last, so that an exception in an earlier step leaves the flag false and the next
    // PrepareToShow tries again.
    FArranged = true;
}

// To be called before the strip is shown. Cells are laid out first because scrollTo needs their
// final positions to bring the current item into view.
void TBrowserStrip::PrepareToShow()
{
    if (!FArranged)
        Arrange();
    UpdateState();
    const QModelIndex current = FList->currentIndex();
    if (current.isValid())
        FList->scrollTo(current, QAbstractItemView::EnsureVisible);
}

void TBrowserStrip::SetMainWindowShown(bool shown)
{
    // Only the hint changes; the click runs LeaveFullScreenToBrowser in either case.
    FClose->setToolTip(shown ? QStringLiteral("Close") : QStringLiteral("Switch to Browser View"));
}

// Reads everything afresh from the frame, so it can be called at any time after construction. It
// runs on history changes and before each showing.
void TBrowserStrip::UpdateState()
{
    FBack->setEnabled(FFrame.CanGoBack());
    FForward->setEnabled(FFrame.CanGoForward());
    FUp->setEnabled(FFrame.CanGoUp());
    // While the user is typing in the box, its text is not overwritten.
    if (!FLocation->hasFocus())
        FLocation->setEditText(FFrame.Layout().LocationBox()->currentText());
    FCounts->setText(FFrame.CountsText());
    UpdateSelectionState();
}

void TBrowserStrip::UpdateSelectionState()
{
    int selected = 0;
    // Whole rows are selected, so each row yields one index per selected column. Counting column 0
    // alone gives the number of files: 3 rows of 4 columns are 12 indexes but count as 3.
    for (const QModelIndex& index : FList->selectionModel()->selectedIndexes())
        selected += index.column() == 0 ? 1 : 0;
    for (QToolButton* button : {FCopy, FMove, FDelete})
        button->setEnabled(selected > 0);
    FSelected->setText(selected > 0 ? FillPlaceholders(QStringLiteral("%1% Selected"), QString::number(selected))
                                    : QString());
}

void TBrowserStrip::LocationChosen(const QString& text)
{
    // Navigation may still be under way on return. Then FolderChangePending is true and the chosen
    // text stays in the box.
    FFrame.NavigateToLocation(text);
    // A refused or missing folder leaves the listed folder's text, as the main box does.
    if (!FFrame.FolderChangePending())
        FLocation->setEditText(FFrame.Layout().LocationBox()->currentText());
}

// A folder opens as it does from the main list; a movie is already playing (its focus opened it).
void TBrowserStrip::ItemActivated(int row)
{
    const TMyMCThumbnailPtr item = FFrame.ListModel()->Item(row);
    // A row without an item, a plain file or a main window that is not ready makes the activation
    // do nothing.
    if (item && item->IsFolder && FFrame.MainWindowReady())
        FFrame.OpenFolderViaTree(item->FullPath());
}

// Returns true when the key is used up. With false, eventFilter lets the list handle it, so a
// plain Left still moves the current item.
bool TBrowserStrip::ListKey(QKeyEvent* key)
{
    // Dropping the keypad bit makes the numeric pad act like the main keys: keypad 5 counts as
    // plain.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Alt must be the sole modifier: Alt+Left goes back, while Ctrl+Alt+Left is left to the
        // list.
        if (mods != Qt::AltModifier)
            return false;
        key->key() == Qt::Key_Left ? FFrame.GoBack() : FFrame.GoForward();
        return true;
    case Qt::Key_Backspace:
        // Discards repeats queued by a held key, so they do not each go back another folder.
        FlushKeyboardInput();
        FFrame.GoBack();
        return true;
    case Qt::Key_F5:
        if (!plain)
            return false;
        FFrame.RefreshFolder();
        return true;
    case Qt::Key_F:
        // Already full screen: the letter only must not jump the list to a name.
        FlushKeyboardInput();
        return true;
    default:
        // Swallowed for the same reason as F: the list would take a digit as the start of a name
        // search. Digits with Ctrl, Alt or Shift pass through.
        if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9 && (plain || mods == Qt::KeypadModifier)) {
            FlushKeyboardInput();
            return true;
        }
        return false;
    }
}

void TBrowserStrip::keyPressEvent(QKeyEvent* event)
{
    // An Enter that a child widget did not accept rises to the strip. Accepting it here keeps it
    // from travelling on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TBrowserStrip::eventFilter(QObject* watched, QEvent* event)
{
    // Declared outside the guarded call, so the answer is still there for the return; it stays
    // false unless a branch below uses the event up.
    bool eaten = false;
    Guarded([&] {
        if (!FFrame.MainWindowReady())
            return;
        if (watched == FList && event->type() == QEvent::KeyPress) {
            eaten = ListKey(static_cast<QKeyEvent*>(event));
            return;
        }
        if (watched != FList->viewport())
            return;
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            // The close rule of the player menu's "Close"; after the click, since it hides the strip.
            QTimer::singleShot(0, &FFrame, [this] { Guarded([this] { FFrame.CloseFullScreen(); }); });
            // The press is kept from the list, so a middle click does not change the selection.
            eaten = true;
        } else if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton
                   && !FLocation->isAncestorOf(QApplication::focusWidget()) && !FLocation->hasFocus()) {
            // Moving the mouse over the list gives it the keyboard, except while the location box
            // or one of its children has the focus. The move itself is not eaten, so hover
            // handling still sees it.
            FocusIfActive(FList);
        }
    });
    return eaten;
}
