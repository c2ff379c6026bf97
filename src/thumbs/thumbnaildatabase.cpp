/*
 * Keeps finished thumbnails in one database file, so that a folder visited again need not be
 * grabbed again. A folder table with a fixed number of rows maps each visited folder to a slot,
 * and each slot owns one cache table. Start-up checks or rebuilds the file, activating a folder
 * opens its cache table, cached rows are then matched by name against the current list, and new
 * pictures are appended. The methods share one cache cursor and one folder cursor, so a call that
 * moves to another slot closes what the previous one left open. Changes are collected under
 * DatabaseDirty until a flush.
 */
#include "thumbs/thumbnaildatabase.h"

#include "fileops/datetimevalue.h"
#include "fileops/filetests.h"
#include "fileops/pathhelpers.h"
#include "thumbs/jpegcodec.h"
#include "thumbs/sqlitestatement.h"
#include "thumbs/tinydberror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <climits>

namespace {

const QString kFolders = QStringLiteral("Folders");
const QString kSettings = QStringLiteral("DBSettings");

// The number is the ID of the folder's row, so slot 7 keeps its pictures in Cache7. Cache0 is
// created as well but belongs to no folder.
QString CacheTableName(int number) { return QStringLiteral("Cache") + QString::number(number); }

// A quoted filter literal: the quotes of the text doubled.
QString QuotedLiteral(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Local time in the form kept in lastAccessTime, where 0.0 is reserved for a free slot.
double Now() { return DateTimeToDays(QDateTime::currentDateTime()); }

// Used both to create the table and to check an existing file. Changing a name, a type or the
// order here makes SchemaIsSound refuse existing files, and they are then rebuilt empty.
std::vector<TTinyFieldDef> FolderFields()
{
    return {{QStringLiteral("ID"), TTinyFieldType::ftAutoInc, 0},
            {QStringLiteral("folderName"), TTinyFieldType::ftString, 300},
            {QStringLiteral("lastAccessTime"), TTinyFieldType::ftDateTime, 0}};
}

// Some fields hold something other than their name says: width keeps the item's FrameCount, height
// its FrameValid, and isTag, declared as a boolean, keeps the grab state of a movie.
std::vector<TTinyFieldDef> CacheFields()
{
    return {{QStringLiteral("ItemNO"), TTinyFieldType::ftInteger, 0},
            {QStringLiteral("fileName"), TTinyFieldType::ftString, 280},
            {QStringLiteral("isFolder"), TTinyFieldType::ftBoolean, 0},
            {QStringLiteral("isTag"), TTinyFieldType::ftBoolean, 0},
            {QStringLiteral("dateTime"), TTinyFieldType::ftDateTime, 0},
            {QStringLiteral("fileSize"), TTinyFieldType::ftInteger, 0},
            {QStringLiteral("width"), TTinyFieldType::ftInteger, 0},
            {QStringLiteral("height"), TTinyFieldType::ftInteger, 0},
            {QStringLiteral("imageType"), TTinyFieldType::ftInteger, 0},
            {QStringLiteral("RawData"), TTinyFieldType::ftBlob, 0}};
}

std::vector<TTinyFieldDef> SettingsFields()
{
    return {{QStringLiteral("Version"), TTinyFieldType::ftInteger, 0},
            {QStringLiteral("ThumbnailSize"), TTinyFieldType::ftInteger, 0}};
}

// The order of the fields counts, as they are compared pairwise. The declared string lengths are
// not compared, so a changed length alone does not cause a rebuild.
bool SameFields(const std::vector<TTinyFieldDef>& actual, const std::vector<TTinyFieldDef>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i].Name != expected[i].Name || actual[i].Type != expected[i].Type)
            return false;
    return true;
}

QImage BlankFilePicture()
{
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// For use inside catch handlers, where a second exception from closing must not replace the
// handling of the first.
void CloseQuietly(TTinyTable& table)
{
    try {
        table.Close();
    } catch (...) {
    }
}

} // namespace

// Index 2 gives 120 x 90. The index is normalized first, so a value such as 7 or -1 reads the
// default entry instead of running past the array.
QSize ThumbnailBoxForIndex(int sizeIndex)
{
    static const QSize boxes[] = {{60, 45}, {80, 60}, {120, 90}, {160, 120}, {200, 150}};
    return boxes[NormalizedSizeIndex(sizeIndex)];
}

// The range 0 to 4 has to match the number of boxes above and the check in ReadDatabaseSettings; a
// further size needs all three changed together.
int NormalizedSizeIndex(int sizeIndex)
{
    return sizeIndex >= 0 && sizeIndex <= 4 ? sizeIndex : TThumbnailDatabase::kDefaultSizeIndex;
}

TThumbnailDatabase::TThumbnailDatabase() = default;

TThumbnailDatabase::~TThumbnailDatabase() { Close(); }

// ---- Location -----------------------------------------------------------------------------------

void TThumbnailDatabase::LoadLocation(const QString& settingsFolder)
{
    // File names are appended directly to this path, so it must end with a separator.
    m_settingsFolder = WithTrailingSeparator(settingsFolder);
    // The defaults are set before the file is looked at: without a readable location file the
    // database is on and lives in the settings folder, whatever an earlier call had loaded.
    m_databaseOn = true;
    m_locationLine.clear();
    QFile file(m_settingsFolder + kLocationFileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Only the first line counts, and the read is limited to 64 KiB so that a damaged file cannot
    // fill the memory.
    QString line = QString::fromUtf8(file.readLine(64 * 1024));
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.startsWith(QLatin1Char('*'))) {
        line.remove(0, 1);
        m_databaseOn = false;
    }
    // A folder that does not exist at this moment is dropped, and DatabasePath then falls back to
    // the settings folder.
    if (!line.isEmpty() && QFileInfo(line).isDir())
        m_locationLine = WithTrailingSeparator(line);
}

