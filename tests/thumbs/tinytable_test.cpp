/*
 * Tests the table layer that the thumbnail database is built on: a database object that owns the
 * connection, and table cursors that read and change rows through named fields. A change goes
 * through Append or Edit, then the field setters, then Post, and reaches the file with Flush or an
 * orderly disconnect. Filters and indexes only change which rows a cursor sees and in what order.
 * Misuse and bad files are reported by throwing TTinyDbError.
 */
#include "thumbs/sqlitestatement.h"
#include "thumbs/tinydatabase.h"
#include "thumbs/tinydberror.h"
#include "thumbs/tinytable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A table with one field of each kind, and both index flavours.
class TinyTableTest : public ::testing::Test {
protected:
    // The file must be created first, since connecting to a missing one fails. The number after a
    // field's type limits the length of strings, here to 20 characters. The flush puts the schema
    // into the file, where other connections can find it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("store.db");
        TTinyDatabase::CreateDatabase(path);
        db.SetDatabaseName(path);
        db.CreateTable("Items", {{"ID", TTinyFieldType::ftAutoInc, 0},
                                 {"name", TTinyFieldType::ftString, 20},
                                 {"flag", TTinyFieldType::ftBoolean, 0},
                                 {"count", TTinyFieldType::ftInteger, 0},
                                 {"stamp", TTinyFieldType::ftDateTime, 0},
                                 {"data", TTinyFieldType::ftBlob, 0}});
        db.CreateIndex("Items", "ByName", "name", tiCaseInsensitive);
        db.CreateIndex("Items", "ByCount", "count", 0);
        db.Flush();
    }

    // Leaves stamp and data unset and lets the table number the ID. The setters work only between
    // Append and Post.
    void AppendRow(TTinyTable& table, const QString& name, bool flag = false, qint64 count = 0)
    {
        table.Append();
        table.FieldByName("name").SetAsString(name);
        table.FieldByName("flag").SetAsBoolean(flag);
        table.FieldByName("count").SetAsInteger(count);
        table.Post();
    }

    // Walks the rows as the current filter and index present them and leaves the cursor at the
    // end, so a caller that needs a certain row has to move there again.
    QStringList NamesInView(TTinyTable& table)
    {
        QStringList names;
        for (table.First(); !table.Eof(); table.Next())
            names << table.FieldByName("name").AsString();
        return names;
    }

    // Declared before the database, so it is destroyed after it and the file is closed when the
    // folder is removed.
    QTemporaryDir dir;
    QString path;
    TTinyDatabase db;
};

// Each name must find just its own row. The list includes pairs that differ only in case or in a
// doubled quote, so the comparison has to be exact.
TEST_F(TinyTableTest, StringFilterMatchesQuotedLiteralsExactly)
{
    const QStringList names = {"O'Brien", "O''Brien", "o'brien", "x' OR '1'='1", "'", "plain"};
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    for (const QString& name : names)
        AppendRow(table, name);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QString literal = name;
        // A quote inside a literal is written twice: O'Brien becomes 'O''Brien', and the name
        // O''Brien becomes 'O''''Brien'.
        literal.replace("'", "''");
        table.SetFilter("name = '" + literal + "'");
        table.SetFiltered(true);
        ASSERT_EQ(table.RecordCount(), 1);
        table.First();
        EXPECT_EQ(table.FieldByName("name").AsString(), name);
        table.SetFiltered(false);
    }
    EXPECT_EQ(table.RecordCount(), names.size());
}

// The five texts have a stray quote, an unknown field, no equals sign, an unquoted string and an
// unclosed literal.
TEST_F(TinyTableTest, MalformedFiltersAreRefused)
{
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    AppendRow(table, "a");
    for (const QString& filter : {QString("name = 'it's'"), QString("nosuch = 'a'"), QString("name 'a'"),
                                  QString("name = a"), QString("name = 'a")}) {
        SCOPED_TRACE(filter.toStdString());
        table.SetFiltered(false);
        // Setting the text while the filter is off does not check it. The error comes only when
        // the filter is switched on.
        table.SetFilter(filter);
        EXPECT_THROW(table.SetFiltered(true), TTinyDbError);
    }
}

