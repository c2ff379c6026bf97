/*
 * Presents the folders on disk as a tree that reads each branch when it is first needed. The model
 * keeps a tree of nodes and hands out indexes that carry raw node pointers, so changes to
 * published nodes have to happen between the matching begin and end calls. A branch is first
 * filled by fetchMore, which IndexOfPath also calls on its way down to a path, and later compared
 * with the disk by RefreshBranch. The view refreshes a branch whenever it is expanded, and reports
 * a new current node unless it is silenced.
 */
#include "browser/foldertree.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <functional>

namespace {
// The closing slash makes prefix tests stop at folder borders: "/home/al/" is not a prefix of
// "/home/alice/", while "/home/al" would be.
QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}
} // namespace

// The address of a node is the internal pointer of its index. Children are held by unique_ptr so
// that this address survives when the vector grows or rows shift; the parent link does not own
// anything.
struct TFolderTreeModel::Node {
    enum Kind { Folder, Home, Desktop, Computer, FileSystemRoot, Volume };
    QString name;
    QString path; // trailing '/', empty for Computer and the invisible root
    Kind kind = Folder;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Tells an unread branch from one that was read and found empty; the expander depends on the
    // difference.
    bool loaded = false;

    // Sends no row signals, so it is for nodes that no view has seen yet: the top level while it
    // is being built, and the scratch node in fetchMore.
    Node* Add(QString childName, QString childPath, Kind childKind)
    {
        auto child = std::make_unique<Node>();
        child->name = std::move(childName);
        child->path = std::move(childPath);
        child->kind = childKind;
        child->parent = this;
        children.push_back(std::move(child));
        return children.back().get();
    }
    int Row() const
    {
        if (!parent)
            return 0;
        for (size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == this)
                return int(i);
        return 0;
    }
};

TFolderTreeModel::TFolderTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    QFileIconProvider provider;
    FFolderIcon = provider.icon(QFileIconProvider::Folder);
    FComputerIcon = provider.icon(QFileIconProvider::Computer);
    FDriveIcon = provider.icon(QFileIconProvider::Drive);
    // A theme without these two icons falls back to the folder icon, which therefore has to be
    // fetched first.
    FHomeIcon = QIcon::fromTheme(QStringLiteral("user-home"), FFolderIcon);
    FDesktopIcon = QIcon::fromTheme(QStringLiteral("user-desktop"), FFolderIcon);
    BuildTop();
}

// Defined here because the header only declares Node, and the unique_ptr needs the complete type
// to delete it.
TFolderTreeModel::~TFolderTreeModel() = default;

bool TFolderTreeModel::AcceptsFolderName(const QString& name)
{
    return !name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// Replaces the whole tree, which leaves earlier indexes pointing at deleted nodes. SetRoot
// therefore wraps the call in a model reset; the constructor needs none, as no view is attached
// yet.
void TFolderTreeModel::BuildTop()
{
    FRoot = std::make_unique<Node>();
    // The invisible root has no path to read, so it counts as loaded and is never fetched.
    FRoot->loaded = true;
    if (!FRootFolder.isEmpty()) {
        // For "/" dirName is empty, and the path itself serves as the name.
        const QString name = QDir(FRootFolder).dirName();
        FRoot->Add(name.isEmpty() ? FRootFolder : name, WithSlash(FRootFolder), Node::Folder);
        return;
    }
    const QString home = WithSlash(QDir::homePath());
    FRoot->Add(QStringLiteral("Home"), home, Node::Home);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A desktop location equal to the home folder would put the same folder at the top twice.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir() && WithSlash(desktop) != home)
        FRoot->Add(QStringLiteral("Desktop"), WithSlash(desktop), Node::Desktop);
    FRoot->Add(QStringLiteral("Computer"), QString(), Node::Computer);
    FRoot->Add(QStringLiteral("/"), QStringLiteral("/"), Node::FileSystemRoot);
}

void TFolderTreeModel::SetRoot(const QString& folder)
{
    beginResetModel();
    // Reload passes FRootFolder itself as the argument; the new value is complete before it is
    // assigned, so that is harmless.
    FRootFolder = folder.isEmpty() ? QString() : WithSlash(folder);
    BuildTop();
    endResetModel();
}

void TFolderTreeModel::Reload() { SetRoot(FRootFolder); }

void TFolderTreeModel::SetShowHidden(bool show)
{
    // Reload resets the model and collapses the tree, so an unchanged setting must not get that
    // far.
    if (show == FShowHidden)
        return;
    FShowHidden = show;
    Reload();
}

