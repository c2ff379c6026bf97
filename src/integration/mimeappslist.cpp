/*
 * Edits a mimeapps.list as a sequence of lines, each holding its raw bytes beside a parsed kind
 * and name. Lookups go by kind and name, edits replace, insert or remove whole lines, and ToBytes
 * joins the raw bytes again, so untouched lines come out unchanged. Call Load or Parse first and
 * go on to Save only after Status::Ok: the other results leave the list empty, and saving it would
 * replace the user's file with an empty one.
 */
#include "integration/mimeappslist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

TMimeAppsList::Status TMimeAppsList::Parse(const QByteArray& bytes)
{
    FLines.clear();
    FCrLf = false;
    if (bytes.contains('\0'))
        return Status::Damaged;
    // Stateless makes a UTF-8 sequence cut off at the end an error instead of a state kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a QString, so hasError() is meaningful
    // only after this assignment.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Status::Damaged;
    Q_UNUSED(text);

    // Stays true after the first header; a key before it makes the list Damaged.
    bool inGroup = false;
    qsizetype start = 0;
    bool endingKnown = false;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // The end lies one past the newline, or at the end of the data for an unterminated last
        // line: "[A]\nk=v" splits into "[A]\n" and "k=v".
        end = end < 0 ? bytes.size() : end + 1;
        Line line;
        line.Raw = bytes.mid(start, end - start);
        start = end;
        // The first terminated line sets the style for lines added later; existing lines keep
        // their own endings even in a mixed file.
        if (!endingKnown && line.Raw.endsWith('\n')) {
            FCrLf = line.Raw.endsWith("\r\n");
            endingKnown = true;
        }
        QByteArray body = line.Raw;
        while (body.endsWith('\n') || body.endsWith('\r'))
            body.chop(1);
        const QString content = QString::fromUtf8(body);
        const QString trimmed = content.trimmed();
        if (trimmed.isEmpty()) {
            line.Type = Kind::Blank;
        } else if (trimmed.startsWith(QLatin1Char('#'))) {
            line.Type = Kind::Comment;
        } else if (trimmed.startsWith(QLatin1Char('['))) {
            // The size check refuses "[]", a header without a name.
            if (!trimmed.endsWith(QLatin1Char(']')) || trimmed.size() < 3)
                return FLines.clear(), Status::Damaged;
            const QString name = trimmed.mid(1, trimmed.size() - 2);
            if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
                return FLines.clear(), Status::Damaged;
            line.Type = Kind::Group;
            line.Name = name;
            inGroup = true;
        } else {
            // Splits at the first "=", so a value may contain more of them. "=v" fails on eq <= 0
            // and " =v" on the blank key.
            const qsizetype eq = content.indexOf(QLatin1Char('='));
            if (!inGroup || eq <= 0 || content.left(eq).trimmed().isEmpty())
                return FLines.clear(), Status::Damaged;
            line.Type = Kind::Key;
            line.Name = content.left(eq).trimmed();
        }
        FLines.append(line);
    }
    return Status::Ok;
}

TMimeAppsList::Status TMimeAppsList::Load(const QString& path)
{
    FLines.clear();
    FCrLf = false;
    // A missing file is Ok, so a first association can create the list; a folder at this path is
    // Unreadable.
    QFileInfo info(path);
    if (!info.exists())
        return Status::Ok;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Status::Unreadable;
    // A list of defaults is a few kilobytes; a huge file is not one.
    if (file.size() > 4 * 1024 * 1024)
        return Status::Damaged;
    return Parse(file.readAll());
}

bool TMimeAppsList::Save(const QString& path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ToBytes();
    // On a short write the temporary file is discarded and the old list remains.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray TMimeAppsList::ToBytes() const
{
    QByteArray out;
    for (const Line& line : FLines)
        out += line.Raw;
    return out;
}

// For the lines "[A]", "k=v", "", "[B]", group A gives {0, 3}: the blank line before the next
// header belongs to A. A later group of the same name is not reached.
std::optional<std::pair<int, int>> TMimeAppsList::GroupRange(const QString& group) const
{
    for (int i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Type == Kind::Group && FLines[i].Name == group) {
            int end = i + 1;
            while (end < FLines.size() && FLines[end].Type != Kind::Group)
                ++end;
            return std::pair{i, end};
        }
    }
    return std::nullopt;
}