TEST_F(TinyTableTest, BooleanFilterCountsOnlyMatchingRows)
{
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    AppendRow(table, "a", true);
    AppendRow(table, "b", false);
    AppendRow(table, "c", true);
    table.SetFilter("flag = True");
    table.SetFiltered(true);
    // The record count follows the filter, and goes back to 3 once it is off.
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(NamesInView(table), QStringList({"a", "c"}));
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 3);
}

// Record numbers run from 1 to the record count. In a table without deletions they equal the
// automatic ID, which the folder slots of the thumbnail database depend on.
TEST_F(TinyTableTest, RecNoOfFreshTableEqualsAutoIncAndPositions)
{
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    for (int i = 0; i < 7; ++i)
        AppendRow(table, QString("row%1").arg(i));
    for (table.First(); !table.Eof(); table.Next())
        EXPECT_EQ(table.RecNo(), table.FieldByName("ID").AsInteger());
    // The jumps go backwards and forwards, so positioning cannot rely on stepping ahead from the
    // current row.
    for (int recNo : {5, 1, 7, 3}) {
        table.SetRecNo(recNo);
        EXPECT_EQ(table.FieldByName("ID").AsInteger(), recNo);
        EXPECT_EQ(table.FieldByName("name").AsString(), QString("row%1").arg(recNo - 1));
    }
    EXPECT_THROW(table.SetRecNo(0), TTinyDbError);
    EXPECT_THROW(table.SetRecNo(8), TTinyDbError);
}

// Deleting b at position 2 moves the cursor to c, and deleting the last row puts it at the end.
TEST_F(TinyTableTest, DeleteLeavesCursorOnFollowingRow)
{
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    for (const char* name : {"a", "b", "c", "d", "e"})
        AppendRow(table, name);
    table.SetRecNo(2);
    table.Delete();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldByName("name").AsString(), "c");
    table.SetRecNo(table.RecordCount()); // the last row, "e"
    table.Delete();
    EXPECT_TRUE(table.Eof());

    // The usual sweep: delete some rows while walking, every other row is seen exactly once.
    QStringList seen;
    // There is no step in the loop header because Delete already moves on. Calling Next after it
    // as well would skip the row behind the deleted one.
    for (table.First(); !table.Eof();) {
        const QString name = table.FieldByName("name").AsString();
        seen << name;
        if (name == "a" || name == "d")
            table.Delete();
        else
            table.Next();
    }
    EXPECT_EQ(seen, QStringList({"a", "c", "d"}));
    EXPECT_EQ(NamesInView(table), QStringList({"c"}));
}

// ByName ignores case, so A and a tie and keep the order in which they were appended. ByCount has
// such a tie at 2 between b and C. An empty index name goes back to append order.
TEST_F(TinyTableTest, IndexOrderHonoursCaseOptionAndKeepsAppendOrderForTies)
{
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    AppendRow(table, "b", false, 2);
    AppendRow(table, "A", false, 1);
    AppendRow(table, "C", false, 2);
    AppendRow(table, "a", false, 0);
    table.SetIndexName("ByName");
    EXPECT_EQ(NamesInView(table), QStringList({"A", "a", "b", "C"}));
    table.SetIndexName("ByCount");
    EXPECT_EQ(NamesInView(table), QStringList({"a", "A", "b", "C"}));
    table.SetIndexName(QString());
    EXPECT_EQ(NamesInView(table), QStringList({"b", "A", "C", "a"}));
    EXPECT_THROW(table.SetIndexName("Missing"), TTinyDbError);
}