void TFolderTreeModel::Load(Node* node) const
{
    if (node->loaded)
        return;
    // Set before reading: a folder that cannot be read ends up as loaded without children and is
    // not tried again by fetchMore.
    node->loaded = true;
    if (node->kind == Node::Computer) {
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            if (!volume.isValid() || !volume.isReady())
                continue;
            const QString name = volume.displayName().isEmpty() ? volume.rootPath() : volume.displayName();
            node->Add(name, WithSlash(volume.rootPath()), Node::Volume);
        }
        return;
    }
    for (const QString& name : FolderNamesIn(node->path))
        node->Add(name, node->path + name + u'/', Node::Folder);
}

// The sub-folders of `path` in display order. Only what opens as a folder counts: links to
// folders do, while pipes, sockets, device files and broken links (which the "system" filter
// would bring along with hidden entries) do not.
QStringList TFolderTreeModel::FolderNamesIn(const QString& path) const
{
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    if (FShowHidden)
        filters |= QDir::Hidden;
    QStringList names;
    for (const QFileInfo& info : QDir(path).entryInfoList(filters, QDir::NoSort))
        if (info.isDir() && AcceptsFolderName(info.fileName()))
            names.append(info.fileName());
    // Numeric mode puts "Disc 2" before "Disc 10". RefreshBranch needs the same collator settings,
    // or its insert positions would not match this order.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

// A loaded branch follows the disk: folders gone are removed, new ones inserted in order; the
// rest keep their nodes, so what is expanded and selected stays.
void TFolderTreeModel::RefreshBranch(const QModelIndex& index)
{
    Node* node = NodeOf(index);
    // An unread branch is left to fetchMore. Computer and the invisible root do not stand for one
    // directory that could be compared.
    if (!node->loaded || node->kind == Node::Computer || node->path.isEmpty())
        return;
    const QStringList fresh = FolderNamesIn(node->path);
    // Goes from the last row to the first, so that erasing a row does not shift those still to be
    // checked.
    for (int row = int(node->children.size()) - 1; row >= 0; --row) {
        if (fresh.contains(node->children[size_t(row)]->name))
            continue;
        beginRemoveRows(index, row, row);
        node->children.erase(node->children.begin() + row);
        endRemoveRows();
    }
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const QString& name : fresh) {
        auto& kids = node->children;
        // Names are compared exactly, although sorting ignores case, so "Docs" and "docs" can
        // stand side by side.
        if (std::any_of(kids.begin(), kids.end(), [&](const auto& child) { return child->name == name; }))
            continue;
        // Finds the first sibling that sorts after the new name. With "Disc 1" and "Disc 10"
        // present, "Disc 2" stops at "Disc 10" and goes in at row 1; when no sibling sorts later,
        // the end position appends it.
        const auto at = std::find_if(kids.begin(), kids.end(),
                                     [&](const auto& child) { return collator.compare(name, child->name) < 0; });
        const int row = int(at - kids.begin());
        auto child = std::make_unique<Node>();
        child->name = name;
        child->path = node->path + name + u'/';
        child->parent = node;
        beginInsertRows(index, row, row);
        kids.insert(kids.begin() + row, std::move(child));
        endInsertRows();
    }
    emit dataChanged(index, index); // the expander follows
}

// Refreshes the node before its children, so the recursion meets only those that survived.
// Starting from the invalid index, RefreshBranch returns at once and the work begins with the top
// nodes. Computer's own list stays, but its loaded volumes are refreshed.
void TFolderTreeModel::RefreshLoaded(const QModelIndex& index)
{
    RefreshBranch(index);
    Node* node = NodeOf(index);
    for (int row = 0; row < int(node->children.size()); ++row)
        if (node->children[size_t(row)]->loaded)
            RefreshLoaded(this->index(row, 0, index));
}

// A folder that went: its node leaves its parent's branch and nothing else changes.
void TFolderTreeModel::ForgetFolder(const QString& folder)
{
    const QString target = WithSlash(folder);
    Node* holder = nullptr;
    // Follows loaded branches whose path leads towards the target, without reading the disk.
    // Computer's empty path is a prefix of everything, so volumes below it are searched too.
    std::function<void(Node*)> find = [&](Node* node) {
        for (auto& child : node->children) {
            if (holder)
                return;
            if (child->path == target)
                holder = node;
            else if (child->loaded && target.startsWith(child->path))
                find(child.get());
        }
    };
    find(FRoot.get());
    // Top nodes are not removed this way. For the others the parent is compared with the disk, so
    // the node goes only if the folder is no longer found there.
    if (holder && holder != FRoot.get())
        RefreshBranch(IndexOfNode(holder));
}

