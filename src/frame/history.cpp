// The back/forward history, the Up button, the location box (typed paths, the recent list, its
// completion) and their keys.
#include "frame/mainframe.h"

#include "browser/foldertree.h"
#include "fileops/guarded.h"
#include "fileops/messageboxes.h"
#include "fileops/pathhelpers.h"
#include "fileops/windowhelpers.h"
#include "frame/browserstrip.h"
#include "frame/folderpaths.h"
#include "frame/framelayout.h"
#include "frame/recentfolders.h"
#include "settings/settingsfolder.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

namespace {
const QString kHistoryFileName = QStringLiteral("HisFolderList.db");

QString MissingFolderText(const QString& text) { return QStringLiteral("Folder \"%1\" does not exist.").arg(text); }
} // namespace

void TMainFrame::ConnectHistory()
{
    connect(FLayout->BackButton(), &QToolButton::clicked, this, [this] { GoBack(); });
    connect(FLayout->ForwardButton(), &QToolButton::clicked, this, [this] { GoForward(); });
    connect(FLayout->UpButton(), &QToolButton::clicked, this, [this] { GoUp(); });
    connect(FLayout->ClearHistoryButton(), &QToolButton::clicked, this, [this] { ClearHistory(true); });
    FLayout->ClearHistoryButton()->setEnabled(true);

    // The list's keys: they act while the list (either view) has the focus.
    QWidget* list = FListing->ListArea();
    auto key = [&](QKeyCombination combination, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(combination), list);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(Qt::ALT | Qt::Key_Left, [this] { GoBack(); });
    key(QKeyCombination(Qt::Key_Backspace), [this] { GoBack(); });
    key(Qt::ALT | Qt::Key_Right, [this] { GoForward(); });

    QComboBox* location = FLayout->LocationBox();
    // Completion offers the folders below what is typed; the model reads the disk on its own thread.
    auto* folders = new QFileSystemModel(location);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QStringLiteral("/"));
    auto* completer = new QCompleter(folders, location);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    location->setCompleter(completer);
    connect(location->lineEdit(), &QLineEdit::returnPressed, this,
            [this, location] { Guarded([&] { LocationEntered(location->currentText()); }); });
    connect(location, &QComboBox::activated, this,
            [this, location](int index) { Guarded([&] { NavigateToLocation(location->itemText(index)); }); });
    UpdateHistoryButtons();
}

// A folder was listed: it becomes the newest history entry. Back and Forward list the folder
// they walk to without recording it.
void TMainFrame::AddToHistory(const QString& folder, const QString& leftFocus)
{
    if (!FHistoryWalkTarget.isEmpty() && FHistoryWalkTarget == folder) {
        FHistoryWalkTarget.clear();
        return;
    }
    FHistory.Record(folder, leftFocus);
    UpdateHistoryButtons();
}

void TMainFrame::UpdateHistoryButtons()
{
    QToolButton* back = FLayout->BackButton();
    QToolButton* forward = FLayout->ForwardButton();
    back->setEnabled(FHistory.CanGoBack());
    back->setToolTip(FHistory.CanGoBack() ? QStringLiteral("Back to %1").arg(FolderDisplayName(FHistory.BackTarget()))
                                          : QStringLiteral("Back"));
    forward->setEnabled(FHistory.CanGoForward());
    forward->setToolTip(FHistory.CanGoForward()
                            ? QStringLiteral("Forward to %1").arg(FolderDisplayName(FHistory.ForwardTarget()))
                            : QStringLiteral("Forward"));
    FLayout->UpButton()->setEnabled(CanGoUp());
    emit HistoryChanged();
}

bool TMainFrame::CanGoUp() const
{
    const QString current = CurrentFolder();
    return !current.isEmpty() && current != u"*" && current != u"/";
}

bool TMainFrame::CanGoBack() const { return FHistory.CanGoBack(); }
bool TMainFrame::CanGoForward() const { return FHistory.CanGoForward(); }
const TFolderHistory& TMainFrame::History() const { return FHistory; }

