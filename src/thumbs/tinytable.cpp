/*
 * Walks a table as a cursor over a list of rowids held in memory. ReloadRows builds the list from
 * the filter and the index, and LoadCurrentRow fetches the values of one row when a field is read.
 * Changes that may alter the order or the set of rows call Invalidate, which marks the list stale
 * and remembers a rowid; the next access goes through EnsureView and looks for that row again.
 * Edit and Append work on m_buffer until Post writes it, and moving away posts a pending edit.
 * TTinyField holds no value, only a table and a field index.
 */
#include "thumbs/tinytable.h"

#include "thumbs/sqlitestatement.h"
#include "thumbs/tinydberror.h"

#include <QBuffer>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Writes its bytes into the record buffer when closed.
class BlobWriteStream : public QBuffer {
public:
    // Collects the bytes in memory; the field gets them as a whole from close, so the stream has
    // to be closed or destroyed before Post.
    explicit BlobWriteStream(TTinyField field) : m_field(field) {}
    ~BlobWriteStream() override
    {
        try {
            close();
        } catch (...) {
            // The cursor left edit state meanwhile; the bytes have nowhere to go.
        }
    }
    void close() override
    {
        if (isOpen() && !m_stored) {
            // Set before the store, so when SetAsBytes throws, the close in the destructor does
            // not try again.
            m_stored = true;
            m_field.SetAsBytes(data());
        }
        QBuffer::close();
    }

private:
    TTinyField m_field;
    bool m_stored = false;
};

std::string Std(const QString& text) { return text.toStdString(); }

} // namespace

// --- TTinyField -------------------------------------------------------------------------------

QString TTinyField::Name() const { return m_table->m_fields[size_t(m_index)].Name; }

bool TTinyField::IsNull() const { return m_table->Value(m_index).isNull(); }

QString TTinyField::AsString() const
{
    const QVariant value = m_table->Value(m_index);
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

qint64 TTinyField::AsInteger() const
{
    const QVariant value = m_table->Value(m_index);
    // Cuts the fraction off: 2.9 reads as 2 and -2.9 as -2. A null field reads as 0.
    if (value.typeId() == QMetaType::Double)
        return qint64(value.toDouble());
    return value.toLongLong();
}

bool TTinyField::AsBoolean() const { return AsInteger() != 0; }

double TTinyField::AsDateTime() const { return m_table->Value(m_index).toDouble(); }

QByteArray TTinyField::AsBytes() const
{
    const QVariant value = m_table->Value(m_index);
    if (value.isNull())
        return QByteArray();
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    return value.toByteArray();
}

void TTinyField::SetAsString(const QString& value)
{
    const TTinyFieldDef& field = m_table->m_fields[size_t(m_index)];
    // Size is compared with QString's 16-bit units, so a character outside the basic plane counts
    // as two. A text of exactly Size units still fits, and Size 0 means no limit.
    if (field.Type == TTinyFieldType::ftString && field.Size > 0 && value.size() > field.Size)
        throw TTinyDbError("value too long for field " + Std(field.Name));
    m_table->SetValue(m_index, value);
}

void TTinyField::SetAsInteger(qint64 value) { m_table->SetValue(m_index, value); }

void TTinyField::SetAsBoolean(bool value) { m_table->SetValue(m_index, qint64(value ? 1 : 0)); }

void TTinyField::SetAsDateTime(double value) { m_table->SetValue(m_index, value); }

void TTinyField::SetAsBytes(const QByteArray& value)
{
    // Never null: a written blob of length 0 stays an empty blob.
    m_table->SetValue(m_index, value.isNull() ? QByteArray("") : value);
}

void TTinyField::Clear() { m_table->SetValue(m_index, QVariant()); }

// --- TTinyTable -------------------------------------------------------------------------------

TTinyTable::TTinyTable(TTinyDatabase& database) : m_database(database) {}

TTinyTable::~TTinyTable() { m_database.UnregisterCursor(this); }

void TTinyTable::SetTableName(const QString& name)
{
    if (m_active)
        throw TTinyDbError("cannot change the table of an open cursor");
    m_tableName = name;
}

// Reads the fields but no rows; the list is built at the first read or move. The fields must be
// there before ParseFilter, which looks up the filter's field in them.
void TTinyTable::Open()
{
    if (m_active)
        return;
    if (m_tableName.isEmpty())
        throw TTinyDbError("no table name set");
    if (!m_database.TableExists(m_tableName))
        throw TTinyDbError("no such table: " + Std(m_tableName));
    m_fields = m_database.TableFields(m_tableName);
    m_autoIncField = -1;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Type == TTinyFieldType::ftAutoInc)
            m_autoIncField = int(i);
    m_state = State::Browse;
    m_database.RegisterCursor(this);
    m_active = true;
    try {
        ParseFilter();
        Invalidate(-1);
    } catch (...) {
        Close();
        throw;
    }
}