// An invalid index stands for the invisible root, and IndexOfNode maps the root back to an invalid
// index; the two have to stay in step.
TFolderTreeModel::Node* TFolderTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TFolderTreeModel::IndexOfNode(Node* node) const
{
    if (!node || node == FRoot.get())
        return {};
    return createIndex(node->Row(), 0, node);
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    Node* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return IndexOfNode(NodeOf(child)->parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const { return int(NodeOf(parent)->children.size()); }

int TFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

// An unread node claims to have children, which gives it an expander before the disk is touched.
bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    return !node->loaded || !node->children.empty();
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const { return !NodeOf(parent)->loaded; }

void TFolderTreeModel::fetchMore(const QModelIndex& parent)
{
    Node* node = NodeOf(parent);
    if (node->loaded)
        return;
    // Read first, then announce the rows that were found.
    Node scratch;
    // Load looks only at the path and the kind. A separate node is filled because beginInsertRows
    // needs the row count before the rows appear in the real one.
    scratch.path = node->path;
    scratch.kind = node->kind;
    Load(&scratch);
    // Set before any signal, so that a view asking canFetchMore in response does not start a
    // second read.
    node->loaded = true;
    if (scratch.children.empty()) {
        emit dataChanged(parent, parent); // the expander goes away
        return;
    }
    beginInsertRows(parent, 0, int(scratch.children.size()) - 1);
    for (auto& child : scratch.children) {
        // Still points at the scratch node, which dies when this method returns.
        child->parent = node;
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* node = NodeOf(index);
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->name;
    case Qt::ToolTipRole:
        return node->path.isEmpty() ? node->name : node->path;
    case Qt::DecorationRole:
        switch (node->kind) {
        case Node::Home:
            return FHomeIcon;
        case Node::Desktop:
            return FDesktopIcon;
        case Node::Computer:
            return FComputerIcon;
        case Node::FileSystemRoot:
        case Node::Volume:
            return FDriveIcon;
        default:
            return FFolderIcon;
        }
    case PathRole:
        return node->path;
    default:
        return {};
    }
}

QString TFolderTreeModel::PathOf(const QModelIndex& index) const
{
    return index.isValid() ? NodeOf(index)->path : QString();
}

bool TFolderTreeModel::IsComputer(const QModelIndex& index) const
{
    return index.isValid() && NodeOf(index)->kind == Node::Computer;
}

// Reads unread branches on the way down, but does not read loaded ones again.
QModelIndex TFolderTreeModel::IndexOfPath(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QString target = WithSlash(folder);
    // The top node holding the folder most closely (Desktop before Home before "/").
    Node* best = nullptr;
    // The longest matching path wins: for "/home/ann/Desktop/x/", Desktop beats "/home/ann/" and
    // "/". Computer is skipped, since its empty path would match everything.
    for (auto& top : FRoot->children)
        if (!top->path.isEmpty() && target.startsWith(top->path) && (!best || top->path.size() > best->path.size()))
            best = top.get();
    Node* node = best;
    while (node && node->path != target) {
        fetchMore(IndexOfNode(node));
        Node* next = nullptr;
        // At most one child fits, because each path ends in a slash. If none does, node becomes
        // null, the loop ends and the result is invalid.
        for (auto& child : node->children)
            if (target.startsWith(child->path)) {
                next = child.get();
                break;
            }
        node = next;
    }
    return node ? IndexOfNode(node) : QModelIndex();
}

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent), FModel(new TFolderTreeModel(this))
{
    setModel(FModel);
    setHeaderHidden(true);
    setIndentation(19);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Moves made under a TSilence neither open the node nor report it; the same goes for
        // losing the current node.
        if (Silenced() || !current.isValid())
            return;
        expand(current); // expands the selected node
        emit FolderSelected(FModel->PathOf(current));
    });
    // Opening a branch again reads it again: folders made or removed meanwhile show.
    connect(this, &QTreeView::expanded, FModel, &TFolderTreeModel::RefreshBranch);
    // Connected after setModel, so the view's own handling of the reset runs first and does not
    // undo this expansion.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // A new root: its single folder opens at once.
        if (!FModel->RootFolder().isEmpty())
            expand(FModel->index(0, 0));
    });
}

bool TFolderTree::SelectFolder(const QString& folder)
{
    const QModelIndex index = FModel->IndexOfPath(folder);
    if (!index.isValid())
        return false;
    // Opens only the ancestors; the folder itself is opened by the currentChanged handler, if the
    // tree is not silenced.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

// Empty both for Computer and for no current node; SelectedIsComputer and HasSelection tell these
// apart.
QString TFolderTree::SelectedFolder() const { return FModel->PathOf(currentIndex()); }

bool TFolderTree::SelectedIsComputer() const { return FModel->IsComputer(currentIndex()); }

bool TFolderTree::HasSelection() const { return currentIndex().isValid(); }