// Raising the count from 1 to 5 moves x behind y, whose count is 2. The cursor follows the edited
// row to position 2 instead of staying at position 1.
TEST_F(TinyTableTest, EditInIndexOrderMovesTheRowAndStaysOnIt)
{
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    AppendRow(table, "x", false, 1);
    AppendRow(table, "y", false, 2);
    table.SetIndexName("ByCount");
    table.First();
    table.Edit();
    table.FieldByName("count").SetAsInteger(5);
    table.Post();
    EXPECT_EQ(table.FieldByName("name").AsString(), "x");
    EXPECT_EQ(table.RecNo(), 2);
}

TEST_F(TinyTableTest, BlobsRoundTripThroughFieldsAndStreams)
{
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    const QByteArray binary("\x00\x01\xff\x00tail", 8);
    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    table.Append();
    {
        // The inner block ends the stream before Post, so all bytes have been handed over when the
        // row is stored.
        auto stream = table.CreateBlobStream("data", QIODevice::WriteOnly);
        stream->write(binary);
    }
    table.Post();
    table.Append();
    // An empty blob is a value and not null. The third row never sets the field, and both read
    // back as empty bytes.
    table.FieldByName("data").SetAsBytes(QByteArray());
    table.Post();
    AppendRow(table, "never written");

    table.First();
    auto reader = table.CreateBlobStream("data", QIODevice::ReadOnly);
    EXPECT_EQ(reader->readAll(), binary);
    table.Next();
    EXPECT_TRUE(table.FieldByName("data").AsBytes().isEmpty());
    EXPECT_FALSE(table.FieldByName("data").IsNull());
    EXPECT_TRUE(table.CreateBlobStream("data", QIODevice::ReadOnly)->readAll().isEmpty());
    table.Next();
    EXPECT_TRUE(table.FieldByName("data").AsBytes().isEmpty());
    // A stream for writing needs a row in Append or Edit, just like the setters.
    EXPECT_THROW(table.CreateBlobStream("data", QIODevice::WriteOnly), TTinyDbError);
}