// Keeps the table name, index name and filter for the next Open but drops an unposted edit. The
// prepared row statement has to go, because the next Open may read another table or use another
// connection.
void TTinyTable::Close()
{
    m_rowSelect.reset();
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
    m_rowIds.clear();
    m_row.clear();
    m_rowLoaded = false;
    m_position = 0;
    m_eof = true;
    m_viewStale = false;
    m_active = false;
    m_database.UnregisterCursor(this);
}

void TTinyTable::CloseForDisconnect() { Close(); }

void TTinyTable::SetIndexName(const QString& index)
{
    if (index == m_indexName)
        return;
    PostIfEditing();
    const QString previous = m_indexName;
    m_indexName = index;
    if (m_active) {
        try {
            OrderClause(); // refuses an unknown index now rather than at the next move
        } catch (...) {
            m_indexName = previous;
            throw;
        }
        Invalidate(CurrentOrKeptRowId());
    }
}

// Does not keep the current row: a new expression starts at the first match. While m_filtered is
// off the text is only stored, and it is checked when the filter is switched on.
void TTinyTable::SetFilter(const QString& expression)
{
    if (expression == m_filter)
        return;
    PostIfEditing();
    m_filter = expression;
    if (m_active) {
        ParseFilter();
        if (m_filtered)
            Invalidate(-1);
    }
}

void TTinyTable::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    PostIfEditing();
    m_filtered = on;
    if (m_active) {
        ParseFilter();
        Invalidate(CurrentOrKeptRowId());
    }
}

// Accepts one comparison only: a field name, an equals sign and either a quoted text or True or
// False. Name = 'O''Brien' gives the field Name and the value O'Brien. A blank filter means no
// filter.
void TTinyTable::ParseFilter()
{
    m_filterField = -1;
    m_filterValue = QVariant();
    if (!m_filtered || m_filter.trimmed().isEmpty())
        return;
    const QString text = m_filter.trimmed();
    // Only the first equals sign splits, so the text itself may contain more. Position 0 would
    // mean an empty field name and is refused.
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        throw TTinyDbError("unsupported filter: " + Std(m_filter));
    const QString fieldName = text.left(equals).trimmed();
    const QString literal = text.mid(equals + 1).trimmed();
    const int field = FieldIndex(fieldName);
    if (field < 0)
        throw TTinyDbError("filter names an unknown field: " + Std(fieldName));

    if (literal.size() >= 2 && literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\''))) {
        // Inside the quotes every quote must be doubled; a lone one would end the literal early.
        const QString body = literal.mid(1, literal.size() - 2);
        QString value;
        value.reserve(body.size());
        for (int i = 0; i < body.size(); ++i) {
            if (body[i] == QLatin1Char('\'')) {
                if (i + 1 >= body.size() || body[i + 1] != QLatin1Char('\''))
                    throw TTinyDbError("unbalanced quote in filter: " + Std(m_filter));
                ++i;
            }
            value += body[i];
        }
        m_filterValue = value;
    } else if (literal.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        m_filterValue = qint64(1);
    } else if (literal.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        m_filterValue = qint64(0);
    } else {
        throw TTinyDbError("unsupported filter value: " + Std(literal));
    }
    m_filterField = field;
}

// The value is left as a parameter that ReloadRows must bind whenever m_filterField is set. Rows
// with a null in the field never match.
QString TTinyTable::WhereClause() const
{
    if (m_filterField < 0)
        return QString();
    return QStringLiteral(" WHERE %1 = ?").arg(QuoteIdentifier(m_fields[size_t(m_filterField)].Name));
}

