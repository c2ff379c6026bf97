#pragma once
// The user's list of default applications ("mimeapps.list"), edited so that every line the
// program does not change keeps its bytes: comments, blank lines, foreign groups, other types'
// defaults, the line-ending style and a missing final line break all stay as they were.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class TMimeAppsList {
public:
    enum class Status {
        Ok,         // read (or absent: an empty list)
        Damaged,    // not a list of groups and keys; must be left alone
        Unreadable, // exists but cannot be read
    };

    // Reads the text; Damaged when it is not valid UTF-8, holds a NUL byte, or has a line that is
    // neither blank, a comment, a "[group]" header nor a "key=value" inside a group.
    Status Parse(const QByteArray& bytes);
    // Reads a file; a missing file is an empty list.
    Status Load(const QString& path);
    // Writes atomically (a temporary file renamed over the old one), creating the folder.
    bool Save(const QString& path) const;

    QByteArray ToBytes() const;

    // The value of the first `key` in the first group named `group`.
    std::optional<QString> Value(const QString& group, const QString& key) const;
    // Replaces the value of that key, or adds the key at the end of the group's keys, or adds the
    // group at the end of the file.
    void SetValue(const QString& group, const QString& key, const QString& value);
    // Removes the key's line; false when there was none.
    bool RemoveKey(const QString& group, const QString& key);
    // Removes the whole group (header and every line up to the next header); false when absent.
    bool RemoveGroup(const QString& group);
    bool HasGroup(const QString& group) const;

    // The first desktop file id of a ';'-separated list value ("a.desktop;b.desktop;" gives
    // "a.desktop"); empty for an empty list.
    static QString FirstEntry(const QString& value);

private:
    enum class Kind { Blank, Comment, Group, Key };
    struct Line {
        QByteArray Raw; // with its line ending, exactly as read
        Kind Type = Kind::Blank;
        QString Name; // group name, or key
    };
    // Index range [first, end) of the lines of the first group named so; first is the header.
    std::optional<std::pair<int, int>> GroupRange(const QString& group) const;
    int KeyLine(const QString& group, const QString& key) const;
    QByteArray NewLine() const { return FCrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n"); }
    void EnsureTerminated(int index);

    QList<Line> FLines;
    bool FCrLf = false;
};