// Index into FLines, or -1 when the group or key is absent. Names must match exactly, including
// case. Inserting or removing lines makes the index stale.
int TMimeAppsList::KeyLine(const QString& group, const QString& key) const
{
    const auto range = GroupRange(group);
    if (!range)
        return -1;
    for (int i = range->first + 1; i < range->second; ++i) {
        if (FLines[i].Type == Kind::Key && FLines[i].Name == key)
            return i;
    }
    return -1;
}

bool TMimeAppsList::HasGroup(const QString& group) const { return GroupRange(group).has_value(); }

// Tells an absent key (nullopt) from an empty value: "k=" gives an empty string. The value is read
// from Raw, the only place it is stored.
std::optional<QString> TMimeAppsList::Value(const QString& group, const QString& key) const
{
    const int index = KeyLine(group, key);
    if (index < 0)
        return std::nullopt;
    QByteArray body = FLines[index].Raw;
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    const QString content = QString::fromUtf8(body);
    return content.mid(content.indexOf(QLatin1Char('=')) + 1).trimmed();
}

// Only the last line can lack a newline, since Parse splits at each one. Without this, a line
// added after it would run into it: "k=v" and "x=y" would become "k=vx=y".
void TMimeAppsList::EnsureTerminated(int index)
{
    if (index >= 0 && index < FLines.size() && !FLines[index].Raw.endsWith('\n'))
        FLines[index].Raw += NewLine();
}

void TMimeAppsList::SetValue(const QString& group, const QString& key, const QString& value)
{
    const int existing = KeyLine(group, key);
    if (existing >= 0) {
        Line& line = FLines[existing];
        const bool terminated = line.Raw.endsWith('\n');
        QByteArray ending;
        if (terminated)
            ending = line.Raw.endsWith("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
        // The whole line is rewritten, so spaces around "=" go ("a = b" becomes "a=c"), but its
        // own ending stays, even a missing one. Type and Name still hold because the key is the
        // same.
        line.Raw = (key + QLatin1Char('=') + value).toUtf8() + ending;
        return;
    }
    Line line;
    line.Type = Kind::Key;
    line.Name = key;
    line.Raw = (key + QLatin1Char('=') + value).toUtf8() + NewLine();

    if (const auto range = GroupRange(group)) {
        // After the group's last key (or its header), so that blank lines and comments that
        // separate it from the next group stay where they are.
        int after = range->first;
        for (int i = range->first + 1; i < range->second; ++i) {
            if (FLines[i].Type == Kind::Key)
                after = i;
        }
        // Must come before the insert, as the last key may be the file's unterminated last line.
        EnsureTerminated(after);
        FLines.insert(after + 1, line);
        return;
    }
    // No separating blank line: removing the group again then gives back the very same bytes.
    if (!FLines.isEmpty())
        EnsureTerminated(FLines.size() - 1);
    FLines.append(Line{(QLatin1Char('[') + group + QLatin1Char(']')).toUtf8() + NewLine(), Kind::Group, group});
    FLines.append(line);
}

bool TMimeAppsList::RemoveKey(const QString& group, const QString& key)
{
    const int index = KeyLine(group, key);
    if (index < 0)
        return false;
    FLines.removeAt(index);
    return true;
}

bool TMimeAppsList::RemoveGroup(const QString& group)
{
    const auto range = GroupRange(group);
    if (!range)
        return false;
    // The second argument is a count, not an end index: {2, 5} removes three lines.
    FLines.remove(range->first, range->second - range->first);
    return true;
}

QString TMimeAppsList::FirstEntry(const QString& value)
{
    // Empty parts are skipped, so ";a.desktop;" gives "a.desktop".
    for (const QString& part : value.split(QLatin1Char(';'))) {
        const QString entry = part.trimmed();
        if (!entry.isEmpty())
            return entry;
    }
    return {};
}
