/*
 * Runs the thumbnail database against real files in temporary folders. The base fixture supplies a
 * settings folder, a ready-made database to copy and a Restart that stands for the next program
 * start. From there a test opens the database, activates a folder's slot, appends rows to that
 * slot's cache table, activates the slot again and loads the rows into a fresh list of items. The
 * order matters: cache rows go to the slot activated last, and a file may be damaged or edited
 * from outside only after Close. Other tests cover the location file, slot reuse, trimming and the
 * size calculations.
 */
#include "thumbs/jpegcodec.h"
#include "thumbs/sqlitestatement.h"
#include "thumbs/thumbnaildatabase.h"
#include "thumbs/tinydatabase.h"
#include "thumbs/tinytable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A folder item gets file size 0 whatever size is passed, so only its date can tell a changed
// folder from an unchanged one. The caption simply repeats the name.
TMyMCThumbnailPtr MakeItem(const QString& folder, const QString& name, qint64 size, double date, bool isFolder = false)
{
    auto item = std::make_shared<TMyMCThumbnail>();
    item->FolderPath = folder;
    item->ItemName = name;
    item->CaptionText = name;
    item->IsFolder = isFolder;
    item->FileSize = isFolder ? 0 : size;
    item->FileDate = date;
    return item;
}

// 120 by 90 is the box of size index 2, the index a newly created database holds. One flat colour
// lets a test recognise a picture from a single pixel after it has been through JPEG.
QImage Solid(const QColor& color)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Each test gets its own settings folder and database object, while the file made by
// SetUpTestSuite is shared and only ever copied. Derived fixtures inherit the pair of suite
// functions, so it runs once for each of their suites too.
class ThumbnailDatabaseTest : public ::testing::Test {
protected:
    // One freshly created file, copied by the tests that start from an existing database.
    static void SetUpTestSuite()
    {
        pristineDir = new QTemporaryDir;
        // The creator is local, so it is destroyed before any test copies the file.
        TThumbnailDatabase creator;
        ASSERT_TRUE(creator.CreateThumbnailDatabase(pristineDir->filePath("VURovid.db")));
    }
    static void TearDownTestSuite()
    {
        delete pristineDir;
        // Suites run one after the other and share this static pointer, so it goes back to null
        // before the next suite allocates its own folder.
        pristineDir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // The separator is part of the folder string because file paths are built by plain
        // concatenation, as in folder + "VURovid.db".
        folder = settings.path() + "/";
        db = std::make_unique<TThumbnailDatabase>();
        // Only the location is read here. Nothing is opened yet, so a test can still put a
        // database or a location file into the folder first.
        db->LoadLocation(folder);
    }

    void StartFromExistingDatabase()
    {
        // The copy has to be in place before OpenAtStartup, which would otherwise create a new
        // file, as the first-start test shows.
        ASSERT_TRUE(QFile::copy(pristineDir->filePath("VURovid.db"), folder + "VURovid.db"));
        ASSERT_EQ(db->OpenAtStartup(2), 2);
    }

    // A fresh instance over the same settings folder: what the next program start sees.
    void Restart()
    {
        // The old instance is destroyed before the new one exists, so two of them never hold the
        // file at once. The caller still has to call OpenAtStartup.
        db.reset();
        db = std::make_unique<TThumbnailDatabase>();
        db->LoadLocation(folder);
    }

    // Writes rows for the items (at their list positions) into the active slot and flushes.
    void CacheItems(const std::vector<TMyMCThumbnailPtr>& items, const QColor& color = Qt::red)
    {
        // The rows go to the slot activated last, so ActivateFolderSlot must have succeeded
        // before. A failed assertion here ends only this helper, not the calling test.
        ASSERT_TRUE(db->ReopenCacheTable());
        const QByteArray jpeg = EncodeJpeg(Solid(color));
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_TRUE(db->AppendCacheRow(int(i), *items[i], jpeg));
        db->FlushIfDirty();
    }

    // Opens a cursor of its own on the shared connection, so the database's current cache table
    // keeps its position and rows not yet flushed are counted as well.
    int CacheRowCount(int slot)
    {
        TTinyTable table(db->DataBase());
        table.SetTableName(QString("Cache%1").arg(slot));
        table.Open();
        return table.RecordCount();
    }

    static inline QTemporaryDir* pristineDir = nullptr;
    QTemporaryDir settings;
    QString folder;
    // Declared after the temporary folder and therefore destroyed first: the database is closed
    // before its folder is removed.
    std::unique_ptr<TThumbnailDatabase> db;
};

