#pragma once
// The thumbnail cache: one database file ("VURovid.db") of 500 folder slots, each slot a table of
// rows (one per listed movie or sub-folder) with the thumbnail as JPEG and the facts shown about
// the file. A row counts only while the file's time and size still equal what it recorded.
//
// The main frame owns one TThumbnailDatabase and calls it, with the worker stopped, as follows:
//     db.LoadLocation(SettingsFolder());               // once, at start-up
//     int sizeIndex = db.OpenAtStartup(settings.ThumbnailSize, progress);
//     ... listing: db.ActivateFolderSlot(folder); db.LoadCachedThumbnails(context);
//     ... worker phase 1: db.TakeNextCachedRow(...) until End, then db.FinishCachedRows();
//     ... worker phase 2: db.ReopenCacheTable(); db.AppendCacheRow(...) per new thumbnail;
//         then db.RenumberRows(...) when OrderChanged, and db.FlushIfDirty();
//     ... closing: db.Close();
//
// Identity is exact: folder paths and item names are stored and compared as they are (Linux file
// systems tell case apart), so two files whose names differ only in case keep two rows.
//
// No call throws: store failures are caught here and give the neutral result stated per call.
// One thread at a time may use an instance (the UI thread, or the worker while the UI thread
// leaves the database alone).

#include "thumbs/mcthumbnail.h"
#include "thumbs/namemap.h"
#include "thumbs/tinydatabase.h"
#include "thumbs/tinytable.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>

// Thumbnail box of a size index: 0..4 give 60x45, 80x60, 120x90, 160x120, 200x150; any other
// index counts as 2.
QSize ThumbnailBoxForIndex(int sizeIndex);
int NormalizedSizeIndex(int sizeIndex);

// Everything LoadCachedThumbnails needs from the listing and the frame.
struct TCacheLoadContext {
    const NameMap* Names = nullptr; // the listing's name map (item name -> item, list order)
    int ShowFolders = 0;            // setting: 0 folders with composed thumbnails, 1 plain, 2 hidden
    int BrowserContent = 0;         // setting: 2 means the list shows every file type
    QStringList Extensions;         // the listing's extension list, upper-cased with the dot (".SWF")
    int RevealCount = 30;           // see RevealAndStopCounts
    int StopCount = 150;
    std::function<void()> RevealList;                                  // ends the list update; may run twice
    std::function<void(TMyMCThumbnail&)> GiveBaseFolderPicture;        // for folder rows without a picture
    std::function<void(int index, TMyMCThumbnail&)> FillReportColumns; // after a movie row was taken
};

// Context of the worker's first phase (the rest of the cached rows).
struct TCachedRowContext {
    const NameMap* Names = nullptr;
    int BrowserContent = 0;
    QStringList Extensions;
    // For a row whose picture is empty or cannot be decoded; by default the item's bitmap is
    // filled with white.
    std::function<void(TMyMCThumbnail&)> BlankPicture;
};

class TThumbnailDatabase {
public:
    static constexpr int kSchemaVersion = 6;
    static constexpr int kFolderSlots = 500;
    static constexpr int kEvictedAtOnce = 100;
    static constexpr int kDefaultSizeIndex = 2;
    static inline const QString kDatabaseFileName = QStringLiteral("VURovid.db");
    static inline const QString kLocationFileName = QStringLiteral("DBPath.db");

    using Progress = std::function<void(int percent)>;

    TThumbnailDatabase();
    ~TThumbnailDatabase();
    TThumbnailDatabase(const TThumbnailDatabase&) = delete;
    TThumbnailDatabase& operator=(const TThumbnailDatabase&) = delete;

    // ---- Location ----
    // Reads the first line of "DBPath.db" in the settings folder: "*" first switches the database
    // off; the rest names the database folder, used when it exists. Sets DatabaseOn.
    void LoadLocation(const QString& settingsFolder);
    // Writes "DBPath.db" as the settings dialog leaves it: removed for the default folder with the
    // database on, else one line (the folder, "*" + folder, or "*" alone). False when it failed.
    static bool WriteLocationFile(const QString& settingsFolder, bool databaseOn, const QString& folder);
    bool DatabaseOn() const { return m_databaseOn; }
    void SetDatabaseOn(bool on) { m_databaseOn = on; }
    // Full path of "VURovid.db": the redirected folder when it exists, else the settings folder.
    QString DatabasePath() const;
    // The folder the location file names (without "*"), empty for the default.
    QString RedirectedFolder() const { return m_locationLine; }
    // Size of the database file in bytes, -1 when it does not exist.
    qint64 DatabaseFileSize() const;

    // ---- Creation and start-up ----
    // Replaces whatever is at path with a fresh database: "Folders" (500 blank slots), "Cache0" to
    // "Cache500" and "DBSettings" (version 6, size index 2). False on any failure.
    bool CreateThumbnailDatabase(const QString& path, const Progress& progress = {});
    // Opens (creating or re-creating when needed) and returns the size index to use, 0..4. With the
    // database off the index comes from `settingsSizeIndex`. A file of another version, without
    // the size row, with a damaged or foreign schema, or not a database at all is re-created,
    // keeping its size index when that was valid.
    int OpenAtStartup(int settingsSizeIndex, const Progress& progress = {});
    // (version, size index), or (0, -1) when the settings row is missing or invalid.
    std::pair<int, int> ReadDatabaseSettings();
    // Calls OnSizeIndexWritten (to set the size boxes silently), then stores the index when the
    // database is on and the stored one differs.
    void WriteThumbnailSizeIndex(int sizeIndex);
    std::function<void(int sizeIndex)> OnSizeIndexWritten;

