#pragma once
// The folder tree of the browser's left pane: a lazy tree over the file system. Rooted at the
// "desktop" it shows Home, Desktop (when that folder exists), Computer (the mounted volumes; the
// one node without a path) and the file-system root "/". It can also be rooted at any folder.

#include <QAbstractItemModel>
#include <QIcon>
#include <QTreeView>

#include <memory>
#include <vector>

class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;

    explicit TFolderTreeModel(QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;

    void SetShowHidden(bool show);
    // Empty: the desktop roots; else that folder alone.
    void SetRoot(const QString& folder);
    QString RootFolder() const { return FRootFolder; }
    // Forgets every loaded branch (the tree reads them again when shown).
    void Reload();

    // Reads a loaded branch again (or every loaded branch below and at `index`): folders made or
    // removed by other programs appear or go; the other nodes stay as they are.
    void RefreshBranch(const QModelIndex& index);
    void RefreshLoaded(const QModelIndex& index = {});
    // The folder went: its node goes from the tree, the rest of the tree stays as it is.
    void ForgetFolder(const QString& folder);

    // Path of a node with a trailing '/', empty for Computer.
    QString PathOf(const QModelIndex& index) const;
    bool IsComputer(const QModelIndex& index) const;
    // The node of `folder`, loading the branches on the way; invalid when outside the tree.
    QModelIndex IndexOfPath(const QString& folder);

    // Whether a folder found on disk is shown: archives presented as folders are not.
    static bool AcceptsFolderName(const QString& name);

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(Node* node) const;
    void Load(Node* node) const;
    QStringList FolderNamesIn(const QString& path) const;
    void BuildTop();

    std::unique_ptr<Node> FRoot;
    QString FRootFolder;
    bool FShowHidden = false;
    QIcon FFolderIcon, FHomeIcon, FDesktopIcon, FComputerIcon, FDriveIcon;
};

class TFolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit TFolderTree(QWidget* parent = nullptr);

    TFolderTreeModel* Model() const { return FModel; }
    // Moves the selection to `folder` (expanding to it); false when the tree does not hold it.
    bool SelectFolder(const QString& folder);
    QString SelectedFolder() const; // with a trailing '/', empty for Computer or none
    bool SelectedIsComputer() const;
    bool HasSelection() const;

    // While one lives, the program moves the selection itself: FolderSelected is not sent.
    class TSilence {
    public:
        explicit TSilence(TFolderTree* tree) : FTree(tree) { ++FTree->FSilenced; }
        ~TSilence() { --FTree->FSilenced; }
        TSilence(const TSilence&) = delete;
        TSilence& operator=(const TSilence&) = delete;

    private:
        TFolderTree* FTree;
    };
    bool Silenced() const { return FSilenced > 0; }

signals:
    // The user moved the selection; `folder` is empty for Computer.
    void FolderSelected(const QString& folder);

private:
    TFolderTreeModel* FModel;
    int FSilenced = 0;
};
