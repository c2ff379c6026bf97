/*
 * Keeps one SQLite connection and at most one open write transaction for a set of registered
 * cursors. Reads connect on demand through Handle; the first change opens the transaction in
 * BeginWriteIfNeeded, and later ones join it until CommitOpenTransaction ends it. Two states are
 * kept apart: m_connected says that the store is in use, while m_db may stay open after
 * Disconnect. Field types make a round trip through the declared column types, which DeclaredType
 * writes and FieldFromDeclaration reads.
 */
#include "thumbs/tinydatabase.h"

#include "thumbs/sqlitestatement.h"
#include "thumbs/tinydberror.h"
#include "thumbs/tinytable.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Marks files made by this store ("LKTB").
constexpr int kApplicationId = 0x4C4B5442;

// The declared names must stay in step with FieldFromDeclaration, and files already written hold
// them too. INTEGER PRIMARY KEY makes the column another name for SQLite's rowid, which is what
// lets the store number new rows itself.
QString DeclaredType(const TTinyFieldDef& field)
{
    switch (field.Type) {
    case TTinyFieldType::ftAutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY");
    case TTinyFieldType::ftString:
        // SQLite does not enforce the length; it is declared so that it can be read back as the
        // field's Size.
        return QStringLiteral("VARCHAR(%1)").arg(std::max(1, field.Size));
    case TTinyFieldType::ftInteger:
        return QStringLiteral("INTEGER");
    case TTinyFieldType::ftBoolean:
        return QStringLiteral("BOOLEAN");
    case TTinyFieldType::ftDateTime:
        return QStringLiteral("DATETIME");
    case TTinyFieldType::ftBlob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

// A plain INTEGER counts as ftAutoInc only when it is the primary key, so that test comes first.
// Declarations that match nothing become ftBlob.
TTinyFieldDef FieldFromDeclaration(const QString& name, const QString& declared, bool primaryKey)
{
    TTinyFieldDef field;
    field.Name = name;
    const QString type = declared.trimmed().toUpper();
    if (primaryKey && type == QLatin1String("INTEGER")) {
        field.Type = TTinyFieldType::ftAutoInc;
    } else if (type.startsWith(QLatin1String("VARCHAR"))) {
        field.Type = TTinyFieldType::ftString;
        const int open = type.indexOf(QLatin1Char('('));
        const int close = type.indexOf(QLatin1Char(')'));
        // For VARCHAR(40) open is 7 and close is 10, so mid(8, 2) gives 40. Without a proper pair
        // of brackets the size is 0, which SetAsString takes as no limit.
        field.Size = open > 0 && close > open ? type.mid(open + 1, close - open - 1).toInt() : 0;
    } else if (type == QLatin1String("INTEGER")) {
        field.Type = TTinyFieldType::ftInteger;
    } else if (type == QLatin1String("BOOLEAN")) {
        field.Type = TTinyFieldType::ftBoolean;
    } else if (type == QLatin1String("DATETIME")) {
        field.Type = TTinyFieldType::ftDateTime;
    } else {
        field.Type = TTinyFieldType::ftBlob;
    }
    return field;
}

struct CompactProgress {
    const std::function<void(int)>* report = nullptr;
    qint64 ticks = 0;
    qint64 expectedTicks = 1;
    int lastPercent = -1;
};

int CompactProgressHandler(void* context)
{
    auto* state = static_cast<CompactProgress*>(context);
    ++state->ticks;
    // The total work of VACUUM is not known in advance; it grows with the page count, so the
    // estimate is scaled from it and held below 100 until the rewrite is really done.
    const int percent = int(std::min<qint64>(99, state->ticks * 100 / state->expectedTicks));
    // Reports only when the whole number changes, so a long rewrite gives at most 100 calls from
    // here. With 1000 pages expectedTicks is 1500, and tick 750 reports 50.
    if (percent != state->lastPercent && *state->report) {
        state->lastPercent = percent;
        (*state->report)(percent);
    }
    return 0;
}

} // namespace

TTinyDatabase::TTinyDatabase() = default;

// Cursors hold a reference to this object and unregister in their own destructors, so they must be
// destroyed before it.
TTinyDatabase::~TTinyDatabase()
{
    try {
        CloseFile();
    } catch (...) {
        // The connection is gone either way; nothing may escape a destructor.
    }
}

void TTinyDatabase::CreateDatabase(const QString& path)
{
    if (QFileInfo::exists(path))
        throw TTinyDbError("a file already exists at " + path.toStdString());
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a connection even when opening fails; its text has to be copied
        // before the close frees it, and the close is still needed.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw TTinyDbError("cannot create " + path.toStdString() + ": " + message);
    }
    // Writing the header makes the file a real (empty) database right away.
    const QByteArray sql = QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId).toUtf8();
    char* error = nullptr;
    const int execRc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (execRc != SQLITE_OK)
        throw TTinyDbError("cannot create " + path.toStdString() + ": " + message);
}