    // ---- Folder slots ----
    // Finds or takes the folder's slot (evicting the 100 least recently visited folders when all
    // are taken) and opens its cache table. False (and SlotId -1) when off or on failure.
    bool ActivateFolderSlot(const QString& folderPath);
    int SlotId() const { return m_slotId; }
    // Number of slots in use (visited at least once and not freed).
    int UsedSlotCount();
    // Empties the folder's cache table (taking a slot for it when it has none).
    void ClearFolderCache(const QString& folderPath);
    // Frees all but the `keep` most recently visited slots, then the slots of folders that no
    // longer exist, emptying their tables.
    void TrimFolderSlots(int keep);

    // ---- Cached rows of the active slot ----
    // Reveal and stop counts: a screenful of cells in the browser view (at least 30; stop at least
    // 150); 1 and 1 when only the player is on screen (windowed, or full screen without browser).
    static std::pair<int, int> RevealAndStopCounts(bool onlyPlayerShown, int listWidth, int listHeight, int thumbWidth,
                                                   int thumbHeight);
    // Fills the listing's items from the active slot: the sub-folder rows (when ShowFolders is 0),
    // then movie rows in ItemNO order until StopCount rows were taken; stale rows are deleted.
    // Sets CacheLoading. Reveals the list once RevealCount rows are in place, or at the end.
    // Returns false when the store failed (the list is revealed all the same).
    bool LoadCachedThumbnails(const TCacheLoadContext& context);

    enum class RowOutcome {
        End,     // no row left (or no open table)
        Skipped, // a folder row, or a row of a file type the list does not show
        Taken,   // the item got its picture and facts
        Deleted, // stale or orphaned row removed
    };
    // One step of the worker's first phase: handles the row under the cursor and moves on.
    RowOutcome TakeNextCachedRow(const TCachedRowContext& context);
    // Ends the first phase: flushes when dirty, closes the cache table and disconnects.
    void FinishCachedRows();
    // Reopens the active slot's table in physical order (second phase). False when off or failed.
    bool ReopenCacheTable();
    // Appends the row of a newly made thumbnail at list position `index`, taking the item's name,
    // date, size and facts (set FrameCount, FrameValid, ImageType and GrabState from the grab
    // first). The grab state is kept in the "isTag" column, which nothing else of a movie row uses,
    // so that files of earlier versions open unchanged and their rows read as ordinary ones.
    // False on failure.
    bool AppendCacheRow(int index, const TMyMCThumbnail& item, const QByteArray& jpeg);
    // Replaces the item's row (a movie grabbed again after it ran out of time). False on failure.
    bool ReplaceCacheRow(int index, const TMyMCThumbnail& item, const QByteArray& jpeg);
    // Deletes rows whose items are gone (listed types only) or whose file changed.
    void PruneCache(const NameMap& names, int browserContent, const QStringList& extensions);
    // Sets each row's ItemNO to its item's list position. `stopRequested` is asked before each row
    // (it may wait, e.g. while a file operation runs); true ends the renumbering.
    void RenumberRows(const NameMap& names, const std::function<bool()>& stopRequested = {});
    // Flushes when rows changed since the last flush. Failures are ignored.
    void FlushIfDirty();
    // Flushes and disconnects (closing the program, or before the file is replaced or moved).
    void Close();

    // ---- Files moved or copied by the program ----
    // Carries the cached rows of `names` (old name -> new name) from the slot of `fromFolder` to
    // the slot of `toFolder`, when both folders have a slot, so that a moved or copied movie keeps
    // its thumbnail (its copy keeps the file's time and size, so the row stays fresh). A row under
    // the new name at the destination is replaced; `removeFromSource` drops the old rows (a move).
    // Call with the worker stopped; the active slot's table is closed, the next listing reopens it.
    // Returns the number of rows carried, 0 when off, without a slot or on failure.
    int CarryCachedRows(const QString& fromFolder, const QString& toFolder,
                        const QList<std::pair<QString, QString>>& names, bool removeFromSource);

    // Rewrites the file without its free space (database manager). False on failure.
    bool Compact(const Progress& progress = {});

    // ---- Flags shared with the frame and the worker ----
    std::atomic<bool> CacheLoading{false};  // set by LoadCachedThumbnails, cleared by the worker
    std::atomic<bool> DatabaseDirty{false}; // rows appended, deleted or renumbered since the flush
    std::atomic<bool> OrderChanged{false};  // a row's ItemNO differs from its item's position

    // The store itself, for the database manager and tests.
    TTinyDatabase& DataBase() { return m_dataBase; }
    TTinyTable& FolderListDB() { return m_folderList; }
    TTinyTable& CacheDB() { return m_cache; }
    TTinyTable& SettingsDB() { return m_settings; }

private:
    void SetDatabaseNames(const QString& path);
    bool SchemaIsSound();
    int FindOrTakeSlot(const QString& folderPath);
    void OpenSlotTable(int slot);
    void FreeSlots(const std::vector<int>& freed);
    bool RowIsFresh(const TMyMCThumbnail& item);
    TGrabState RowGrabState();
    bool ExtensionListed(const QString& name, int browserContent, const QStringList& extensions) const;

    TTinyDatabase m_dataBase;
    TTinyTable m_folderList{m_dataBase};
    TTinyTable m_cache{m_dataBase};
    TTinyTable m_settings{m_dataBase};

    bool m_databaseOn = true;
    QString m_settingsFolder;
    QString m_locationLine; // the folder named by "DBPath.db", "*" removed; empty for the default
    int m_slotId = -1;
};