// One step back (-1) or forward (+1). A folder that has gone since is stepped over silently: the
// position moves, nothing is listed.
void TMainFrame::WalkHistory(int direction)
{
    if (!MainWindowReady() || (direction < 0 ? !FHistory.CanGoBack() : !FHistory.CanGoForward()))
        return;
    Guarded([&] {
        const QString target = direction < 0 ? FHistory.BackTarget() : FHistory.ForwardTarget();
        const bool exists = QFileInfo(target).isDir();
        const QString focus = FHistory.Step(direction, exists ? FocusedItemPath() : QString());
        if (exists) {
            if (!focus.isEmpty())
                FListing->SetItemToFocus(focus, true);
            FHistoryWalkTarget = CanonicalFolderPath(target);
            OpenFolderNow(target);
            // Listed already (or the folder moved on meanwhile): the mark must not outlive the walk.
            if (!FListingNow)
                FHistoryWalkTarget.clear();
        }
    });
    UpdateHistoryButtons();
}

void TMainFrame::GoBack() { WalkHistory(-1); }
void TMainFrame::GoForward() { WalkHistory(+1); }

// The parent of the listed folder, focusing the folder the user came up from.
void TMainFrame::GoUp()
{
    Guarded([&] {
        const QString current = CurrentFolder();
        if (current.isEmpty() || current == u"*" || current == u"/")
            return;
        const QString folder = WithoutTrailingSeparator(current);
        FListing->SetItemToFocus(folder, true);
        OpenFolderViaTree(QFileInfo(folder).path());
    });
}

void TMainFrame::ClearHistory(bool ask)
{
    Guarded([&] {
        if (ask && !AskYesNo(DialogOwnerHandle(), QStringLiteral("Do you want to clear the History List?")))
            return;
        QComboBox* box = FLayout->LocationBox();
        box->clear();
        box->clearEditText();
        FHistory.Clear();
        FLayout->ApplyLocationRows();
        if (FStrip)
            FStrip->ApplyLocationRows();
        UpdateHistoryButtons();
    });
}

// The user picked a recent folder from the drop-down, or a favorite or a second instance asks
// for a folder.
void TMainFrame::NavigateToLocation(const QString& url)
{
    if (!MainWindowReady())
        return;
    const QString folder = TypedFolderPath(url, CurrentFolder());
    if (folder.isEmpty()) {
        ShowInformation(DialogOwnerHandle(), MissingFolderText(TrimControlAndBlanks(url)));
        RestoreLocationText();
        return;
    }
    FocusIfActive(ActiveListView());
    // With the tree rooted at a folder, what lies outside it is not opened: the tree could not
    // show where the list is.
    const QString root = FLayout->Tree()->Model()->RootFolder();
    if (!root.isEmpty() && !FolderWithin(folder, root)) {
        RestoreLocationText();
        return;
    }
    OpenFolderViaTree(folder);
}

// Enter in the location box: the typed path, relative to the listed folder or to home ("~").
void TMainFrame::LocationEntered(const QString& text)
{
    if (!MainWindowReady())
        return;
    NavigateToLocation(text);
}

void TMainFrame::RestoreLocationText()
{
    QComboBox* box = FLayout->LocationBox();
    const QString current = CurrentFolder();
    if (box->count() == 0 && (current.isEmpty() || current == u"*")) {
        box->clearEditText();
        return;
    }
    box->setCurrentIndex(box->findText(current) >= 0 ? box->findText(current) : 0);
    if (!current.isEmpty() && current != u"*")
        box->setEditText(current);
}

void TMainFrame::RecordFolderInLocationBox(const QString& folder)
{
    QComboBox* box = FLayout->LocationBox();
    const int existing = box->findText(folder, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (existing >= 0)
        box->removeItem(existing);
    box->insertItem(0, folder);
    box->setCurrentIndex(0);
}

void TMainFrame::LoadFolderHistory()
{
    QComboBox* box = FLayout->LocationBox();
    box->clear();
    box->addItems(ReadRecentFolders(SettingsFolder() + kHistoryFileName));
    box->setCurrentIndex(-1);
    box->clearEditText();
}

void TMainFrame::SaveFolderHistory()
{
    QComboBox* box = FLayout->LocationBox();
    QStringList folders;
    for (int i = 0; i < box->count(); ++i)
        folders.append(box->itemText(i));
    WriteRecentFolders(SettingsFolder() + kHistoryFileName, folders);
}
