#include "browser/folderscan.h"

#include "fileops/datetimevalue.h"

#include <QDateTime>
#include <QFile>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes), 0 when it is not one.
int Utf8SequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    char32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else
        return 0;
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not characters.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF
        || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Local date-time of a stat time, taking the zone offset that applied at that moment.
double StatTimeToDays(const struct timespec& ts) { return UnixTimeToDays(ts.tv_sec, ts.tv_nsec); }

TMyMCThumbnailPtr MakeItem(const QString& folder, const QString& name, bool isFolder, qint64 size, double date)
{
    auto item = std::make_shared<TMyMCThumbnail>();
    item->FolderPath = folder;
    item->ItemName = name;
    item->IsFolder = isFolder;
    item->FileSize = isFolder ? 0 : size;
    item->FileDate = date;
    item->CaptionText = name;
    return item;
}

QString UpperExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return name.mid(dot).toUpper();
}

} // namespace

QString DisplayFileName(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        // Decode the longest valid run at once; an undecodable byte becomes one "-".
        qsizetype runEnd = i;
        while (runEnd < n) {
            const int len = Utf8SequenceLength(p + runEnd, n - runEnd);
            if (len == 0)
                break;
            runEnd += len;
        }
        if (runEnd > i)
            out += QString::fromUtf8(bytes.constData() + i, runEnd - i);
        if (runEnd < n) {
            out += u'-';
            runEnd += 1;
        }
        i = runEnd;
    }
    return out;
}

double UnixTimeToDays(qint64 seconds, qint64 nanoseconds)
{
    // Through the program's one conversion, so that a listed date equals what the file tests
    // report for the same file (cache rows and reloads compare them exactly).
    return DateTimeToDays(QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000));
}

TFolderScanResult ScanFolder(const QString& folder, const TFolderScanOptions& options)
{
    TFolderScanResult result;
    const QByteArray encoded = QFile::encodeName(folder);
    const int dirFd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return result;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return result;
    }
    result.readable = true;
    const bool wantFolders = options.showFolders != 2;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        if (raw[0] == '.' && !options.showHidden)
            continue;
        const QByteArray bytes(raw);
        const QString name = DisplayFileName(bytes);

        struct stat st {};
        bool haveStat = ::fstatat(dirFd, raw, &st, 0) == 0;
        if (!haveStat) // a dangling link still shows, with what the link itself says
            haveStat = ::fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0;
        const bool isDir = haveStat ? S_ISDIR(st.st_mode) : entry->d_type == DT_DIR;
        const double date = haveStat ? StatTimeToDays(st.st_mtim) : 0.0;
        if (isDir) {
            if (wantFolders)
                result.folders.push_back(MakeItem(folder, name, true, 0, date));
            continue;
        }
        if (options.extensions.isEmpty() || !options.extensions.contains(UpperExtension(name)))
            continue;
        const qint64 size = haveStat ? qint64(st.st_size) : 0;
        result.files.push_back(MakeItem(folder, name, false, size, date));
        result.totalFileSize += size;
    }
    ::closedir(dir);
    return result;
}
