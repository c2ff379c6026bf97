/*
 * Lets the user pick a destination folder for a copy or a move by typing, browsing, or choosing
 * from history or favorites. Whatever the source, the path goes into the text field, and
 * BntOKClick reads only that field: it expands the path, offers to create a missing folder and
 * passes the result to Accept. Accept records the path in the history and closes the dialog, after
 * which Choose returns it. History and favorites are to be set before Choose, and the caller reads
 * the history text back afterwards.
 */
#include "fileops/copymovefolder.h"

#include "fileops/copymovehistory.h"
#include "fileops/pathhelpers.h"
#include "fileops/texthelpers.h"
#include "fileops/windowhelpers.h"

#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TCopyMoveFolder::TCopyMoveFolder(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyMoveFolder"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Destination:"), this));
    FFolderText = new QLineEdit(this);
    FFolderText->setObjectName(QStringLiteral("FolderText"));
    auto* fsModel = new QFileSystemModel(this);
    // Completion offers directories and drives only, since a file cannot be a destination.
    fsModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    fsModel->setRootPath(QString());
    auto* completer = new QCompleter(fsModel, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    FFolderText->setCompleter(completer);
    row->addWidget(FFolderText, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("BntFolderSelect"));
    browse->setAutoDefault(false);
    row->addWidget(browse);
    layout->addLayout(row);

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("Pages"));
    FHisList = new QTreeWidget(this);
    FHisList->setObjectName(QStringLiteral("HisListView"));
    FHisList->setColumnCount(1);
    FHisList->setHeaderLabels({QStringLiteral("Path")});
    FHisList->setHeaderHidden(true);
    FHisList->setRootIsDecorated(false);
    FHisList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFavList = new QTreeWidget(this);
    FFavList->setObjectName(QStringLiteral("FavListView"));
    FFavList->setColumnCount(2);
    FFavList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Location")});
    FFavList->setRootIsDecorated(false);
    FFavList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FPages->addTab(FHisList, QStringLiteral("History"));
    FPages->addTab(FFavList, QStringLiteral("Favorites"));
    layout->addWidget(FPages, 1);

    auto* buttons = new QHBoxLayout;
    FBntClear = new QPushButton(QStringLiteral("Clear History List"), this);
    FBntClear->setObjectName(QStringLiteral("BntClear"));
    FBntFav = new QPushButton(QStringLiteral("Organize Favorites"), this);
    FBntFav->setObjectName(QStringLiteral("BntFav"));
    FBntOK = new QPushButton(this);
    FBntOK->setObjectName(QStringLiteral("BntOK"));
    FBntCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FBntCancel->setObjectName(QStringLiteral("BntCancel"));
    // An auto-default button with focus clicks itself on Return. With this off, Return can reach
    // keyPressEvent, which decides between confirming and cancelling.
    for (QPushButton* b : {FBntClear, FBntFav, FBntOK, FBntCancel})
        b->setAutoDefault(false);
    buttons->addWidget(FBntClear);
    buttons->addWidget(FBntFav);
    buttons->addStretch(1);
    buttons->addWidget(FBntOK);
    buttons->addWidget(FBntCancel);
    layout->addLayout(buttons);

    // Key presses go to the focused list first, so the dialog must filter them to see its
    // confirming letter.
    FHisList->installEventFilter(this);
    FFavList->installEventFilter(this);
    connect(browse, &QPushButton::clicked, this, &TCopyMoveFolder::BntFolderSelectClick);
    connect(FPages, &QTabWidget::currentChanged, this, &TCopyMoveFolder::PagesChange);
    connect(FBntClear, &QPushButton::clicked, this, &TCopyMoveFolder::BntClearClick);
    connect(FBntOK, &QPushButton::clicked, this, &TCopyMoveFolder::BntOKClick);
    connect(FBntCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FBntFav, &QPushButton::clicked, this, [this] {
        // The callback is optional; without one the button does nothing.
        if (OrganizeFavorites)
            SetFavorites(OrganizeFavorites());
    });
    // The item is null when no row is current, and the text field then keeps what it holds.
    connect(FHisList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            FFolderText->setText(item->text(0).trimmed());
    });
    connect(FFavList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Favorites carry the path in column 1; column 0 is only the display name.
        if (item)
            FFolderText->setText(item->text(1).trimmed());
    });
    // BntOKClick does not look at the row that was double-clicked. It uses the text field, which
    // was filled when that row became current.
    connect(FHisList, &QTreeWidget::itemDoubleClicked, this, &TCopyMoveFolder::BntOKClick);
    connect(FFavList, &QTreeWidget::itemDoubleClicked, this, &TCopyMoveFolder::BntOKClick);
    resize(700, 450);
}