QString TTinyTable::OrderClause() const
{
    if (m_indexName.isEmpty())
        return QStringLiteral(" ORDER BY rowid");
    const QString stored = TTinyDatabase::StoredIndexName(m_tableName, m_indexName);
    // The name alone is not enough: table A with index B.C and table A.B with index C both give
    // A.B.C, so the owning table is checked as well.
    SqliteStatement owner(
        m_database.Handle(),
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? AND tbl_name = ?"));
    owner.bind(1, stored);
    owner.bind(2, m_tableName);
    if (!owner.step())
        throw TTinyDbError("no such index: " + Std(m_indexName));
    // key = 1 leaves out the rowid that SQLite adds to the end of an index. For a single column
    // Name ordered without case the result is ORDER BY Name COLLATE NOCASE, rowid, apart from the
    // quoting.
    SqliteStatement columns(
        m_database.Handle(),
        QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"));
    columns.bind(1, stored);
    QStringList keys;
    while (columns.step()) {
        // Traversal through an index is always ascending; the index's collation decides case.
        keys << QuoteIdentifier(columns.columnText(0)) + QStringLiteral(" COLLATE ")
                    + QuoteIdentifier(columns.columnText(1).isEmpty() ? QStringLiteral("BINARY")
                                                                      : columns.columnText(1));
    }
    keys << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

void TTinyTable::ReloadRows(qint64 keepRowId) const
{
    SqliteStatement select(m_database.Handle(), QStringLiteral("SELECT rowid FROM %1").arg(QuoteIdentifier(m_tableName))
                                                    + WhereClause() + OrderClause());
    if (m_filterField >= 0)
        select.bind(1, m_filterValue);
    std::vector<qint64> rows;
    while (select.step())
        rows.push_back(select.columnInt64(0));
    m_rowIds = std::move(rows);
    int position = 0;
    // -1 stands for no row to keep. A row that is no longer in the list gives position 0.
    if (keepRowId >= 0) {
        const auto found = std::find(m_rowIds.begin(), m_rowIds.end(), keepRowId);
        if (found != m_rowIds.end())
            position = int(found - m_rowIds.begin());
    }
    MoveTo(position);
}

// Runs no query, so several changes in a row cost one re-read at the next access.
void TTinyTable::Invalidate(qint64 keepRowId) const
{
    m_viewStale = true;
    m_keepRowId = keepRowId;
    m_rowLoaded = false;
    m_row.clear();
}

void TTinyTable::EnsureView() const
{
    if (!m_viewStale || !m_active)
        return;
    ReloadRows(m_keepRowId); // stays stale when the query fails
    m_viewStale = false;
}

// While the list is stale the remembered rowid is returned without a query, so a run of settings
// changes carries the same row along.
qint64 TTinyTable::CurrentOrKeptRowId() const
{
    if (m_viewStale)
        return m_keepRowId;
    return CurrentRowId();
}

bool TTinyTable::Eof() const
{
    EnsureView();
    return m_eof;
}

// ReloadRows calls this while m_viewStale is still set, so it must not call EnsureView, which
// would start over without end. Drops the cached values even when the position stays the same.
void TTinyTable::MoveTo(int position) const
{
    m_rowLoaded = false;
    m_row.clear();
    if (m_rowIds.empty()) {
        m_position = 0;
        m_eof = true;
        return;
    }
    m_position = std::clamp(position, 0, int(m_rowIds.size()) - 1);
    m_eof = false;
}

qint64 TTinyTable::CurrentRowId() const
{
    EnsureView();
    if (!m_active || m_rowIds.empty() || m_position >= int(m_rowIds.size()))
        return -1;
    return m_rowIds[size_t(m_position)];
}

void TTinyTable::First()
{
    RequireActive();
    PostIfEditing();
    EnsureView();
    MoveTo(0);
}

void TTinyTable::Next()
{
    RequireActive();
    PostIfEditing();
    EnsureView();
    if (m_position + 1 < int(m_rowIds.size())) {
        MoveTo(m_position + 1);
    } else {
        // The position stays on the last row, so its fields can still be read although Eof is
        // true.
        m_eof = true;
    }
}

int TTinyTable::RecordCount() const
{
    RequireActive();
    EnsureView();
    return int(m_rowIds.size());
}

int TTinyTable::RecNo() const
{
    RequireActive();
    EnsureView();
    return m_rowIds.empty() ? 0 : m_position + 1;
}

void TTinyTable::SetRecNo(int recNo)
{
    RequireActive();
    PostIfEditing();
    EnsureView();
    if (recNo < 1 || recNo > int(m_rowIds.size()))
        throw TTinyDbError("record number out of range");
    MoveTo(recNo - 1);
}

// Picks up changes made elsewhere while staying on the same row. If that row is gone the old
// position is used, clamped: at position 4 with three rows left it ends on position 2.
void TTinyTable::Refresh()
{
    RequireActive();
    PostIfEditing();
    if (m_viewStale)
        return; // the next move re-reads the rows anyway
    const qint64 current = CurrentRowId();
    const int position = m_position;
    ReloadRows(-1);
    const auto found = std::find(m_rowIds.begin(), m_rowIds.end(), current);
    MoveTo(found != m_rowIds.end() ? int(found - m_rowIds.begin()) : position);
}

void TTinyTable::Append()
{
    RequireActive();
    PostIfEditing();
    m_buffer.assign(m_fields.size(), QVariant());
    m_modified.assign(m_fields.size(), false);
    m_state = State::Insert;
}

void TTinyTable::Edit()
{
    RequireActive();
    // A second Edit keeps the changes made so far, and after Append the cursor stays in insert
    // state.
    if (m_state != State::Browse)
        return;
    RequireRow();
    LoadCurrentRow();
    m_buffer = m_row;
    m_modified.assign(m_fields.size(), false);
    m_state = State::Edit;
}

void TTinyTable::Cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
}

void TTinyTable::PostIfEditing()
{
    if (m_active && m_state != State::Browse)
        Post();
}

// An error from the statement leaves the buffer and the state as they are, so the caller can
// correct a value and post again, or Cancel.
void TTinyTable::Post()
{
    RequireActive();
    RequireEditing();
    sqlite3* db = m_database.Handle();
    m_database.BeginWriteIfNeeded();
    const QString table = QuoteIdentifier(m_tableName);
    qint64 rowId = -1;
    if (m_state == State::Insert) {
        QStringList columns;
        QStringList marks;
        std::vector<QVariant> values;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (int(i) == m_autoIncField && m_buffer[i].isNull())
                continue; // the store numbers it
            columns << QuoteIdentifier(m_fields[i].Name);
            marks << QStringLiteral("?");
            values.push_back(m_buffer[i]);
        }
        // DEFAULT VALUES is for a table whose only field is the automatic number; an empty column
        // list is not valid SQL.
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        SqliteStatement insert(db, sql);
        for (size_t i = 0; i < values.size(); ++i)
            insert.bind(int(i) + 1, values[i]);
        insert.exec();
        rowId = sqlite3_last_insert_rowid(db);
    } else {
        rowId = CurrentRowId();
        QStringList assignments;
        std::vector<QVariant> values;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (!m_modified[i])
                continue;
            assignments << QuoteIdentifier(m_fields[i].Name) + QStringLiteral(" = ?");
            values.push_back(m_buffer[i]);
        }
        if (!assignments.isEmpty()) {
            SqliteStatement update(
                db,
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, assignments.join(QStringLiteral(", "))));
            // With two changed fields the values take places 1 and 2 and the rowid place 3.
            int position = 1;
            for (const QVariant& value : values)
                update.bind(position++, value);
            update.bind(position, rowId);
            update.exec();
        }
    }
    // Read before Cancel, which clears both m_state and m_modified.
    const bool inserted = m_state == State::Insert;
    const bool movedInView =
        inserted ? true : std::any_of(m_modified.begin(), m_modified.end(), [](bool m) { return m; });
    Cancel();
    // On a stale list, such as after Open and Append, the new rowid is just remembered, so a run
    // of appends reads no list in between.
    if (m_viewStale || (movedInView && (!m_indexName.isEmpty() || m_filterField >= 0))) {
        // The row may have moved in the index order or left the filter.
        Invalidate(rowId);
        return;
    }
    if (!m_indexName.isEmpty() || m_filterField >= 0) {
        MoveTo(m_position);
        return;
    }
    if (inserted) {
        // Physical order: a new row always comes last.
        m_rowIds.push_back(rowId);
        MoveTo(int(m_rowIds.size()) - 1);
    } else {
        MoveTo(m_position);
    }
}