void TTinyDatabase::SetDatabaseName(const QString& path)
{
    if (path == m_path)
        return;
    CloseFile();
    m_path = path;
}

void TTinyDatabase::Connect()
{
    if (m_connected)
        return;
    if (m_path.isEmpty())
        throw TTinyDbError("no database file is set");
    if (!QFileInfo(m_path).isFile()) {
        // A handle kept from before would still write into the removed file.
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw TTinyDbError("database file not found: " + m_path.toStdString());
    }
    if (!m_db) {
        sqlite3* db = nullptr;
        const QByteArray name = m_path.toUtf8();
        const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close(db);
            throw TTinyDbError("cannot open " + m_path.toStdString() + ": " + message);
        }
        // Waits up to one second for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db, 1000);
        sqlite3_extended_result_codes(db, 1);
        m_db = db;
    }
    m_connected = true;
    m_inTransaction = false;
}

void TTinyDatabase::Disconnect()
{
    if (!m_connected)
        return;
    // Cursors unregister themselves while closing; work on a copy.
    const std::vector<TTinyTable*> cursors = m_cursors;
    for (TTinyTable* cursor : cursors)
        cursor->CloseForDisconnect();
    m_connected = false;
    // Commits through m_db directly, because going through Handle here would connect again.
    CommitOpenTransaction();
}

// A failed commit is held back until the handle is closed and the flags are cleared, so the file
// is released either way and the caller still learns of the failure.
void TTinyDatabase::CloseFile()
{
    std::string failure;
    try {
        Disconnect();
    } catch (const TTinyDbError& error) {
        failure = error.what();
    }
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_connected = false;
    m_inTransaction = false;
    if (!failure.empty())
        throw TTinyDbError(failure);
}

sqlite3* TTinyDatabase::Handle()
{
    Connect();
    return m_db;
}

void TTinyDatabase::BeginWriteIfNeeded()
{
    Connect();
    if (m_inTransaction && sqlite3_get_autocommit(m_db))
        m_inTransaction = false; // SQLite rolled the transaction back after an error
    if (m_inTransaction)
        return;
    // IMMEDIATE takes the write lock now, so a conflict with another connection shows up here and
    // not halfway through the changes. The flag is set only after BEGIN has worked.
    Exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_inTransaction = true;
}

void TTinyDatabase::CommitOpenTransaction()
{
    if (!m_db || !m_inTransaction)
        return;
    m_inTransaction = false;
    // With autocommit on there is no transaction left, and COMMIT would fail.
    if (sqlite3_get_autocommit(m_db))
        return;
    SqliteStatement commit(m_db, QStringLiteral("COMMIT"));
    commit.exec();
}

void TTinyDatabase::Exec(const QString& sql)
{
    SqliteStatement statement(Handle(), sql);
    statement.exec();
}

void TTinyDatabase::RegisterCursor(TTinyTable* cursor)
{
    if (std::find(m_cursors.begin(), m_cursors.end(), cursor) == m_cursors.end())
        m_cursors.push_back(cursor);
}