// Writes the line that LoadLocation reads. The default state, on and in the settings folder, is
// expressed by having no file at all; switched off in the default folder gives a line with just
// the asterisk.
bool TThumbnailDatabase::WriteLocationFile(const QString& settingsFolder, bool databaseOn, const QString& folder)
{
    const QString settings = WithTrailingSeparator(settingsFolder);
    const QString path = settings + kLocationFileName;
    // cleanPath evens out trailing and doubled separators, so the settings folder is recognised
    // however it was typed. The comparison is purely textual and does not resolve links.
    const bool defaultFolder = folder.isEmpty() || QDir::cleanPath(folder) == QDir::cleanPath(settings);
    if (databaseOn && defaultFolder)
        return !QFileInfo::exists(path) || QFile::remove(path);
    QString line = databaseOn ? QString() : QStringLiteral("*");
    if (!defaultFolder)
        line += WithTrailingSeparator(folder);
    // QSaveFile writes to a temporary file and replaces the old one only in commit, so a failed
    // write leaves the previous location intact. commit also reports an earlier write error, which
    // is why the result of write is not tested.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(line.toUtf8() + '\n');
    return file.commit();
}

// The folder is tested again on each call because it can disappear after loading, for instance
// with a removed drive. Two calls may therefore give different paths.
QString TThumbnailDatabase::DatabasePath() const
{
    if (!m_locationLine.isEmpty() && QFileInfo(m_locationLine).isDir())
        return m_locationLine + kDatabaseFileName;
    return m_settingsFolder + kDatabaseFileName;
}

// -1 tells a missing file apart from an empty one.
qint64 TThumbnailDatabase::DatabaseFileSize() const
{
    const QString path = DatabasePath();
    return QFileInfo(path).isFile() ? FileSizeOf(path) : -1;
}

// ---- Creation and start-up ------------------------------------------------------------------

void TThumbnailDatabase::SetDatabaseNames(const QString& path) { m_dataBase.SetDatabaseName(path); }

// Replaces whatever is at the path with a fresh file, so all cached pictures there are lost. On
// failure the file is closed and false is returned. Progress reaches 100 either way, so a progress
// display can be ended by it.
bool TThumbnailDatabase::CreateThumbnailDatabase(const QString& path, const Progress& progress)
{
    if (progress)
        progress(0);
    try {
        // The old file must be closed before it is deleted, and the slot numbers that referred to
        // it are forgotten together with it.
        m_dataBase.CloseFile();
        m_slotId = -1;
        m_cache.FolderSlot = 0;
        // A journal left beside the old file would be replayed into the new one: remove it too.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        TTinyDatabase::CreateDatabase(path);
        m_dataBase.Disconnect();
        SetDatabaseNames(path);
        m_dataBase.Connect();

        m_dataBase.CreateTable(kFolders, FolderFields());
        m_dataBase.CreateIndex(kFolders, QStringLiteral("PK_folderName"), QStringLiteral("folderName"),
                               tiCaseInsensitive);
        m_dataBase.CreateIndex(kFolders, QStringLiteral("PK_lastAccessTime"), QStringLiteral("lastAccessTime"), 0);
        m_dataBase.Flush();
        m_folderList.SetTableName(kFolders);
        m_folderList.Open();
        // The rows go into a new table one after another, so their IDs run from 1 to kFolderSlots.
        // The rest of the code relies on this: record position, ID and cache table number are the
        // same. An empty name with time 0.0 marks a free slot.
        for (int i = 0; i < kFolderSlots; ++i) {
            m_folderList.Append();
            m_folderList.FieldByName(QStringLiteral("folderName")).SetAsString(QString());
            m_folderList.FieldByName(QStringLiteral("lastAccessTime")).SetAsDateTime(0.0);
            m_folderList.Post();
        }
        m_folderList.Close();

        m_dataBase.Connect();
        for (int i = 0; i <= kFolderSlots; ++i) {
            // With 500 slots, i = 249 reports 50. The loop creates one table more than there are
            // slots because of Cache0, hence the upper limit of 100.
            if (progress)
                progress(std::min(100, (i + 1) * 100 / kFolderSlots));
            const QString table = CacheTableName(i);
            m_dataBase.CreateTable(table, CacheFields());
            m_dataBase.CreateIndex(table, QStringLiteral("IDX_isFolder"), QStringLiteral("isFolder"), 0);
            m_dataBase.CreateIndex(table, QStringLiteral("IDX_ItemNO"), QStringLiteral("ItemNO"), 0);
        }

        // The settings table comes last on purpose of order: if creation is interrupted earlier,
        // the file has no settings row, ReadDatabaseSettings finds nothing valid and the next
        // start rebuilds it.
        m_dataBase.CreateTable(kSettings, SettingsFields());
        m_dataBase.Connect();
        m_settings.SetTableName(kSettings);
        m_settings.Open();
        m_settings.Append();
        m_settings.FieldByName(QStringLiteral("Version")).SetAsInteger(kSchemaVersion);
        m_settings.FieldByName(QStringLiteral("ThumbnailSize")).SetAsInteger(kDefaultSizeIndex);
        m_settings.Post();
        m_settings.Close();
        m_dataBase.Flush();
        m_dataBase.Disconnect();
    } catch (...) {
        // Closing may throw as well after a failure, and the method promises a plain false.
        try {
            m_dataBase.CloseFile();
        } catch (...) {
        }
        if (progress)
            progress(100);
        return false;
    }
    if (progress)
        progress(100);
    return true;
}

// Returns the version and the size index from the first settings row. A missing table, an empty
// table, an unusable value or an exception all give 0 and -1, which OpenAtStartup takes as a
// reason to rebuild.
std::pair<int, int> TThumbnailDatabase::ReadDatabaseSettings()
{
    std::pair<int, int> result{0, -1};
    try {
        m_dataBase.Connect();
        if (!m_dataBase.TableExists(kSettings))
            return result;
        m_settings.SetTableName(kSettings);
        m_settings.Open();
        m_settings.First();
        if (!m_settings.Eof()) {
            const qint64 version = m_settings.FieldByName(QStringLiteral("Version")).AsInteger();
            const qint64 size = m_settings.FieldByName(QStringLiteral("ThumbnailSize")).AsInteger();
            // Both values are taken or neither: a valid size index beside an invalid version is
            // dropped too. The limit of INT_MAX protects the narrowing to int.
            if (version > 0 && version <= INT_MAX && size >= 0 && size <= 4)
                result = {int(version), int(size)};
        }
        m_settings.Close();
    } catch (...) {
        CloseQuietly(m_settings);
        result = {0, -1};
    }
    return result;
}