// After Append this only drops the new record. Otherwise the following row moves up into the
// position, so a loop that deletes must not call Next as well. With rowids 10, 20, 30 at position
// 1, the first Delete leaves 30 current; a second one leaves 10 current with Eof true.
void TTinyTable::Delete()
{
    RequireActive();
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    Cancel();
    EnsureView();
    RequireRow();
    m_database.BeginWriteIfNeeded();
    SqliteStatement remove(m_database.Handle(),
                           QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(m_tableName)));
    remove.bind(1, CurrentRowId());
    remove.exec();
    m_rowIds.erase(m_rowIds.begin() + m_position);
    m_rowLoaded = false;
    m_row.clear();
    if (m_position >= int(m_rowIds.size())) {
        // Nothing followed the deleted row.
        m_position = std::max(0, int(m_rowIds.size()) - 1);
        m_eof = true;
    } else {
        m_eof = false;
    }
}

// Removes every row of the table, also those hidden by the filter, and drops a pending edit.
void TTinyTable::EmptyTable()
{
    RequireActive();
    Cancel();
    m_database.EmptyTable(m_tableName);
    m_rowIds.clear();
    MoveTo(0);
}

TTinyField TTinyTable::FieldByName(const QString& name)
{
    RequireActive();
    const int index = FieldIndex(name);
    if (index < 0)
        throw TTinyDbError("no such field: " + Std(name) + " in " + Std(m_tableName));
    return TTinyField(this, index);
}