void TCopyMoveFolder::SetHistoryText(const QString& text)
{
    FHistory = DecodeCopyMoveHistory(text);
    FillHistoryList();
}

QString TCopyMoveFolder::HistoryText() const { return EncodeCopyMoveHistory(FHistory); }

void TCopyMoveFolder::FillHistoryList()
{
    FHisList->clear();
    for (const QString& h : FHistory)
        FHisList->addTopLevelItem(new QTreeWidgetItem(QStringList{h}));
    // There is nothing to clear in an empty history, so the button follows the list each time it
    // is refilled.
    FBntClear->setEnabled(!FHistory.isEmpty());
}

void TCopyMoveFolder::SetFavorites(const QList<QPair<QString, QString>>& favorites)
{
    // The full list is kept, including favorites whose folder is missing; FillFavoritesList leaves
    // those out of the view. Folders are checked only when the list is filled, so one that appears
    // later shows up after the next SetFavorites.
    FFavorites = favorites;
    FillFavoritesList();
}

void TCopyMoveFolder::FillFavoritesList()
{
    FFavList->clear();
    for (const auto& f : FFavorites)
        if (QFileInfo(f.second).isDir())
            FFavList->addTopLevelItem(new QTreeWidgetItem(QStringList{f.first, f.second}));
}

void TCopyMoveFolder::PagesChange()
{
    // Page 0 is History because its tab is added first; changing the tab order would break this
    // test and the one in showEvent.
    const bool history = FPages->currentIndex() == 0;
    FBntClear->setVisible(history);
    FBntFav->setVisible(!history);
    QTreeWidget* list = history ? FHisList : FFavList;
    // Only a selected row replaces the typed text; a row that is merely current does not.
    if (QTreeWidgetItem* item = list->currentItem(); item && item->isSelected())
        FFolderText->setText(item->text(history ? 0 : 1).trimmed());
    list->setFocus();
}

QString TCopyMoveFolder::Choose(Mode mode, int count)
{
    FMode = mode;
    // Clearing first keeps the destination of an earlier run from being returned when this one is
    // cancelled.
    FDestination.clear();
    const QString n = QString::number(count);
    if (mode == MoveMode) {
        setWindowTitle(FillPlaceholders(QStringLiteral("Move %1% item(s) to Folder"), n));
        FBntOK->setText(QStringLiteral("Move (&M)"));
    } else {
        setWindowTitle(FillPlaceholders(QStringLiteral("Copy %1% item(s) to Folder"), n));
        FBntOK->setText(QStringLiteral("Copy (&C)"));
    }
    // The tab signal fires only on a change, so the buttons and text for the page already open are
    // set up here.
    PagesChange();
    exec();
    return FDestination;
}

void TCopyMoveFolder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // An empty field is prefilled with the first history entry, while text left from an earlier
    // use of the dialog stays.
    if (FFolderText->text().trimmed().isEmpty() && !FHistory.isEmpty()) {
        FFolderText->setText(FHistory.first().trimmed());
        FHisList->setCurrentItem(FHisList->topLevelItem(0));
    }
    if (FFolderText->text().trimmed().isEmpty())
        FFolderText->setFocus();
    else if (QTreeWidget* list = FPages->currentIndex() == 0 ? FHisList : FFavList; list->currentItem())
        list->setFocus();
}