// Checks the structure and completeness of the file, not the cached pictures. An exception counts
// as unsound, and the caller then rebuilds the file, so a stricter test here costs users their
// cache.
bool TThumbnailDatabase::SchemaIsSound()
{
    try {
        sqlite3* db = m_dataBase.Handle();
        QSet<QString> tables;
        QSet<QString> indexes;
        {
            SqliteStatement names(db, QStringLiteral("SELECT type, name FROM sqlite_master"));
            // All names are read in one query, so the tests for several hundred tables below
            // become set lookups. Whatever is not a table goes into the second set.
            while (names.step())
                (names.columnText(0) == QLatin1String("table") ? tables : indexes).insert(names.columnText(1));
        }
        // The cache tables all use the same two index names, while SQLite wants index names unique
        // within a database. The stored name therefore depends on the table and has to be asked
        // for.
        auto hasIndex = [&](const QString& table, const char* index) {
            return indexes.contains(TTinyDatabase::StoredIndexName(table, QLatin1String(index)));
        };
        if (!tables.contains(kFolders) || !tables.contains(kSettings))
            return false;
        if (!SameFields(m_dataBase.TableFields(kFolders), FolderFields())
            || !SameFields(m_dataBase.TableFields(kSettings), SettingsFields()) || !hasIndex(kFolders, "PK_folderName")
            || !hasIndex(kFolders, "PK_lastAccessTime"))
            return false;
        const std::vector<TTinyFieldDef> cacheFields = CacheFields();
        // Starts at 0 because CreateThumbnailDatabase also makes Cache0; a file without it is
        // refused.
        for (int i = 0; i <= kFolderSlots; ++i) {
            const QString table = CacheTableName(i);
            if (!tables.contains(table) || !hasIndex(table, "IDX_isFolder") || !hasIndex(table, "IDX_ItemNO")
                || !SameFields(m_dataBase.TableFields(table), cacheFields))
                return false;
        }
        // Slots are positioned by record number = identifier: rows 1..500, none missing.
        {
            // With unique IDs the three values together prove there is no gap: 500 rows between 1
            // and 500 must be exactly 1 to 500. If row 500 were replaced by 501, the count would
            // still fit but the maximum would not.
            SqliteStatement slotRows(db, QStringLiteral("SELECT count(*), min(ID), max(ID) FROM \"Folders\""));
            if (!slotRows.step() || slotRows.columnInt64(0) != kFolderSlots || slotRows.columnInt64(1) != 1
                || slotRows.columnInt64(2) != kFolderSlots)
                return false;
        }
        // A file cut short still opens; its missing pages would only fail later, one folder at a time.
        qint64 pages = 0;
        qint64 pageSize = 0;
        {
            SqliteStatement count(db, QStringLiteral("PRAGMA page_count"));
            if (count.step())
                pages = count.columnInt64(0);
            SqliteStatement size(db, QStringLiteral("PRAGMA page_size"));
            if (size.step())
                pageSize = size.columnInt64(0);
        }
        // 1000 pages of 4096 bytes need at least 4,096,000 bytes on disk. A longer file is
        // accepted.
        if (pages <= 0 || pageSize <= 0 || QFileInfo(m_dataBase.DatabaseName()).size() < pages * pageSize)
            return false;
    } catch (...) {
        return false;
    }
    return true;
}

// Returns the thumbnail size index to start with. With the database on, the index stored in the
// file wins and the one from the settings is ignored; the settings value is used only while the
// database is off.
int TThumbnailDatabase::OpenAtStartup(int settingsSizeIndex, const Progress& progress)
{
    if (!m_databaseOn)
        return NormalizedSizeIndex(settingsSizeIndex);
    const QString path = DatabasePath();
    try {
        if (!QFileInfo::exists(path)) {
            // The result is not needed here: if creation failed, the check below finds no valid
            // settings and tries once more.
            CreateThumbnailDatabase(path, progress);
            m_dataBase.Disconnect();
        }
        SetDatabaseNames(path);
        auto [version, sizeIndex] = ReadDatabaseSettings();
        // An older or newer version is not converted. The file is rebuilt, and only the size index
        // is carried over.
        if (version != kSchemaVersion || sizeIndex == -1 || !SchemaIsSound()) {
            m_dataBase.Disconnect();
            CreateThumbnailDatabase(path, progress);
            m_dataBase.Flush();
            m_dataBase.Disconnect();
            // sizeIndex still holds the value read from the old file, so an outdated file with
            // index 3 becomes a new one with index 3. If nothing valid was read it is -1 and turns
            // into the default.
            WriteThumbnailSizeIndex(NormalizedSizeIndex(sizeIndex));
            m_dataBase.Flush();
            m_dataBase.Disconnect();
            SetDatabaseNames(path);
            // Reading the value back returns what the file really holds; if the write did not
            // succeed, the result follows the file and not the wish.
            sizeIndex = ReadDatabaseSettings().second;
        }
        return NormalizedSizeIndex(sizeIndex);
    } catch (...) {
        return kDefaultSizeIndex;
    }
}

// Pass an index from 0 to 4: the value is stored as given, and ReadDatabaseSettings refuses
// others, which would cause a rebuild at the next start. Errors are swallowed, so the caller does
// not learn whether the file was changed.
void TThumbnailDatabase::WriteThumbnailSizeIndex(int sizeIndex)
{
    try {
        // The callback runs first and also while the database is off, so its receiver hears of
        // each call, even when the file needs no change.
        if (OnSizeIndexWritten)
            OnSizeIndexWritten(sizeIndex);
        if (!m_databaseOn)
            return;
        // This read also closes the settings table again, which leaves m_settings free to be
        // opened below.
        if (ReadDatabaseSettings().second == sizeIndex)
            return;
        m_dataBase.Connect();
        m_settings.SetTableName(kSettings);
        m_settings.Open();
        m_settings.First();
        if (!m_settings.Eof()) {
            m_settings.Edit();
            m_settings.FieldByName(QStringLiteral("ThumbnailSize")).SetAsInteger(sizeIndex);
            m_settings.Post();
            m_dataBase.Flush();
        }
        m_settings.Close();
    } catch (...) {
        CloseQuietly(m_settings);
    }
}

// ---- Folder slots -----------------------------------------------------------------------------