TEST_F(ThumbnailDatabaseTest, FirstStartCreatesTheWholeSchema)
{
    std::vector<int> progress;
    // The passed index 4 does not reach the new file: creation stores 2 and returns it.
    EXPECT_EQ(db->OpenAtStartup(4, [&](int p) { progress.push_back(p); }), 2);
    EXPECT_TRUE(QFile::exists(folder + "VURovid.db"));
    EXPECT_EQ(db->DatabasePath(), folder + "VURovid.db");
    // The pair is the file version and the size index. A file with version 5 is re-created, as the
    // damage cases below show.
    EXPECT_EQ(db->ReadDatabaseSettings(), std::make_pair(6, 2));
    EXPECT_GT(db->DatabaseFileSize(), 0);
    EXPECT_EQ(db->UsedSlotCount(), 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);

    TTinyDatabase& store = db->DataBase();
    // Cache0 to Cache500 make 501 tables, and Folders and DBSettings bring the total to 503.
    EXPECT_EQ(store.TableNames().size(), 503);
    for (int i : {0, 1, 250, 500})
        EXPECT_TRUE(store.TableExists(QString("Cache%1").arg(i))) << i;
    EXPECT_FALSE(store.TableExists("Cache501"));
    EXPECT_FALSE(store.TableExists("Cache007"));
    TTinyTable folderRows(store);
    folderRows.SetTableName("Folders");
    folderRows.Open();
    ASSERT_EQ(folderRows.RecordCount(), 500);
    for (folderRows.First(); !folderRows.Eof(); folderRows.Next()) {
        // Slot n is record n from the start. The eviction test relies on this when it fills slots
        // by record number, and a missing ID makes the file count as damaged.
        ASSERT_EQ(folderRows.FieldByName("ID").AsInteger(), folderRows.RecNo());
        ASSERT_TRUE(folderRows.FieldByName("folderName").AsString().isEmpty());
        ASSERT_EQ(folderRows.FieldByName("lastAccessTime").AsDateTime(), 0.0);
    }
    EXPECT_EQ(CacheRowCount(500), 0);
}

