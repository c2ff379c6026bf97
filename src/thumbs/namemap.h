#pragma once

#include "thumbs/mcthumbnail.h"

#include <QHash>
#include <QString>

#include <vector>

// Item name -> list item, in list order: the index of a name is the item's position in the list.
// Names are compared exactly (case-sensitive), because two files of one folder may differ only in
// case on Linux and are then two items. When a name is added twice the first entry is the one
// found, like the first match in a list.
class NameMap {
public:
    void clear();
    // Appends the item under its ItemName; its index is the count before the call.
    void append(const TMyMCThumbnailPtr& item);
    // Appends under an explicit name (drive entries, or tests).
    void append(const QString& name, const TMyMCThumbnailPtr& item);

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    // Position of the name, -1 when absent.
    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    // Item at a position, null when out of range.
    TMyMCThumbnailPtr itemAt(int index) const;
    // Item of a name, null when absent.
    TMyMCThumbnailPtr find(const QString& name) const;
    QString nameAt(int index) const;

private:
    std::vector<QString> m_names;
    std::vector<TMyMCThumbnailPtr> m_items;
    QHash<QString, int> m_index;
};