int TThumbnailDatabase::FindOrTakeSlot(const QString& folderPath)
{
    // Finds the slot of a folder in three steps: the row that already carries its name, else a
    // free row, else one gained by evicting old folders. Errors are thrown to the caller. The
    // cache cursor is closed on the way and stays closed, so the caller has to open the table it
    // wants.
    const QString idField = QStringLiteral("ID");
    const QString nameField = QStringLiteral("folderName");
    const QString timeField = QStringLiteral("lastAccessTime");
    m_cache.Close();
    m_dataBase.Connect();
    m_folderList.Close();
    m_folderList.SetTableName(kFolders);
    m_folderList.SetIndexName(QString());
    m_folderList.Open();
    m_folderList.SetFilter(QString());
    m_folderList.SetFilter(nameField + QStringLiteral(" = ") + QuotedLiteral(folderPath));
    m_folderList.SetFiltered(true);
    m_folderList.First();

    int slot = -1;
    if (!m_folderList.Eof()) {
        slot = int(m_folderList.FieldByName(idField).AsInteger());
        m_folderList.Edit();
        // The new time moves the folder to the far end of the eviction order, so a folder in
        // regular use keeps its pictures.
        m_folderList.FieldByName(timeField).SetAsDateTime(Now());
        m_folderList.Post();
        // The folder cursor is shared, so the filter is taken off before the next use, which needs
        // to see all rows.
        m_folderList.SetFiltered(false);
        m_folderList.Refresh();
        m_folderList.Close();
        return slot;
    }

    m_folderList.SetFiltered(false);
    m_folderList.Refresh();
    // Ascending by time, the free rows with 0.0 come first and then the folders visited longest
    // ago. One look at the first row therefore tells whether a slot is free.
    m_folderList.SetIndexName(QStringLiteral("PK_lastAccessTime"));
    m_folderList.First();
    if (m_folderList.Eof())
        throw TTinyDbError("the folder table is empty");
    if (m_folderList.FieldByName(timeField).AsDateTime() == 0.0) {
        // The least recently visited row is a free slot.
        slot = int(m_folderList.FieldByName(idField).AsInteger());
        // The cache table is not emptied here, because the code that frees a slot also empties its
        // table. New code that frees slots has to do the same, or the next folder inherits foreign
        // rows.
        m_folderList.Edit();
        m_folderList.FieldByName(nameField).SetAsString(folderPath);
        m_folderList.FieldByName(timeField).SetAsDateTime(Now());
        m_folderList.Post();
        m_folderList.SetIndexName(QString());
        m_folderList.Close();
        m_dataBase.Connect();
        return slot;
    }

    // Every slot is taken: free the 100 least recently visited at once, so that this runs only
    // once per 100 new folders, and give the first of them to this folder.
    std::vector<int> evicted;
    // The IDs are collected before anything is changed: editing the access time while walking the
    // index on it would move rows under the cursor.
    while (!m_folderList.Eof() && int(evicted.size()) < kEvictedAtOnce) {
        evicted.push_back(int(m_folderList.FieldByName(idField).AsInteger()));
        m_folderList.Next();
    }
    m_folderList.SetIndexName(QString());
    for (size_t i = 0; i < evicted.size(); ++i) {
        // Without an index the record number is the position, which must equal the ID. The check
        // below stops the work before a wrong folder is overwritten.
        m_folderList.SetRecNo(evicted[i]);
        if (m_folderList.FieldByName(idField).AsInteger() != evicted[i])
            throw TTinyDbError("folder slots are not numbered by position");
        m_folderList.Edit();
        // With all slots taken, a new folder frees 100 rows and takes one. The other 99 stay free,
        // so the next 99 new folders take the short way above.
        m_folderList.FieldByName(nameField).SetAsString(i == 0 ? folderPath : QString());
        m_folderList.FieldByName(timeField).SetAsDateTime(i == 0 ? Now() : 0.0);
        m_folderList.Post();
    }
    m_folderList.Close();
    m_dataBase.Connect();
    // The tables still hold the pictures of the evicted folders. They are emptied only after the
    // folder table is closed, and the first one too, since it now belongs to another folder.
    for (int id : evicted) {
        m_cache.SetTableName(CacheTableName(id));
        m_cache.Open();
        m_cache.EmptyTable();
        m_cache.Close();
    }
    m_dataBase.Flush();
    return evicted.front();
}

// Makes the slot's table the open one. FolderSlot is remembered on the cursor so that
// ReopenCacheTable can find the same table after FinishCachedRows has closed it.
void TThumbnailDatabase::OpenSlotTable(int slot)
{
    m_cache.Close();
    m_dataBase.Disconnect();
    m_dataBase.Connect();
    m_cache.SetTableName(CacheTableName(slot));
    m_cache.FolderSlot = slot;
    m_dataBase.Connect();
    m_cache.Open();
}

// Takes cached pictures along when files are renamed, moved or copied, so they need not be grabbed
// again. Each pair is the old and the new name. Both folders must already own a slot; none is
// assigned here. Returns how many names were carried, and 0 when an error occurs.
int TThumbnailDatabase::CarryCachedRows(const QString& fromFolder, const QString& toFolder,
                                        const QList<std::pair<QString, QString>>& names, bool removeFromSource)
{
    if (!m_databaseOn || names.isEmpty() || fromFolder.isEmpty() || toFolder.isEmpty())
        return 0;
    try {
        if (!QFileInfo::exists(DatabasePath()))
            return 0;
        // The rows are changed by direct SQL, so the cursor must not stay open on one of the
        // tables. With FolderSlot at 0, ReopenCacheTable refuses until a folder is activated
        // again.
        CloseQuietly(m_cache);
        m_cache.FolderSlot = 0;
        sqlite3* db = m_dataBase.Handle();
        // Only slots in use are found. The name is compared with its trailing separator, so
        // folders have to be activated with that form of the path to be found here.
        auto slotOf = [&](const QString& folder) -> int {
            SqliteStatement find(db, QStringLiteral("SELECT \"ID\" FROM \"Folders\" WHERE \"folderName\" = ?1 "
                                                    "AND \"lastAccessTime\" > 0"));
            find.bind(1, WithTrailingSeparator(folder));
            return find.step() ? int(find.columnInt64(0)) : -1;
        };
        const int from = slotOf(fromFolder);
        const int to = slotOf(toFolder);
        if (from < 1 || from > kFolderSlots || to < 1 || to > kFolderSlots)
            return 0;
        const QString source = QuoteIdentifier(CacheTableName(from));
        const QString target = QuoteIdentifier(CacheTableName(to));
        const QString columns = QStringLiteral("\"isFolder\", \"isTag\", \"dateTime\", \"fileSize\", \"width\", "
                                               "\"height\", \"imageType\", \"RawData\"");
        SqliteStatement drop(db, QStringLiteral("DELETE FROM %1 WHERE \"fileName\" = ?1").arg(target));
        // arg fills the %-places with table and column names, while ?1 and ?2 remain parameters
        // for the file names, which then need no quoting. ItemNO is copied unchanged and may not
        // fit the target list until the rows are renumbered.
        SqliteStatement copy(db,
                             QStringLiteral("INSERT INTO %1 (\"ItemNO\", \"fileName\", %3) SELECT \"ItemNO\", ?2, %3 "
                                            "FROM %2 WHERE \"fileName\" = ?1")
                                 .arg(target, source, columns));
        SqliteStatement remove(db, QStringLiteral("DELETE FROM %1 WHERE \"fileName\" = ?1").arg(source));
        int carried = 0;
        for (const auto& [oldName, newName] : names) {
            // For an unchanged name in the same folder, source and target are the same row, and
            // the delete before the copy would destroy it.
            if (from == to && oldName == newName)
                continue;
            // This test comes before the delete: when the source has no row, a row the target
            // already has under the new name stays.
            SqliteStatement has(db, QStringLiteral("SELECT count(*) FROM %1 WHERE \"fileName\" = ?1").arg(source));
            has.bind(1, oldName);
            if (!has.step() || has.columnInt64(0) == 0)
                continue;
            // SQLite accepts new bindings only after a reset. The delete runs before the copy so
            // that the new name ends up without a leftover row from a replaced file.
            drop.reset();
            drop.bind(1, newName);
            drop.exec();
            copy.reset();
            copy.bind(1, oldName);
            copy.bind(2, newName);
            copy.exec();
            // Kept rows mean the files were copied; removed ones mean they were moved or renamed.
            if (removeFromSource) {
                remove.reset();
                remove.bind(1, oldName);
                remove.exec();
            }
            ++carried;
        }
        if (carried > 0)
            DatabaseDirty = true;
        return carried;
    } catch (...) {
        return 0;
    }
}