void TTinyDatabase::UnregisterCursor(TTinyTable* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

// Table Files with index ByName is kept as Files.ByName. The cursor's OrderClause looks the index
// up by the same name, so both must use this function.
QString TTinyDatabase::StoredIndexName(const QString& table, const QString& index)
{
    return table + QLatin1Char('.') + index;
}

void TTinyDatabase::CreateTable(const QString& table, const std::vector<TTinyFieldDef>& fields)
{
    if (table.isEmpty() || fields.empty())
        throw TTinyDbError("a table needs a name and at least one field");
    QStringList columns;
    for (const TTinyFieldDef& field : fields) {
        if (field.Name.isEmpty())
            throw TTinyDbError("a field needs a name");
        columns << QuoteIdentifier(field.Name) + QLatin1Char(' ') + DeclaredType(field);
    }
    BeginWriteIfNeeded();
    // Both texts go into one arg call, so a %1 or %2 inside a name is not replaced in turn.
    Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(table), columns.join(QStringLiteral(", "))));
}

void TTinyDatabase::CreateIndex(const QString& table, const QString& index, const QString& field, unsigned options)
{
    // Either flag gives a UNIQUE index; SQLite then refuses duplicate values.
    const bool unique = options & (tiPrimary | tiUnique);
    QString column = QuoteIdentifier(field);
    if (options & tiCaseInsensitive)
        column += QStringLiteral(" COLLATE NOCASE");
    if (options & tiDescending)
        column += QStringLiteral(" DESC");
    BeginWriteIfNeeded();
    Exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
             .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteIdentifier(StoredIndexName(table, index)),
                  QuoteIdentifier(table), column));
}

bool TTinyDatabase::TableExists(const QString& table)
{
    SqliteStatement statement(Handle(),
                              QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    statement.bind(1, table);
    return statement.step();
}

bool TTinyDatabase::IndexExists(const QString& index)
{
    SqliteStatement statement(Handle(),
                              QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
    statement.bind(1, index);
    return statement.step();
}

QStringList TTinyDatabase::TableNames()
{
    // A bare underscore in LIKE matches any character, hence the escape; names starting with
    // sqlite_ belong to SQLite itself.
    SqliteStatement statement(Handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QStringList names;
    while (statement.step())
        names << statement.columnText(0);
    return names;
}

// An unknown table gives an empty list, not an error.
std::vector<TTinyFieldDef> TTinyDatabase::TableFields(const QString& table)
{
    // pragma_table_info is a table-valued function, so the table name is bound like any value.
    SqliteStatement statement(Handle(), QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    statement.bind(1, table);
    std::vector<TTinyFieldDef> fields;
    while (statement.step())
        fields.push_back(
            FieldFromDeclaration(statement.columnText(0), statement.columnText(1), statement.columnInt64(2) != 0));
    return fields;
}

void TTinyDatabase::EmptyTable(const QString& table)
{
    BeginWriteIfNeeded();
    Exec(QStringLiteral("DELETE FROM %1").arg(QuoteIdentifier(table)));
}

void TTinyDatabase::Flush() { CommitOpenTransaction(); }

void TTinyDatabase::Compact(const std::function<void(int)>& progress)
{
    sqlite3* db = Handle();
    // VACUUM is refused inside a transaction, so pending changes are committed first, and they
    // stay even if the rewrite fails.
    CommitOpenTransaction();
    qint64 pages = 1;
    {
        // The block ends this statement before VACUUM, which SQLite refuses while another
        // statement is running.
        SqliteStatement count(db, QStringLiteral("PRAGMA page_count"));
        if (count.step())
            pages = std::max<qint64>(1, count.columnInt64(0));
    }
    CompactProgress state;
    state.report = &progress;
    // About this many handler calls per page with the interval below (measured on thumbnail files).
    state.expectedTicks = std::max<qint64>(1, pages * 3 / 2);
    if (progress)
        progress(0);
    // The handler gets a pointer to the local state, so it must be removed on both ways out;
    // otherwise later statements would call it with a dead pointer.
    sqlite3_progress_handler(db, 1000, &CompactProgressHandler, &state);
    try {
        Exec(QStringLiteral("VACUUM"));
    } catch (...) {
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (progress)
        progress(100);
}