TEST_F(TinyTableTest, FieldValuesSurviveFlushAndReconnect)
{
    {
        TTinyTable table(db);
        table.SetTableName("Items");
        table.Open();
        table.Append();
        table.FieldByName("name").SetAsString("dir/it's");
        table.FieldByName("flag").SetAsBoolean(true);
        // Three billion does not fit a signed 32-bit integer, whose limit is 2,147,483,647.
        table.FieldByName("count").SetAsInteger(3'000'000'000LL);
        table.FieldByName("stamp").SetAsDateTime(46006.123456789);
        table.Post();
        db.Flush();
    }
    db.Disconnect();
    TTinyDatabase again;
    again.SetDatabaseName(path);
    TTinyTable table(again);
    table.SetTableName("Items");
    table.Open();
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName("name").AsString(), "dir/it's");
    EXPECT_TRUE(table.FieldByName("flag").AsBoolean());
    EXPECT_EQ(table.FieldByName("count").AsInteger(), 3'000'000'000LL);
    // Compared for exact equality: the date is kept as a full double without rounding.
    EXPECT_EQ(table.FieldByName("stamp").AsDateTime(), 46006.123456789);
}

TEST_F(TinyTableTest, ChangesReachTheFileOnlyWithFlushOrOrderlyClose)
{
    // An SQLite connection must not be carried across a fork, so the parent closes its own and the
    // child opens a new one.
    db.Disconnect();
    // A child appends one row and flushes, appends another and dies without closing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            TTinyDatabase own;
            own.SetDatabaseName(path);
            TTinyTable table(own);
            table.SetTableName("Items");
            table.Open();
            AppendRow(table, "flushed");
            own.Flush();
            // Posted but not flushed, so the row exists only in the child's open transaction and
            // disappears with the process.
            AppendRow(table, "lost");
            _exit(0); // dies here, before any destructor could close the connection
        } catch (...) {
            // Assertions made in the child would not reach the parent's test result, so a failure
            // is passed on as exit code 2.
            _exit(2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    TTinyTable table(db);
    table.SetTableName("Items");
    table.Open();
    EXPECT_EQ(NamesInView(table), QStringList({"flushed"}));
    AppendRow(table, "closed");
    table.Close();
    // Here no Flush is called: the orderly disconnect itself saves the row. Opening the table
    // afterwards connects again.
    db.Disconnect();
    table.Open();
    EXPECT_EQ(NamesInView(table), QStringList({"flushed", "closed"}));
}

TEST_F(TinyTableTest, StringLengthAndMisuseAreReported)
{
    TTinyTable table(db);
    table.SetTableName("Items");
    EXPECT_THROW(table.First(), TTinyDbError); // not open
    table.Open();
    table.Append();
    // 21 characters are one too many for the field. The refused value leaves the row in Append, so
    // the next line can still set 20.
    EXPECT_THROW(table.FieldByName("name").SetAsString(QString(21, 'x')), TTinyDbError);
    table.FieldByName("name").SetAsString(QString(20, 'x'));
    EXPECT_THROW(table.FieldByName("nosuch"), TTinyDbError);
    table.Post();
    EXPECT_THROW(table.FieldByName("name").SetAsString("y"), TTinyDbError); // not editing
    TTinyTable missing(db);
    missing.SetTableName("NoSuchTable");
    // Setting the name of a missing table is accepted; the error comes with Open.
    EXPECT_THROW(missing.Open(), TTinyDbError);
}

// Quote characters in table, field and index names must be escaped wherever they enter a
// statement, while the filter text takes the field name just as it is.
TEST_F(TinyTableTest, OddIdentifiersAreQuoted)
{
    const QString table = "we\"ird' table";
    db.CreateTable(table, {{"na\"me", TTinyFieldType::ftString, 10}});
    db.CreateIndex(table, "i\"x", "na\"me", tiCaseInsensitive);
    EXPECT_TRUE(db.TableExists(table));
    TTinyTable cursor(db);
    cursor.SetTableName(table);
    cursor.Open();
    cursor.Append();
    cursor.FieldByName("na\"me").SetAsString("v");
    cursor.Post();
    cursor.SetIndexName("i\"x");
    cursor.SetFilter("na\"me = 'v'");
    cursor.SetFiltered(true);
    EXPECT_EQ(cursor.RecordCount(), 1);
    // Emptying works with a filter and an index still set and leaves the cursor at the end.
    cursor.EmptyTable();
    EXPECT_EQ(cursor.RecordCount(), 0);
    EXPECT_TRUE(cursor.Eof());
}

TEST_F(TinyTableTest, CompactShrinksTheFileAndReportsProgress)
{
    {
        TTinyTable table(db);
        table.SetTableName("Items");
        table.Open();
        for (int i = 0; i < 200; ++i) {
            table.Append();
            // 200 rows of 4000 bytes write about 800,000 bytes, enough to make the shrinking
            // clear.
            table.FieldByName("data").SetAsBytes(QByteArray(4000, char(i)));
            table.Post();
        }
        db.Flush();
        // SQLite keeps the freed pages in the file, so its size falls only with Compact. The block
        // then ends the cursor before compacting starts.
        table.EmptyTable();
        db.Flush();
    }
    const qint64 before = QFile(path).size();
    std::vector<int> reported;
    db.Compact([&](int percent) { reported.push_back(percent); });
    EXPECT_LT(QFile(path).size(), before / 4);
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
    // Progress begins at 0, ends at 100 and never goes back; repeated values are allowed.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

TEST(TinyDatabaseFiles, ForeignOrMissingFilesFailWithAnError)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.db");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    // Closing writes out the buffered bytes before the database opens the file.
    file.close();
    TTinyDatabase db;
    db.SetDatabaseName(garbage);
    // Setting the name does not touch the file. The first access connects by itself and finds that
    // it is no database.
    EXPECT_THROW(db.TableExists("Folders"), TTinyDbError);
    db.SetDatabaseName(dir.filePath("absent.db"));
    // Connecting does not create a missing file; that is left to CreateDatabase.
    EXPECT_THROW(db.Connect(), TTinyDbError);
    EXPECT_THROW(TTinyDatabase::CreateDatabase(garbage), TTinyDbError); // never overwrites
}

} // namespace