// Makes a folder the current one. On success its cache table is open and m_slotId names it, as
// loading, appending and pruning expect. On failure both cursors are closed and the slot is -1, so
// later calls find no active table and do nothing.
bool TThumbnailDatabase::ActivateFolderSlot(const QString& folderPath)
{
    m_slotId = -1;
    if (!m_databaseOn)
        return false;
    try {
        // An empty name would match every free slot.
        if (folderPath.isEmpty())
            throw TTinyDbError("no folder path");
        const int slot = FindOrTakeSlot(folderPath);
        // Slot 0 is refused as well, which keeps Cache0 from being used for a folder.
        if (slot < 1 || slot > kFolderSlots)
            throw TTinyDbError("slot identifier out of range");
        OpenSlotTable(slot);
        m_slotId = slot;
        return true;
    } catch (...) {
        CloseQuietly(m_folderList);
        CloseQuietly(m_cache);
        m_cache.FolderSlot = 0;
        m_slotId = -1;
        return false;
    }
}

// A slot counts as used when its access time is above 0. An error also gives 0, so 0 does not
// prove that the cache is empty.
int TThumbnailDatabase::UsedSlotCount()
{
    if (!m_databaseOn)
        return 0;
    try {
        SqliteStatement count(m_dataBase.Handle(),
                              QStringLiteral("SELECT count(*) FROM \"Folders\" WHERE \"lastAccessTime\" > 0"));
        return count.step() ? int(count.columnInt64(0)) : 0;
    } catch (...) {
        return 0;
    }
}

// Empties the cached pictures of one folder but keeps its slot. The lookup treats the folder as
// visited: its access time is renewed, and a folder without a slot is given one, which may evict
// others.
void TThumbnailDatabase::ClearFolderCache(const QString& folderPath)
{
    if (!m_databaseOn || folderPath.isEmpty())
        return;
    try {
        const int slot = FindOrTakeSlot(folderPath);
        if (slot < 1)
            return;
        m_cache.Close();
        m_dataBase.Connect();
        m_cache.SetTableName(CacheTableName(slot));
        m_cache.Open();
        m_cache.EmptyTable();
        m_cache.Close();
        // Finding the slot closed the active folder's table; later pruning and the worker expect it.
        if (m_slotId > 0)
            OpenSlotTable(m_slotId);
    } catch (...) {
        CloseQuietly(m_folderList);
        CloseQuietly(m_cache);
    }
}

// Returns slots to the free state: the folder rows first, then their cache tables. The folder
// cursor must be open without filter and index, because rows are addressed by position. It is
// closed afterwards, also for an empty list. Errors go to the caller.
void TThumbnailDatabase::FreeSlots(const std::vector<int>& freed)
{
    for (int id : freed) {
        m_folderList.SetRecNo(id);
        if (m_folderList.FieldByName(QStringLiteral("ID")).AsInteger() != id)
            throw TTinyDbError("folder slots are not numbered by position");
        m_folderList.Edit();
        m_folderList.FieldByName(QStringLiteral("folderName")).SetAsString(QString());
        m_folderList.FieldByName(QStringLiteral("lastAccessTime")).SetAsDateTime(0.0);
        m_folderList.Post();
    }
    m_folderList.Close();
    for (int id : freed) {
        m_cache.SetTableName(CacheTableName(id));
        m_cache.Open();
        m_cache.EmptyTable();
        m_cache.Close();
    }
}

// Limits the cache in two rounds: first the oldest folders beyond the number to keep, then folders
// that no longer exist on disk. The cache cursor is closed and not opened again, so a folder must
// be activated or its table reopened before rows are used.
void TThumbnailDatabase::TrimFolderSlots(int keep)
{
    if (!m_databaseOn)
        return;
    try {
        m_cache.Close();
        m_dataBase.Connect();
        m_folderList.Close();
        m_folderList.SetTableName(kFolders);
        m_folderList.SetIndexName(QString());
        m_folderList.Open();
        m_folderList.SetFiltered(false);
        m_folderList.Refresh();
        m_folderList.SetIndexName(QStringLiteral("PK_lastAccessTime"));
        std::vector<int> used;
        // Walking the time index puts the oldest folder at the front of the list, which the cut
        // below depends on.
        for (m_folderList.First(); !m_folderList.Eof(); m_folderList.Next())
            if (m_folderList.FieldByName(QStringLiteral("lastAccessTime")).AsDateTime() > 0)
                used.push_back(int(m_folderList.FieldByName(QStringLiteral("ID")).AsInteger()));
        m_folderList.SetIndexName(QString());
        // A negative number would move the end of the range past the end of the vector.
        keep = std::max(0, keep);
        // With 120 used slots and 100 to keep, the first 20 IDs are freed. The other branch closes
        // the cursor too, so the second round starts from the same state in both cases.
        if (int(used.size()) > keep)
            FreeSlots(std::vector<int>(used.begin(), used.end() - keep));
        else
            m_folderList.Close();

        m_dataBase.Connect();
        m_folderList.Open();
        std::vector<int> vanished;
        // The IDs are only noted here and freed after the loop, since FreeSlots moves and closes
        // this same cursor. A folder on a drive that is not mounted counts as vanished too.
        for (m_folderList.First(); !m_folderList.Eof(); m_folderList.Next()) {
            const QString folder = m_folderList.FieldByName(QStringLiteral("folderName")).AsString();
            if (m_folderList.FieldByName(QStringLiteral("lastAccessTime")).AsDateTime() > 0 && !folder.isEmpty()
                && !QFileInfo(folder).isDir())
                vanished.push_back(int(m_folderList.FieldByName(QStringLiteral("ID")).AsInteger()));
        }
        FreeSlots(vanished);
        m_dataBase.Connect();
        m_dataBase.Flush();
    } catch (...) {
        CloseQuietly(m_folderList);
        CloseQuietly(m_cache);
    }
}

