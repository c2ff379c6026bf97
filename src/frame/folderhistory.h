#pragma once
// The back/forward history of visited folders: one entry per visit, oldest first, with the list
// item that had the focus when the user left each folder, so that going back lands on it again.
// Plain data; the frame records listings and walks it with its Back and Forward buttons.
// Thread: UI thread only.

#include <QString>
#include <QStringList>

class TFolderHistory {
public:
    // More entries than this start the history afresh: a session that wanders forever does not
    // grow it without end.
    static constexpr int kLimit = 1000;

    // A folder was listed: it becomes the newest entry after the position (the forward part is
    // dropped), and `leftFocus` is remembered for the entry being left. Listing the entry the
    // position is on again (a refresh) records nothing. False when nothing was recorded.
    bool Record(const QString& folder, const QString& leftFocus);

    bool CanGoBack() const { return FPos > 0 && FFolders.size() > 1; }
    bool CanGoForward() const { return FPos < FFolders.size() - 1 && FFolders.size() > 1; }
    // The folder one step back or forward; empty when there is none.
    QString BackTarget() const;
    QString ForwardTarget() const;
    // Remembers `leftFocus` for the entry left and moves one step (-1 back, +1 forward). Returns
    // the item that had the focus in the entry reached (empty: none remembered).
    QString Step(int direction, const QString& leftFocus);

    void Clear();
    int Pos() const { return int(FPos); }
    int Count() const { return int(FFolders.size()); }
    const QStringList& Folders() const { return FFolders; }
    const QStringList& Focus() const { return FFocus; }

private:
    QStringList FFolders;
    QStringList FFocus;
    qsizetype FPos = -1;
};