void TCopyMoveFolder::BntClearClick()
{
    if (QMessageBox::question(this, QStringLiteral("Confirm"),
                              QStringLiteral(" Are you sure you want to clear the history list?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // This empties the list in memory; the caller sees the change through HistoryText.
    FHistory.clear();
    FillHistoryList();
}

void TCopyMoveFolder::BntFolderSelectClick()
{
    // The browser starts at the typed folder if it exists, else at the remembered browse folder,
    // else at the current folder.
    QString start = FFolderText->text().trimmed();
    if (!QFileInfo(start).isDir())
        start = QFileInfo(FBrowseFolder).isDir() ? FBrowseFolder : FCurrentFolder;
    const QString chosen = QFileDialog::getExistingDirectory(
        this, windowTitle() + QStringLiteral(" - Select a folder as the destination for the file(s):"), start);
    // A cancelled browser returns an empty path, which leaves both the field and the remembered
    // folder as they were.
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) {
        FBrowseFolder = chosen;
        FFolderText->setText(chosen.trimmed());
    }
}

// Runs for the OK button, Return, a double click and the confirming letter. Each early return
// without Accept leaves the dialog open so the user can correct the path.
void TCopyMoveFolder::BntOKClick()
{
    QString text = FFolderText->text().trimmed();
    if (text.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Information"),
                                 QStringLiteral("Destination folder is not specified."));
        FFolderText->setFocus();
        return;
    }
    // The home shortcut is resolved before relative names, or "~" would be taken as a name inside
    // the current folder. Dropping one character turns "~/music" into the home path plus "/music";
    // a form such as "~name" is left as typed.
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    if (QFileInfo(FCurrentFolder).isDir())
        text = ExpandPathFrom(FCurrentFolder, text);
    // The expanded path is written back, so the user sees which folder the question below is
    // about.
    FFolderText->setText(text);
    if (QFileInfo(text).isDir()) {
        Accept(text);
        return;
    }
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Confirm"),
        FillPlaceholders(QStringLiteral("Destination folder \"%1%\" does NOT exist.\nDo you want to create it?"), text),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        FFolderText->setFocus();
        return;
    }
    // The folder is checked again after creation, so Accept receives a path that was a directory
    // at that moment.
    if (!QDir().mkpath(text) || !QFileInfo(text).isDir()) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to create the folder."));
        return;
    }
    Accept(text);
}

void TCopyMoveFolder::Accept(const QString& path)
{
    // Must be set before accept(), which runs done() and ends the modal loop in Choose.
    FDestination = path;
    AcceptIntoCopyMoveHistory(FHistory, path);
    FillHistoryList();
    FHisList->setCurrentItem(FHisList->topLevelItem(0));
    accept();
}

void TCopyMoveFolder::done(int result)
{
    // Cancel, Escape and closing the window all pass through here, so none of them can leave a
    // destination behind.
    if (result != QDialog::Accepted)
        FDestination.clear();
    QDialog::done(result);
}

void TCopyMoveFolder::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return confirms from anywhere in the dialog except on Cancel, where it has to cancel.
        if (FBntCancel->hasFocus())
            reject();
        else
            BntOKClick();
        return;
    }
    if (ConfirmKey(event))
        return;
    QDialog::keyPressEvent(event);
}

// C in copy mode and M in move mode confirm, except while the destination is being typed.
bool TCopyMoveFolder::ConfirmKey(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad flag is masked out, but other modifiers disqualify the key, so Ctrl+C does not
    // start a copy. In copy mode M does nothing here, and in move mode neither does C.
    const bool letter = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
                        && ((FMode == CopyMode && key == Qt::Key_C) || (FMode == MoveMode && key == Qt::Key_M));
    // Returning false hands the key on, which lets the letter be typed into the destination field.
    if (!letter || FFolderText->hasFocus())
        return false;
    FlushKeyboardInput();
    BntOKClick();
    return true;
}

// Returning true consumes the key; for other keys false lets the list go on with its own
// navigation and search.
bool TCopyMoveFolder::eventFilter(QObject* watched, QEvent* event)
{
    // The lists would take the letter for their type-ahead search.
    if (event->type() == QEvent::KeyPress && (watched == FHisList || watched == FFavList))
        return ConfirmKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}