// ---- Cached rows --------------------------------------------------------------------------------

std::pair<int, int> TThumbnailDatabase::RevealAndStopCounts(bool onlyPlayerShown, int listWidth, int listHeight,
                                                            int thumbWidth, int thumbHeight)
{
    // While only the player is shown, the load ends after a single row; the remaining rows can be
    // taken one by one later.
    if (onlyPlayerShown)
        return {1, 1};
    // A list of 800 x 600 with 120 x 90 thumbnails holds 800 / 130 = 6 columns and 600 / 100 = 6
    // rows, giving 36 to reveal and 150 to stop. With 60 x 45 in 1920 x 1200 it is 27 x 21 = 567
    // for both. The minimum divisor of 1 excludes a division by zero.
    const int columns = std::max(0, listWidth) / std::max(1, thumbWidth + 10);
    const int rows = std::max(0, listHeight) / std::max(1, thumbHeight + 10);
    const int reveal = std::max(30, columns * rows);
    return {reveal, std::max(150, reveal)};
}

// The time must match exactly, so a file replaced by an older copy is noticed as well. Folder rows
// are stored with size 0, so a folder item is fresh only if its FileSize is 0.
bool TThumbnailDatabase::RowIsFresh(const TMyMCThumbnail& item)
{
    return m_cache.FieldByName(QStringLiteral("dateTime")).AsDateTime() == item.FileDate
           && m_cache.FieldByName(QStringLiteral("fileSize")).AsInteger() == item.FileSize;
}

TGrabState TThumbnailDatabase::RowGrabState()
{
    // Rows written before the mark existed hold nothing (or false) here: an ordinary row.
    const qint64 state = m_cache.FieldByName(QStringLiteral("isTag")).AsInteger();
    // Numbers other than the two marks are read as a finished grab, so an unexpected value in the
    // file does not reach the item.
    return state == kGrabBroken || state == kGrabTimedOut ? TGrabState(state) : kGrabDone;
}

// Decides about rows whose file is not in the current list. A listed extension means the file
// should have been there, so it is gone; an unlisted one means it is merely hidden by the current
// content setting. The extensions must be upper-case with the dot: "a.b.swf" is looked up as
// ".SWF".
bool TThumbnailDatabase::ExtensionListed(const QString& name, int browserContent, const QStringList& extensions) const
{
    if (browserContent == 2)
        return true;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return extensions.contains(name.mid(dot).toUpper());
}

// Fills the items from the open cache table, folders first and movies second, and deletes rows
// that no longer fit. The list is revealed once enough pictures are ready, and loading ends at the
// stop count. False means an exception ended it early; items filled before that keep their
// pictures.
bool TThumbnailDatabase::LoadCachedThumbnails(const TCacheLoadContext& context)
{
    DatabaseDirty = false;
    // The flag is still set on return; this method does not clear it.
    CacheLoading = true;
    const int reveal = context.RevealCount;
    const int stop = context.StopCount;
    int taken = 0;
    auto revealList = [&] {
        if (context.RevealList)
            context.RevealList();
    };
    bool ok = true;
    if (m_databaseOn && m_cache.Active() && context.Names) {
        const NameMap& names = *context.Names;
        try {
            m_cache.SetIndexName(QString());
            m_cache.SetFilter(QStringLiteral("isFolder = True"));
            m_cache.SetFiltered(true);
            m_cache.First();
            // Folder rows are read only for this value. Otherwise they are left alone, neither
            // loaded nor deleted.
            if (context.ShowFolders == 0) {
                while (!m_cache.Eof()) {
                    const TMyMCThumbnailPtr item =
                        names.find(m_cache.FieldByName(QStringLiteral("fileName")).AsString());
                    if (item && RowIsFresh(*item)) {
                        // A picture that cannot be decoded is replaced by the base folder picture,
                        // and the item still counts as ready.
                        if (!DecodeJpeg(m_cache.FieldByName(QStringLiteral("RawData")).AsBytes(), item->ThumbBitmap)
                            && context.GiveBaseFolderPicture)
                            context.GiveBaseFolderPicture(*item);
                        item->ThumbReady = true;
                        ++taken;
                        m_cache.Next();
                    } else {
                        // No Next follows a Delete: the loop relies on the cursor already standing
                        // on the following row. An extra step would skip one.
                        m_cache.Delete();
                        DatabaseDirty = true;
                    }
                    if (taken == reveal) {
                        revealList();
                        ++taken; // from here on a movie row can no longer meet the reveal count
                    }
                }
            }

            OrderChanged = false;
            m_cache.SetFiltered(false);
            // ItemNO is the position in the list when the row was written, so the pictures near
            // the top of the list tend to come first and are ready when the list is revealed.
            m_cache.SetIndexName(QStringLiteral("IDX_ItemNO"));
            m_cache.Refresh();
            m_cache.First();
            while (!m_cache.Eof()) {
                // The filter is off now, so folder rows turn up again and are passed over.
                if (m_cache.FieldByName(QStringLiteral("isFolder")).AsBoolean()) {
                    m_cache.Next();
                    continue;
                }
                const QString name = m_cache.FieldByName(QStringLiteral("fileName")).AsString();
                const int index = names.indexOf(name);
                const TMyMCThumbnailPtr item = names.itemAt(index);
                if (!item) {
                    // The row of a deleted file goes. A file hidden by the current content setting
                    // keeps its row for the time it is listed again.
                    if (ExtensionListed(name, context.BrowserContent, context.Extensions)) {
                        m_cache.Delete();
                        DatabaseDirty = true;
                    } else {
                        m_cache.Next();
                    }
                } else if (RowIsFresh(*item)) {
                    item->FrameCount = qint32(m_cache.FieldByName(QStringLiteral("width")).AsInteger());
                    item->FrameValid = qint32(m_cache.FieldByName(QStringLiteral("height")).AsInteger());
                    item->ImageType = qint32(m_cache.FieldByName(QStringLiteral("imageType")).AsInteger());
                    item->GrabState = RowGrabState();
                    // One differing position is enough to note that the stored order is outdated;
                    // RenumberRows can bring it up to date.
                    if (m_cache.FieldByName(QStringLiteral("ItemNO")).AsInteger() != index)
                        OrderChanged = true;
                    // An undecodable picture becomes a small white one. ThumbReady is set all the
                    // same.
                    if (!DecodeJpeg(m_cache.FieldByName(QStringLiteral("RawData")).AsBytes(), item->ThumbBitmap))
                        item->ThumbBitmap = BlankFilePicture();
                    if (context.FillReportColumns)
                        context.FillReportColumns(index, *item);
                    item->ThumbReady = true;
                    ++taken;
                    m_cache.Next();
                } else {
                    m_cache.Delete();
                    DatabaseDirty = true;
                }
                if (taken == reveal)
                    revealList();
                // The cursor has already moved on, so TakeNextCachedRow can continue with the
                // first row not yet looked at.
                if (taken == stop)
                    break;
            }
        } catch (...) {
            ok = false;
        }
    }
    // A folder with few cached rows never reaches the reveal count, and a failed load may not
    // either. The list still has to appear.
    if (taken < reveal || !ok)
        revealList();
    return ok;
}