// How an existing file can be wrong, and which size index must survive its re-creation.
struct Damage {
    const char* name;
    std::function<void(const QString& path)> apply;
    int expectedSize; // -1: either the old index or the default, depending on what survived
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// Works through a connection of its own, so the tested instance must be closed first. The
// statement bypasses the table class, which is why the write is begun by hand; Flush then brings
// the change into the file.
void RunSql(const QString& path, const QString& sql)
{
    TTinyDatabase store;
    store.SetDatabaseName(path);
    store.BeginWriteIfNeeded();
    SqliteStatement(store.Handle(), sql).exec();
    store.Flush();
}

// The local QFile closes when the function returns, so the bytes are in place for whoever opens
// the path next. An empty array leaves a file of length 0.
void Overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class DamagedFileTest : public ThumbnailDatabaseTest, public ::testing::WithParamInterface<Damage> {};

// The stored index 3 differs from the default 2 and from the 0 passed at each start, so the
// returned size shows where it came from: 3 was rescued from the old file, 2 is the default, and 0
// would mean the argument was used.
TEST_P(DamagedFileTest, IsRecreatedOnceKeepingAValidSizeIndex)
{
    const QString path = folder + "VURovid.db";
    StartFromExistingDatabase();
    db->WriteThumbnailSizeIndex(3);
    // One used slot makes the re-creation visible: the count must be 0 after the damaged file has
    // been opened.
    ASSERT_TRUE(db->ActivateFolderSlot("/media/old/"));
    db->Close();
    GetParam().apply(path);

    Restart();
    const int size = db->OpenAtStartup(0);
    if (GetParam().expectedSize >= 0)
        EXPECT_EQ(size, GetParam().expectedSize);
    else
        EXPECT_TRUE(size == 2 || size == 3) << size;
    EXPECT_EQ(db->ReadDatabaseSettings(), std::make_pair(6, size));
    EXPECT_EQ(db->UsedSlotCount(), 0) << "the old content is gone";
    // Marks the new file. If the next start re-created it again, the used slot count would be 0
    // instead of 1.
    ASSERT_TRUE(db->ActivateFolderSlot("/media/new/"));
    db->Close();

    Restart(); // the re-created file is accepted as it is
    EXPECT_EQ(db->OpenAtStartup(0), size);
    EXPECT_EQ(db->UsedSlotCount(), 1);
}

// The index survives where the settings row can still be read and holds a valid value, even though
// the version, a cache table or a slot row is wrong. An index of 7 lies outside 0 to 4 and falls
// back to 2, as do a missing row or table and a file that is no database at all.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedFileTest,
    ::testing::Values(
        Damage{"OtherVersion", [](const QString& p) { RunSql(p, "UPDATE \"DBSettings\" SET \"Version\" = 5"); }, 3},
        Damage{"SizeOutOfRange", [](const QString& p) { RunSql(p, "UPDATE \"DBSettings\" SET \"ThumbnailSize\" = 7"); },
               2},
        Damage{"NoSettingsRow", [](const QString& p) { RunSql(p, "DELETE FROM \"DBSettings\""); }, 2},
        Damage{"NoSettingsTable", [](const QString& p) { RunSql(p, "DROP TABLE \"DBSettings\""); }, 2},
        Damage{"CacheTableMissing", [](const QString& p) { RunSql(p, "DROP TABLE \"Cache17\""); }, 3},
        Damage{"SlotRowMissing", [](const QString& p) { RunSql(p, "DELETE FROM \"Folders\" WHERE \"ID\" = 9"); }, 3},
        Damage{"ForeignBytes", [](const QString& p) { Overwrite(p, QByteArray(5000, '\x5a')); }, 2},
        Damage{"EmptyFile", [](const QString& p) { Overwrite(p, QByteArray()); }, 2},
        Damage{"CutShort",
               [](const QString& p) {
                   // Half of the file remains. Whether the settings can still be read from it
                   // depends on where they were stored, so the test accepts both 2 and 3.
                   QFile file(p);
                   ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                   ASSERT_TRUE(file.resize(file.size() / 2));
               },
               -1}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

// The first line of DBPath.db holds an optional asterisk, which switches the database off,
// followed by the folder to use. A lone asterisk or a folder that does not exist leaves the path
// in the settings folder, and the asterisk still counts in both cases.
TEST_F(ThumbnailDatabaseTest, LocationFileRedirectsOrSwitchesOff)
{
    QTemporaryDir elsewhere;
    const QString other = elsewhere.path() + "/";
    struct Case {
        QString line;
        bool on;
        QString databaseFolder;
    } cases[] = {
        {other, true, other},
        {elsewhere.path(), true, other}, // the separator is added
        {"*" + other, false, other},
        {"*", false, folder},
        {"/no/such/folder/", true, folder},
        {"*/no/such/folder/", false, folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The second line must not leak into the folder name, so it is written in each case.
        Overwrite(folder + "DBPath.db", c.line.toUtf8() + "\nsecond line ignored\n");
        db->LoadLocation(folder);
        EXPECT_EQ(db->DatabaseOn(), c.on);
        EXPECT_EQ(db->DatabasePath(), c.databaseFolder + "VURovid.db");
    }

    // Off: nothing is created or read, and the size comes from the settings.
    Overwrite(folder + "DBPath.db", ("*" + other).toUtf8());
    db->LoadLocation(folder);
    // With the database off, the passed index is returned if it is valid: 9 is out of range and
    // becomes 2, while 1 stays 1.
    EXPECT_EQ(db->OpenAtStartup(9), 2);
    EXPECT_EQ(db->OpenAtStartup(1), 1);
    EXPECT_FALSE(db->ActivateFolderSlot("/some/folder/"));
    EXPECT_EQ(db->SlotId(), -1);
    EXPECT_EQ(db->DatabaseFileSize(), -1);
    EXPECT_FALSE(QFile::exists(other + "VURovid.db"));
    EXPECT_FALSE(QFile::exists(folder + "VURovid.db"));
}

// Each state is written and then read back through LoadLocation, so writer and reader are checked
// against each other.
TEST_F(ThumbnailDatabaseTest, LocationFileIsWrittenAsTheDialogLeavesIt)
{
    QTemporaryDir elsewhere;
    const QString path = folder + "DBPath.db";
    // The folder is passed without its final separator and comes back with it.
    ASSERT_TRUE(TThumbnailDatabase::WriteLocationFile(folder, false, elsewhere.path()));
    db->LoadLocation(folder);
    EXPECT_FALSE(db->DatabaseOn());
    EXPECT_EQ(db->RedirectedFolder(), elsewhere.path() + "/");
    // Off without a folder still needs the file, because the file is what records the switched-off
    // state.
    ASSERT_TRUE(TThumbnailDatabase::WriteLocationFile(folder, false, QString()));
    db->LoadLocation(folder);
    EXPECT_FALSE(db->DatabaseOn());
    EXPECT_TRUE(db->RedirectedFolder().isEmpty());
    // On, with the settings folder itself as the target, is the state that holds without any file,
    // so the existing one is removed.
    ASSERT_TRUE(TThumbnailDatabase::WriteLocationFile(folder, true, folder));
    EXPECT_FALSE(QFile::exists(path));
    db->LoadLocation(folder);
    EXPECT_TRUE(db->DatabaseOn());
}

// The paths differ only in a doubled quote or in letter case, and the last one contains text that
// would change a condition if its quotes were not escaped. Each must get a slot of its own and
// find it again.
TEST_F(ThumbnailDatabaseTest, SlotsAreFoundAgainByExactPath)
{
    StartFromExistingDatabase();
    const QStringList folders = {"/home/u/it's here/", "/home/u/it''s here/", "/home/u/Movies/", "/home/u/movies/",
                                 "/home/u/x' OR '1'='1/"};
    std::vector<int> slotIds;
    for (const QString& path : folders) {
        ASSERT_TRUE(db->ActivateFolderSlot(path)) << path.toStdString();
        slotIds.push_back(db->SlotId());
    }
    EXPECT_EQ(std::set<int>(slotIds.begin(), slotIds.end()).size(), folders.size()) << "each path has its own slot";
    // Going backwards, the slots cannot match merely because they are handed out in the same order
    // again.
    for (int i = folders.size() - 1; i >= 0; --i) {
        ASSERT_TRUE(db->ActivateFolderSlot(folders[i]));
        EXPECT_EQ(db->SlotId(), slotIds[size_t(i)]) << folders[i].toStdString();
    }
    EXPECT_EQ(db->UsedSlotCount(), folders.size());
    // A refused path must not use up a slot, hence the unchanged count afterwards.
    EXPECT_FALSE(db->ActivateFolderSlot(QString()));
    EXPECT_FALSE(db->ActivateFolderSlot(QString(301, 'x'))) << "longer than the slot's name field";
    EXPECT_EQ(db->UsedSlotCount(), folders.size());
}

// Folder i sits in slot i + 1 with access time 40000 + i, so a higher number means a later visit.
// All 500 slots are taken, and the next unknown folder forces an eviction.
TEST_F(ThumbnailDatabaseTest, FullSlotTableEvictsTheHundredLeastRecentlyVisited)
{
    StartFromExistingDatabase();
    auto folderName = [](int i) { return QString("/data/folder%1/").arg(i); };
    // 500 earlier visits, folder i in slot i + 1, each with one cached row; written in one go.
    {
        TTinyTable folders(db->DataBase());
        folders.SetTableName("Folders");
        folders.Open();
        TTinyTable cache(db->DataBase());
        for (int i = 0; i < 500; ++i) {
            // Record numbers start at 1 and equal the slot number, so folder 0 goes to record 1.
            folders.SetRecNo(i + 1);
            folders.Edit();
            folders.FieldByName("folderName").SetAsString(folderName(i));
            folders.FieldByName("lastAccessTime").SetAsDateTime(40000.0 + i);
            folders.Post();
            cache.SetTableName(QString("Cache%1").arg(i + 1));
            cache.Open();
            cache.Append();
            cache.FieldByName("fileName").SetAsString("m.swf");
            cache.Post();
            cache.Close();
        }
        // A single flush for all 500 slots keeps the preparation to one write.
        db->DataBase().Flush();
    }
    EXPECT_EQ(db->UsedSlotCount(), 500);
    // This visit stamps slot 1 with the current time, later than 40499, so folder 0 changes from
    // the oldest entry to the newest and escapes the eviction.
    ASSERT_TRUE(db->ActivateFolderSlot(folderName(0))); // visited again: now the most recent
    EXPECT_EQ(db->SlotId(), 1);

    // The hundred oldest are now folders 1 to 100 in slots 2 to 101. They are freed and the new
    // folder takes slot 2, which leaves 500 - 100 + 1 = 401 used slots.
    ASSERT_TRUE(db->ActivateFolderSlot(folderName(500)));
    EXPECT_EQ(db->SlotId(), 2) << "the least recently visited slot is reused";
    EXPECT_EQ(db->UsedSlotCount(), 401);
    // The counts below are taken after a restart, so they show that the eviction also reached the
    // file.
    db->Close();
    Restart();
    db->OpenAtStartup(2);
    for (int slot = 2; slot <= 101; ++slot)
        ASSERT_EQ(CacheRowCount(slot), 0) << slot;
    EXPECT_EQ(CacheRowCount(1), 1);
    EXPECT_EQ(CacheRowCount(102), 1);
    EXPECT_EQ(CacheRowCount(500), 1);

    ASSERT_TRUE(db->ActivateFolderSlot(folderName(500)));
    EXPECT_EQ(db->SlotId(), 2);
    // Slot 2 is occupied by folder 500, so slot 3 is the first free one. The used count rises from
    // 401 to 402, and folder 101 adds nothing because it still has slot 102.
    ASSERT_TRUE(db->ActivateFolderSlot(folderName(2))); // evicted: takes the first free slot
    EXPECT_EQ(db->SlotId(), 3);
    ASSERT_TRUE(db->ActivateFolderSlot(folderName(101))); // still cached in its old slot
    EXPECT_EQ(db->SlotId(), 102);
    EXPECT_EQ(db->UsedSlotCount(), 402);
}

// Starts each test with a slot activated for one listed folder, so CacheItems and CacheDB refer to
// that folder's table.
class CacheLoadTest : public ThumbnailDatabaseTest {
protected:
    void SetUp() override
    {
        // The base version must run first: it creates the database object and the folder that the
        // next calls use.
        ThumbnailDatabaseTest::SetUp();
        StartFromExistingDatabase();
        ASSERT_TRUE(db->ActivateFolderSlot(dir));
    }

    // The context keeps a pointer to the names and callbacks that capture the fixture, so the list
    // must live until loading is done. The upper-case extension also applies to the lower-case
    // file names used here. 30 and 150 are the counts RevealAndStopCounts gives for a small
    // window.
    TCacheLoadContext Context(const NameMap& names)
    {
        TCacheLoadContext context;
        context.Names = &names;
        context.Extensions = {".SWF"};
        context.RevealCount = 30;
        context.StopCount = 150;
        context.RevealList = [this] { ++reveals; };
        context.FillReportColumns = [this](int index, TMyMCThumbnail&) { filled.push_back(index); };
        return context;
    }

    // Next visit: the listing builds fresh items and activates the slot again.
    void Revisit() { ASSERT_TRUE(db->ActivateFolderSlot(dir)); }

    // The apostrophe sends each slot lookup of this fixture through the quoting of filter text.
    QString dir = "/films/it's/";
    int reveals = 0;
    // List positions handed to FillReportColumns, in the order of the calls.
    std::vector<int> filled;
};

// A row is used only if name, size and date all match the listed item. A movie row that fails this
// is deleted, while a row whose extension is not in the set is left alone.
TEST_F(CacheLoadTest, FreshRowsFillItemsAndStaleOrOrphanedRowsGo)
{
    auto fresh = MakeItem(dir, "fresh.swf", 100, 45000.5);
    fresh->FrameCount = 42;
    fresh->FrameValid = 1;
    fresh->ImageType = 1;
    auto resized = MakeItem(dir, "resized.swf", 100, 45000.5);
    auto retimed = MakeItem(dir, "retimed.swf", 100, 45000.5);
    auto gone = MakeItem(dir, "gone.swf", 100, 45000.5);
    auto other = MakeItem(dir, "notes.txt", 5, 45000.5);
    auto sub = MakeItem(dir, "sub", 0, 44000.25, true);
    CacheItems({fresh, resized, retimed, gone, other, sub}, Qt::blue);

    Revisit();
    NameMap names;
    // The listing gives resized.swf one more byte, dates retimed.swf a quarter of a day later and
    // omits gone.swf and notes.txt. The folder comes first, which moves fresh.swf from position 0
    // to 1.
    for (auto item : {MakeItem(dir, "sub", 0, 44000.25, true), MakeItem(dir, "fresh.swf", 100, 45000.5),
                      MakeItem(dir, "resized.swf", 101, 45000.5), MakeItem(dir, "retimed.swf", 100, 45000.75)})
        names.append(item);
    ASSERT_TRUE(db->LoadCachedThumbnails(Context(names)));
    EXPECT_TRUE(db->CacheLoading);
    EXPECT_TRUE(db->DatabaseDirty);
    // Six rows stay far below the reveal count of 30, yet the list is revealed once, so a short
    // folder shows up too.
    EXPECT_EQ(reveals, 1);

    const auto loaded = names.find("fresh.swf");
    EXPECT_TRUE(loaded->ThumbReady);
    EXPECT_EQ(loaded->FrameCount, 42);
    EXPECT_EQ(loaded->FrameValid, 1);
    EXPECT_EQ(loaded->ImageType, 1);
    ASSERT_EQ(loaded->ThumbBitmap.size(), QSize(120, 90));
    // JPEG is lossy, so the blue value may be off by a few steps from 255.
    EXPECT_LT(qAbs(qBlue(loaded->ThumbBitmap.pixel(60, 45)) - 255), 8);
    EXPECT_TRUE(names.find("sub")->ThumbReady);
    EXPECT_FALSE(names.find("resized.swf")->ThumbReady);
    EXPECT_FALSE(names.find("retimed.swf")->ThumbReady);
    // Only the movie at position 1 gets its report columns filled; the folder at position 0 was
    // loaded without that call.
    EXPECT_EQ(filled, std::vector<int>({1}));
    EXPECT_TRUE(db->OrderChanged) << "fresh.swf was written at 0 and now stands at 1";

    db->FinishCachedRows();
    Revisit();
    TTinyTable& rows = db->CacheDB();
    QStringList left;
    for (rows.First(); !rows.Eof(); rows.Next())
        left << rows.FieldByName("fileName").AsString();
    // Sorted because only the set of surviving rows matters here, not their order.
    left.sort();
    EXPECT_EQ(left, QStringList({"fresh.swf", "notes.txt", "sub"})) << "rows of unlisted types stay";
}

// A mark for a broken or timed-out grab is stored with the row. It returns with an unchanged file
// and is dropped with the row once the size differs, so an edited movie counts as not yet tried.
TEST_F(CacheLoadTest, GrabMarksComeBackUntilTheFileChanges)
{
    struct Row {
        const char* name;
        TGrabState state;
        bool changedOnDisk;
    };
    const Row rows[] = {
        {"broken.swf", kGrabBroken, false},
        {"slow.swf", kGrabTimedOut, false},
        {"fine.swf", kGrabDone, false},
        {"broken-then-edited.swf", kGrabBroken, true},
        {"slow-then-edited.swf", kGrabTimedOut, true},
    };
    // Both ways rows are taken: at the listing (stop count 150) and by the worker afterwards (1).
    for (const int stopCount : {150, 1}) {
        std::vector<TMyMCThumbnailPtr> written;
        for (const Row& row : rows) {
            written.push_back(MakeItem(dir, row.name, 100, 45000.5));
            written.back()->GrabState = row.state;
        }
        // Empties the slot, so the second round does not find the rows of the first.
        db->ClearFolderCache(dir);
        Revisit();
        CacheItems(written);

        Revisit();
        NameMap names;
        for (const Row& row : rows)
            names.append(MakeItem(dir, row.name, row.changedOnDisk ? 101 : 100, 45000.5));
        TCacheLoadContext context = Context(names);
        context.StopCount = stopCount;
        context.RevealCount = 1;
        db->LoadCachedThumbnails(context);
        TCachedRowContext rest;
        rest.Names = &names;
        rest.Extensions = {".SWF"};
        // With stop count 150 the listing has already taken the rows. With 1 it stops after the
        // first and this loop takes the others, so both paths must restore the marks alike.
        while (db->TakeNextCachedRow(rest) != TThumbnailDatabase::RowOutcome::End) {
        }
        for (const Row& row : rows) {
            const TMyMCThumbnailPtr item = names.find(row.name);
            EXPECT_EQ(item->ThumbReady, !row.changedOnDisk) << row.name << " stop " << stopCount;
            EXPECT_EQ(item->GrabState, row.changedOnDisk ? kGrabDone : row.state) << row.name << " stop " << stopCount;
        }
        db->FinishCachedRows();
        Revisit();
        EXPECT_EQ(CacheRowCount(db->SlotId()), 3) << "the rows of changed files went with their marks";
    }
}

TEST_F(CacheLoadTest, RowsOfEarlierVersionsReadAsOrdinaryRows)
{
    // Earlier versions left the mark's column empty on movie rows (and anything but the known marks
    // counts as none); their files open unchanged.
    const int slot = db->SlotId();
    const QString path = folder + "VURovid.db";
    // RunSql opens the file itself, so this instance has to let go of it first.
    db->Close();
    const QByteArray jpeg = EncodeJpeg(Solid(Qt::blue)).toHex();
    // This row leaves out isTag, so the column is null; the second row stores 7 there, which is no
    // known mark. The width of 12 is what the item later reports as its frame count.
    RunSql(path, QString("INSERT INTO \"Cache%1\" (ItemNO, fileName, isFolder, dateTime, fileSize, width, height, "
                         "imageType, RawData) VALUES (0, 'old.swf', 0, 45000.5, 100, 12, 1, 1, x'%2')")
                     .arg(slot)
                     .arg(QString::fromLatin1(jpeg)));
    RunSql(path, QString("INSERT INTO \"Cache%1\" (ItemNO, fileName, isFolder, isTag, dateTime, fileSize, width, "
                         "height, imageType, RawData) VALUES (1, 'odd.swf', 0, 7, 45000.5, 100, 12, 1, 1, x'%2')")
                     .arg(slot)
                     .arg(QString::fromLatin1(jpeg)));
    Restart();
    db->OpenAtStartup(0);
    Revisit();
    NameMap names;
    names.append(MakeItem(dir, "old.swf", 100, 45000.5));
    names.append(MakeItem(dir, "odd.swf", 100, 45000.5));
    ASSERT_TRUE(db->LoadCachedThumbnails(Context(names)));
    for (const char* name : {"old.swf", "odd.swf"}) {
        const TMyMCThumbnailPtr item = names.find(name);
        EXPECT_TRUE(item->ThumbReady) << name;
        EXPECT_EQ(item->FrameCount, 12) << name;
        EXPECT_EQ(item->GrabState, kGrabDone) << name;
    }
}

// The row is replaced by name: after the call there are still two rows, and slow.swf carries the
// new mark, frame count and picture.
TEST_F(CacheLoadTest, ReplacingARowLeavesOneRowWithTheNewFacts)
{
    auto slow = MakeItem(dir, "slow.swf", 100, 45000.5);
    slow->GrabState = kGrabTimedOut;
    auto other = MakeItem(dir, "other.swf", 100, 45000.5);
    CacheItems({other, slow});

    slow->GrabState = kGrabDone;
    slow->FrameCount = 77;
    ASSERT_TRUE(db->ReplaceCacheRow(1, *slow, EncodeJpeg(Solid(Qt::green))));
    db->FlushIfDirty();
    Revisit();
    EXPECT_EQ(CacheRowCount(db->SlotId()), 2);
    NameMap names;
    names.append(MakeItem(dir, "other.swf", 100, 45000.5));
    names.append(MakeItem(dir, "slow.swf", 100, 45000.5));
    ASSERT_TRUE(db->LoadCachedThumbnails(Context(names)));
    const TMyMCThumbnailPtr loaded = names.find("slow.swf");
    EXPECT_EQ(loaded->GrabState, kGrabDone);
    EXPECT_EQ(loaded->FrameCount, 77);
    // The rows were first written with red pictures, so a high green value proves that the picture
    // was replaced too.
    EXPECT_GT(qGreen(loaded->ThumbBitmap.pixel(60, 45)), 200);
}

// The last argument tells a move from a copy: a moved row leaves its old folder, a copied one
// stays there. The result counts the carried rows, and a destination that was never visited has no
// slot and gets none.
TEST_F(CacheLoadTest, MovedOrCopiedMoviesKeepTheirRowsWhenTheDestinationHasASlot)
{
    const QString there = "/films/elsewhere/";
    const QString unvisited = "/films/never-listed/";
    auto a = MakeItem(dir, "a.swf", 100, 45000.5);
    a->FrameCount = 7;
    auto b = MakeItem(dir, "b.swf", 200, 45000.5);
    CacheItems({a, b}, Qt::blue);
    ASSERT_TRUE(db->ActivateFolderSlot(there));
    // Size 1 and date 1.0 match nothing in the later listing. If this row were found in place of
    // the carried one, a (2).swf would not become ready.
    auto old = MakeItem(there, "a (2).swf", 1, 1.0);
    CacheItems({old}, Qt::green);

    // Moved a.swf as "a (2).swf" (replacing a stale row of that name), copied b.swf.
    EXPECT_EQ(db->CarryCachedRows(dir, there, {{"a.swf", "a (2).swf"}}, true), 1);
    // missing.swf has no row to copy and is passed over, so two pairs give a count of 1.
    EXPECT_EQ(db->CarryCachedRows(dir, there, {{"b.swf", "b.swf"}, {"missing.swf", "x.swf"}}, false), 1);
    EXPECT_EQ(db->CarryCachedRows(dir, unvisited, {{"b.swf", "b.swf"}}, false), 0);

    ASSERT_TRUE(db->ActivateFolderSlot(there));
    NameMap names;
    names.append(MakeItem(there, "a (2).swf", 100, 45000.5));
    names.append(MakeItem(there, "b.swf", 200, 45000.5));
    ASSERT_TRUE(db->LoadCachedThumbnails(Context(names)));
    EXPECT_TRUE(names.find("a (2).swf")->ThumbReady);
    EXPECT_EQ(names.find("a (2).swf")->FrameCount, 7);
    EXPECT_TRUE(names.find("b.swf")->ThumbReady);
    db->FinishCachedRows();

    Revisit();
    QStringList left;
    for (db->CacheDB().First(); !db->CacheDB().Eof(); db->CacheDB().Next())
        left << db->CacheDB().FieldByName("fileName").AsString();
    EXPECT_EQ(left, QStringList({"b.swf"})) << "the moved movie's row left its old folder";
}

// The list holds the two names in the opposite order to the rows. Matching by position or without
// regard to case would swap the frame counts 7 and 9.
TEST_F(CacheLoadTest, NamesDifferingOnlyInCaseKeepTheirOwnRows)
{
    auto lower = MakeItem(dir, "clip.swf", 10, 45000.0);
    auto upper = MakeItem(dir, "CLIP.swf", 10, 45000.0);
    lower->FrameCount = 7;
    upper->FrameCount = 9;
    CacheItems({lower, upper});
    Revisit();
    NameMap names;
    names.append(MakeItem(dir, "CLIP.swf", 10, 45000.0));
    names.append(MakeItem(dir, "clip.swf", 10, 45000.0));
    db->LoadCachedThumbnails(Context(names));
    EXPECT_EQ(names.find("clip.swf")->FrameCount, 7);
    EXPECT_EQ(names.find("CLIP.swf")->FrameCount, 9);
    // A different order alone does not mark the database dirty, since no row was deleted.
    EXPECT_FALSE(db->DatabaseDirty);
}

// Of eight rows the listing takes three, the stop count, and TakeNextCachedRow takes the other
// five one at a time until it reports End.
TEST_F(CacheLoadTest, StopsAtTheStopCountAndTheWorkerTakesTheRest)
{
    std::vector<TMyMCThumbnailPtr> items;
    NameMap names;
    for (int i = 0; i < 8; ++i) {
        items.push_back(MakeItem(dir, QString("m%1.swf").arg(i), 100 + i, 45000.0));
        names.append(MakeItem(dir, QString("m%1.swf").arg(i), 100 + i, 45000.0));
    }
    std::vector<TMyMCThumbnailPtr> written = items;
    std::swap(written[0], written[7]); // row order differs from the list order
    CacheItems(written);
    Revisit();

    TCacheLoadContext context = Context(names);
    context.RevealCount = 2;
    context.StopCount = 3;
    db->LoadCachedThumbnails(context);
    EXPECT_EQ(reveals, 1);
    int ready = 0;
    for (int i = 0; i < names.count(); ++i)
        ready += names.itemAt(i)->ThumbReady;
    EXPECT_EQ(ready, 3);

    TCachedRowContext rest;
    rest.Names = &names;
    rest.Extensions = {".SWF"};
    int taken = 0;
    for (auto outcome = db->TakeNextCachedRow(rest); outcome != TThumbnailDatabase::RowOutcome::End;
         outcome = db->TakeNextCachedRow(rest))
        taken += outcome == TThumbnailDatabase::RowOutcome::Taken;
    EXPECT_EQ(taken, 5);
    for (int i = 0; i < names.count(); ++i)
        EXPECT_TRUE(names.itemAt(i)->ThumbReady) << i;
    EXPECT_TRUE(db->OrderChanged);

    ASSERT_TRUE(db->ReopenCacheTable());
    int asked = 0;
    // The stop function is asked before each row. Its fifth answer is true, so four rows are
    // renumbered and asked ends at 5; the second call, without a stop function, finishes the job.
    db->RenumberRows(names, [&] { return ++asked > 4; }); // a stop request after four rows
    EXPECT_EQ(asked, 5);
    db->RenumberRows(names);
    TTinyTable& rows = db->CacheDB();
    // Each row's ItemNO must now be the list position of its name. m7.swf, for example, was
    // written at 0 and has to read 7.
    for (rows.First(); !rows.Eof(); rows.Next())
        EXPECT_EQ(rows.FieldByName("ItemNO").AsInteger(), names.indexOf(rows.FieldByName("fileName").AsString()));
}

TEST_F(CacheLoadTest, UndecodablePicturesGetTheReplacement)
{
    auto movie = MakeItem(dir, "broken.swf", 1, 45000.0);
    auto sub = MakeItem(dir, "folder", 0, 45000.0, true);
    ASSERT_TRUE(db->ReopenCacheTable());
    // The bytes begin like a JPEG but cannot be decoded. The folder below has no picture bytes at
    // all, which is the other way a picture can fail.
    ASSERT_TRUE(db->AppendCacheRow(0, *movie, QByteArray("\xff\xd8 not really", 12)));
    ASSERT_TRUE(db->AppendCacheRow(1, *sub, QByteArray()));
    Revisit();
    NameMap names;
    names.append(MakeItem(dir, "broken.swf", 1, 45000.0));
    names.append(MakeItem(dir, "folder", 0, 45000.0, true));
    TCacheLoadContext context = Context(names);
    int basePictures = 0;
    context.GiveBaseFolderPicture = [&](TMyMCThumbnail& item) {
        ++basePictures;
        item.ThumbBitmap = Solid(Qt::yellow);
    };
    db->LoadCachedThumbnails(context);
    EXPECT_EQ(names.find("broken.swf")->ThumbBitmap.size(), QSize(5, 5));
    EXPECT_TRUE(names.find("broken.swf")->ThumbReady);
    EXPECT_EQ(basePictures, 1);
    EXPECT_TRUE(names.find("folder")->ThumbReady);
}

// b.swf is listed with another size and c.swf is not listed, so pruning leaves only a.swf.
TEST_F(CacheLoadTest, PruneAndClearDropRows)
{
    CacheItems(
        {MakeItem(dir, "a.swf", 1, 45000.0), MakeItem(dir, "b.swf", 1, 45000.0), MakeItem(dir, "c.swf", 1, 45000.0)});
    Revisit();
    NameMap names;
    names.append(MakeItem(dir, "a.swf", 1, 45000.0));
    names.append(MakeItem(dir, "b.swf", 2, 45000.0));
    db->PruneCache(names, 0, {".SWF"});
    EXPECT_TRUE(db->DatabaseDirty);
    TTinyTable& rows = db->CacheDB();
    ASSERT_EQ(rows.RecordCount(), 1);
    rows.First();
    EXPECT_EQ(rows.FieldByName("fileName").AsString(), "a.swf");

    const int slot = db->SlotId();
    // This folder has no slot. Clearing it must not close or change the table of the listed
    // folder, which is still in use.
    db->ClearFolderCache("/another/folder/");
    ASSERT_TRUE(db->CacheDB().Active()) << "the listed folder's table stays open";
    EXPECT_EQ(db->CacheDB().FolderSlot, slot);
    EXPECT_EQ(db->CacheDB().RecordCount(), 1);
    db->ClearFolderCache(dir);
    EXPECT_EQ(CacheRowCount(slot), 0);
}

// Four folders take slots 1 to 4 in order of their visit. With a limit of 3, slot 1 goes for its
// age and slot 4 because its folder no longer exists, although it was the latest; b and c remain.
TEST_F(ThumbnailDatabaseTest, TrimKeepsTheMostRecentExistingFolders)
{
    StartFromExistingDatabase();
    QTemporaryDir real;
    const QStringList folders = {real.path() + "/a/", real.path() + "/b/", real.path() + "/c/", real.path() + "/gone/"};
    for (const QString& path : folders) {
        QDir().mkpath(path);
        ASSERT_TRUE(db->ActivateFolderSlot(path));
        CacheItems({MakeItem(path, "x.swf", 1, 45000.0)});
        // Keeps the access times apart, because the trim goes by them to find the oldest folder.
        QThread::msleep(2);
    }
    const int slotOfA = 1;
    QDir(folders[3]).removeRecursively();
    db->TrimFolderSlots(3);
    EXPECT_EQ(db->UsedSlotCount(), 2) << "the oldest beyond 3 and the vanished folder were freed";
    EXPECT_EQ(CacheRowCount(slotOfA), 0);
    EXPECT_EQ(CacheRowCount(4), 0);
    EXPECT_EQ(CacheRowCount(2), 1);
}

TEST_F(ThumbnailDatabaseTest, SizeIndexIsStoredAndAnnounced)
{
    StartFromExistingDatabase();
    std::vector<int> announced;
    db->OnSizeIndexWritten = [&](int index) { announced.push_back(index); };
    db->WriteThumbnailSizeIndex(4);
    EXPECT_EQ(announced, std::vector<int>({4}));
    db->Close();
    Restart();
    // The stored 4 wins over the passed 0, so the argument only counts when no index can be read.
    EXPECT_EQ(db->OpenAtStartup(0), 4);
}

// An index outside 0 to 4 gets the box of index 2.
TEST(ThumbnailSizes, IndexMapsToBox)
{
    const std::pair<int, QSize> cases[] = {{0, {60, 45}},   {1, {80, 60}},   {2, {120, 90}}, {3, {160, 120}},
                                           {4, {200, 150}}, {-1, {120, 90}}, {5, {120, 90}}};
    for (const auto& [index, box] : cases)
        EXPECT_EQ(ThumbnailBoxForIndex(index), box) << index;
    EXPECT_EQ(TThumbnailDatabase::RevealAndStopCounts(true, 1000, 1000, 120, 90), std::make_pair(1, 1));
    // About four by four boxes fit this window, well below 30, so the smallest counts apply.
    EXPECT_EQ(TThumbnailDatabase::RevealAndStopCounts(false, 400, 300, 120, 90), std::make_pair(30, 150));
    // The window holds 20 by 20 cells, although 21 by 22 bare boxes would fit, so a cell takes
    // more room than its picture. 400 exceeds 150, and the stop count rises with the reveal count
    // so that it never lies below it.
    EXPECT_EQ(TThumbnailDatabase::RevealAndStopCounts(false, 2600, 2000, 120, 90), std::make_pair(20 * 20, 400));
}

} // namespace
