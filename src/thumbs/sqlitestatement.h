#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalized with its owner. Binding and stepping throw TTinyDbError.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds a value by its 1-based position: null, bool, integers, double, QString, QByteArray.
    void bind(int position, const QVariant& value);
    // True while a row is available; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void exec();
    // Makes the statement ready to run again (bindings are kept until rebound).
    void reset();

    int columnCount() const;
    QVariant column(int index) const; // typed as stored: null, qint64, double, QString, QByteArray
    qint64 columnInt64(int index) const;
    QString columnText(int index) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Raises TTinyDbError with SQLite's message when rc is not a success code.
void CheckSqlite(sqlite3* db, int rc, const char* what);
// "name" with embedded double quotes doubled: safe for any table, field or index name.
QString QuoteIdentifier(const QString& name);