// Handles one row per call, starting where LoadCachedThumbnails stopped, so that the caller can do
// other work in between. The rules for a row are the same, except that an item marked Deleted also
// loses its row. An error is reported as End, which lets a calling loop finish.
TThumbnailDatabase::RowOutcome TThumbnailDatabase::TakeNextCachedRow(const TCachedRowContext& context)
{
    if (!m_databaseOn || !context.Names)
        return RowOutcome::End;
    try {
        if (!m_cache.Active() || m_cache.Eof())
            return RowOutcome::End;
        if (m_cache.FieldByName(QStringLiteral("isFolder")).AsBoolean()) {
            m_cache.Next();
            return RowOutcome::Skipped;
        }
        const QString name = m_cache.FieldByName(QStringLiteral("fileName")).AsString();
        const int index = context.Names->indexOf(name);
        const TMyMCThumbnailPtr item = context.Names->itemAt(index);
        // A missing item with a listed extension is not returned here; it falls through to the
        // delete below, like an outdated row.
        if (!item) {
            if (!ExtensionListed(name, context.BrowserContent, context.Extensions)) {
                m_cache.Next();
                return RowOutcome::Skipped;
            }
        } else if (!item->Deleted && RowIsFresh(*item)) {
            item->FrameCount = qint32(m_cache.FieldByName(QStringLiteral("width")).AsInteger());
            item->FrameValid = qint32(m_cache.FieldByName(QStringLiteral("height")).AsInteger());
            item->ImageType = qint32(m_cache.FieldByName(QStringLiteral("imageType")).AsInteger());
            item->GrabState = RowGrabState();
            if (m_cache.FieldByName(QStringLiteral("ItemNO")).AsInteger() != index)
                OrderChanged = true;
            // The callback may supply its own blank picture. Without one, an existing bitmap is
            // painted white and keeps its size.
            if (!DecodeJpeg(m_cache.FieldByName(QStringLiteral("RawData")).AsBytes(), item->ThumbBitmap)) {
                if (context.BlankPicture)
                    context.BlankPicture(*item);
                else if (!item->ThumbBitmap.isNull())
                    item->ThumbBitmap.fill(Qt::white);
            }
            item->ThumbReady = true;
            m_cache.Next();
            return RowOutcome::Taken;
        }
        m_cache.Delete();
        DatabaseDirty = true;
        return RowOutcome::Deleted;
    } catch (...) {
        return RowOutcome::End;
    }
}

// Ends the reading phase. Changes are flushed while the file is still connected, then the table is
// closed. The slot number stays on the cursor, so ReopenCacheTable can continue with the same
// folder.
void TThumbnailDatabase::FinishCachedRows()
{
    FlushIfDirty();
    try {
        m_cache.SetIndexName(QString());
        m_cache.Close();
        m_dataBase.Disconnect();
    } catch (...) {
        CloseQuietly(m_cache);
    }
}

// Prepares the table of the remembered slot for writing. A slot outside 1 to kFolderSlots, such as
// the 0 set after a failed activation, is refused.
bool TThumbnailDatabase::ReopenCacheTable()
{
    if (!m_databaseOn || m_cache.FolderSlot < 1 || m_cache.FolderSlot > kFolderSlots)
        return false;
    try {
        m_dataBase.Connect();
        if (!m_cache.Active()) {
            m_cache.SetTableName(CacheTableName(m_cache.FolderSlot));
            m_cache.Open();
        }
        // Filter and index may remain from loading. They are cleared so that later scans see all
        // rows, in an order that edits do not disturb.
        m_cache.SetFiltered(false);
        m_cache.SetFilter(QString());
        m_cache.SetIndexName(QString());
        return true;
    } catch (...) {
        CloseQuietly(m_cache);
        return false;
    }
}

