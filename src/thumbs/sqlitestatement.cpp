/*
 * Wraps a prepared SQLite statement so that failures in preparing, binding and stepping surface as
 * TTinyDbError. A statement is prepared on construction, given its values with bind, stepped row
 * by row and read through the column calls while a row is current; reset is needed before new
 * values are bound for another run. The connection is only borrowed and must outlive the
 * statement.
 */
#include "thumbs/sqlitestatement.h"

#include "thumbs/tinydberror.h"

#include <sqlite3.h>

void CheckSqlite(sqlite3* db, int rc, const char* what)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    std::string message = what;
    message += ": ";
    // sqlite3_errmsg describes the connection's latest call, so it must be read before another
    // call is made on it; without a connection only the generic text for rc is left.
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw TTinyDbError(message);
}

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    // The name a"b becomes "a""b", outer quotes included.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : m_db(db)
{
    if (!db)
        throw TTinyDbError("the database is not connected");
    const QByteArray text = sql.toUtf8();
    // A failed prepare leaves m_stmt null, so nothing leaks although the destructor does not run
    // after a throwing constructor. With no tail pointer, SQL after the first statement is
    // ignored.
    CheckSqlite(db, sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr), "prepare");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

void SqliteStatement::bind(int position, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(m_stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // The byte array dies at the end of this case; SQLITE_TRANSIENT makes SQLite take its
            // own copy. The text below is bound likewise.
            const QByteArray bytes = value.toByteArray();
            // A zero-length blob is stored as an empty blob, not as null.
            rc = sqlite3_bind_blob64(m_stmt, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, position, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    CheckSqlite(m_db, rc, "bind");
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    CheckSqlite(m_db, rc, "step");
    return false;
}

void SqliteStatement::exec()
{
    while (step()) {
    }
}

// The returned code is ignored because it only repeats the error of the last step, which step has
// already thrown.
void SqliteStatement::reset() { sqlite3_reset(m_stmt); }

int SqliteStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

QVariant SqliteStatement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT:
        return QVariant(columnText(index));
    case SQLITE_BLOB: {
        // SQLite returns a null pointer for a zero-length blob; the variant then holds an empty
        // byte array.
        const void* data = sqlite3_column_blob(m_stmt, index);
        const int size = sqlite3_column_bytes(m_stmt, index);
        return QVariant(QByteArray(static_cast<const char*>(data), data ? size : 0));
    }
    default:
        return QVariant();
    }
}

qint64 SqliteStatement::columnInt64(int index) const { return sqlite3_column_int64(m_stmt, index); }

QString SqliteStatement::columnText(int index) const
{
    // The text is fetched before its size, since fetching may convert the value to UTF-8 and
    // change its byte count. An SQL null gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return text ? QString::fromUtf8(text, size) : QString();
}