// A write stream starts empty and replaces the whole value. A read stream holds its own copy, so
// moving the cursor does not disturb it.
std::unique_ptr<QIODevice> TTinyTable::CreateBlobStream(const QString& field, QIODevice::OpenMode mode)
{
    TTinyField blob = FieldByName(field);
    if (mode & QIODevice::WriteOnly) {
        RequireEditing();
        auto stream = std::make_unique<BlobWriteStream>(blob);
        stream->open(QIODevice::WriteOnly);
        return stream;
    }
    auto stream = std::make_unique<QBuffer>();
    stream->setData(blob.AsBytes());
    stream->open(QIODevice::ReadOnly);
    return stream;
}

int TTinyTable::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TTinyTable::RequireActive() const
{
    if (!m_active)
        throw TTinyDbError("the cursor is not open");
}

void TTinyTable::RequireRow() const
{
    if (CurrentRowId() < 0)
        throw TTinyDbError("no current record in " + Std(m_tableName));
}

void TTinyTable::RequireEditing() const
{
    if (m_state == State::Browse)
        throw TTinyDbError("the cursor is not in edit or append state");
}

// While editing, the buffer answers, so values set but not yet posted are visible, and no current
// row is needed after Append.
QVariant TTinyTable::Value(int index) const
{
    RequireActive();
    if (m_state != State::Browse)
        return m_buffer[size_t(index)];
    RequireRow();
    LoadCurrentRow();
    return m_row[size_t(index)];
}

void TTinyTable::SetValue(int index, const QVariant& value)
{
    RequireActive();
    RequireEditing();
    m_buffer[size_t(index)] = value;
    m_modified[size_t(index)] = true;
}

void TTinyTable::LoadCurrentRow() const
{
    if (m_rowLoaded)
        return;
    // Prepared once and reused for each row until Close. The columns are in the order of m_fields,
    // so a field's index is also its column.
    if (!m_rowSelect) {
        QStringList columns;
        for (const TTinyFieldDef& field : m_fields)
            columns << QuoteIdentifier(field.Name);
        m_rowSelect = std::make_unique<SqliteStatement>(
            m_database.Handle(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                     .arg(columns.join(QStringLiteral(", ")), QuoteIdentifier(m_tableName)));
    }
    SqliteStatement& select = *m_rowSelect;
    select.reset();
    select.bind(1, CurrentRowId());
    const bool found = select.step();
    if (found) {
        m_row.resize(m_fields.size());
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_row[i] = select.column(int(i));
    }
    // Leave no statement running: it would hold a read lock and block compaction.
    select.reset();
    // Another cursor may have deleted the row since the list was read. m_rowLoaded stays false, so
    // the next read tries again.
    if (!found)
        throw TTinyDbError("the current record of " + Std(m_tableName) + " no longer exists");
    m_rowLoaded = true;
}