// Adds a row without looking for an existing one of the same name; use ReplaceCacheRow when there
// may be one. The table must be open. DatabaseDirty is set only after Post, when the row is really
// there.
bool TThumbnailDatabase::AppendCacheRow(int index, const TMyMCThumbnail& item, const QByteArray& jpeg)
{
    if (!m_databaseOn || !m_cache.Active())
        return false;
    try {
        m_cache.Append();
        m_cache.FieldByName(QStringLiteral("ItemNO")).SetAsInteger(index);
        m_cache.FieldByName(QStringLiteral("fileName")).SetAsString(item.ItemName);
        m_cache.FieldByName(QStringLiteral("dateTime")).SetAsDateTime(item.FileDate);
        m_cache.FieldByName(QStringLiteral("isFolder")).SetAsBoolean(item.IsFolder);
        // A folder has no movie data. The fixed zeros also matter for RowIsFresh, which compares
        // the size.
        if (item.IsFolder) {
            m_cache.FieldByName(QStringLiteral("isTag")).SetAsBoolean(false);
            m_cache.FieldByName(QStringLiteral("fileSize")).SetAsInteger(0);
            m_cache.FieldByName(QStringLiteral("width")).SetAsInteger(0);
            m_cache.FieldByName(QStringLiteral("height")).SetAsInteger(0);
            m_cache.FieldByName(QStringLiteral("imageType")).SetAsInteger(0);
        } else {
            m_cache.FieldByName(QStringLiteral("fileSize")).SetAsInteger(item.FileSize);
            m_cache.FieldByName(QStringLiteral("width")).SetAsInteger(item.FrameCount);
            m_cache.FieldByName(QStringLiteral("height")).SetAsInteger(item.FrameValid);
            m_cache.FieldByName(QStringLiteral("imageType")).SetAsInteger(item.ImageType);
            // Written as a number although the field is declared boolean, because RowGrabState has
            // to tell more than two states apart.
            m_cache.FieldByName(QStringLiteral("isTag")).SetAsInteger(item.GrabState);
        }
        m_cache.FieldByName(QStringLiteral("RawData")).SetAsBytes(jpeg);
        m_cache.Post();
        DatabaseDirty = true;
        return true;
    } catch (...) {
        // Cancel drops the half-filled row, so that the cursor is not left in the middle of an
        // insert.
        try {
            m_cache.Cancel();
        } catch (...) {
        }
        return false;
    }
}

// Removes the rows of the same name and kind, then appends the new one. The scan goes on after a
// match, so duplicates disappear too. If it fails, nothing is appended.
bool TThumbnailDatabase::ReplaceCacheRow(int index, const TMyMCThumbnail& item, const QByteArray& jpeg)
{
    if (!m_databaseOn || !m_cache.Active())
        return false;
    try {
        m_cache.SetFiltered(false);
        m_cache.SetIndexName(QString());
        m_cache.Refresh();
        m_cache.First();
        while (!m_cache.Eof()) {
            if (m_cache.FieldByName(QStringLiteral("fileName")).AsString() == item.ItemName
                && m_cache.FieldByName(QStringLiteral("isFolder")).AsBoolean() == item.IsFolder) {
                m_cache.Delete();
                DatabaseDirty = true;
            } else {
                m_cache.Next();
            }
        }
    } catch (...) {
        return false;
    }
    return AppendCacheRow(index, item, jpeg);
}

// Deletes the rows that the current list shows to be outdated. DatabaseDirty starts at false, so
// afterwards it tells whether this run removed anything.
void TThumbnailDatabase::PruneCache(const NameMap& names, int browserContent, const QStringList& extensions)
{
    if (!m_databaseOn)
        return;
    DatabaseDirty = false;
    try {
        if (!m_cache.Active())
            return;
        m_cache.SetFiltered(false);
        m_cache.SetIndexName(QString());
        m_cache.Refresh();
        m_cache.First();
        while (!m_cache.Eof()) {
            const QString name = m_cache.FieldByName(QStringLiteral("fileName")).AsString();
            const TMyMCThumbnailPtr item = names.find(name);
            // An item in the list keeps its row only while date and size match. Without an item,
            // "old.swf" loses its row if .SWF is listed, since the file is gone, while a row with
            // an unlisted extension stays.
            const bool keep = item ? RowIsFresh(*item) : !ExtensionListed(name, browserContent, extensions);
            if (keep) {
                m_cache.Next();
            } else {
                m_cache.Delete();
                DatabaseDirty = true;
            }
        }
    } catch (...) {
    }
}

// Writes the current list positions into ItemNO, so that the next load reads the rows in the order
// of the list. A stop part-way leaves old and new numbers mixed, which affects only the reading
// order, as rows are matched by name.
void TThumbnailDatabase::RenumberRows(const NameMap& names, const std::function<bool()>& stopRequested)
{
    if (!m_databaseOn)
        return;
    try {
        if (!m_cache.Active())
            return;
        m_cache.SetFiltered(false);
        // The walk must not use the index on ItemNO: each edit would move the row in it, and rows
        // could be met twice or missed.
        m_cache.SetIndexName(QString());
        m_cache.Refresh();
        for (m_cache.First(); !m_cache.Eof(); m_cache.Next()) {
            if (stopRequested && stopRequested())
                break;
            const int index = names.indexOf(m_cache.FieldByName(QStringLiteral("fileName")).AsString());
            // Names not in the list give a negative index and keep their old number. Rows already
            // in place are not written, which saves needless changes.
            if (index >= 0 && index != m_cache.FieldByName(QStringLiteral("ItemNO")).AsInteger()) {
                m_cache.Edit();
                m_cache.FieldByName(QStringLiteral("ItemNO")).SetAsInteger(index);
                m_cache.Post();
                DatabaseDirty = true;
            }
        }
    } catch (...) {
        try {
            m_cache.Cancel();
        } catch (...) {
        }
    }
}

// The flag is cleared only after a successful flush, so after an error the next call tries again.
void TThumbnailDatabase::FlushIfDirty()
{
    if (!DatabaseDirty || !m_databaseOn)
        return;
    try {
        m_dataBase.Flush();
        DatabaseDirty = false;
    } catch (...) {
    }
}

// Also called by the destructor, so exceptions are held back here. It can be called again later
// without harm to the flag, which is simply reset.
void TThumbnailDatabase::Close()
{
    try {
        m_dataBase.CloseFile();
    } catch (...) {
    }
    DatabaseDirty = false;
}

// Compacts the file that DatabasePath names at this moment. The connection is closed at the end in
// either case, so a cache table has to be reopened before it is used again.
bool TThumbnailDatabase::Compact(const Progress& progress)
{
    if (!m_databaseOn)
        return false;
    try {
        // Compaction may renumber rows, so no cursor may stay open across it.
        m_dataBase.Disconnect();
        m_dataBase.SetDatabaseName(DatabasePath());
        m_dataBase.Connect();
        m_dataBase.Compact(progress);
        m_dataBase.Disconnect();
        return true;
    } catch (...) {
        try {
            m_dataBase.Disconnect();
        } catch (...) {
        }
        return false;
    }
}
