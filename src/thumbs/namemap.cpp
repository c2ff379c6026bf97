/*
 * Keeps an ordered list of named items in two vectors that grow in step, with a hash from each
 * name to its first position for quick lookup.
 */
#include "thumbs/namemap.h"

void NameMap::clear()
{
    m_names.clear();
    m_items.clear();
    m_index.clear();
}

void NameMap::append(const TMyMCThumbnailPtr& item) { append(item ? item->ItemName : QString(), item); }

void NameMap::append(const QString& name, const TMyMCThumbnailPtr& item)
{
    const int position = int(m_items.size());
    m_names.push_back(name);
    m_items.push_back(item);
    // A repeated name still takes a list slot; adding "a", "b", "a" leaves "a" at 0, and the third
    // entry is reached by position.
    if (!m_index.contains(name))
        m_index.insert(name, position);
}

int NameMap::indexOf(const QString& name) const { return m_index.value(name, -1); }

TMyMCThumbnailPtr NameMap::itemAt(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    return m_items[size_t(index)];
}

TMyMCThumbnailPtr NameMap::find(const QString& name) const { return itemAt(indexOf(name)); }

QString NameMap::nameAt(int index) const
{
    if (index < 0 || index >= int(m_names.size()))
        return QString();
    return m_names[size_t(index)];
}
