#pragma once

#include "thumbs/tinydatabase.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TTinyTable;
class SqliteStatement;

// A field of the cursor's current record (or of the record being edited or appended).
class TTinyField {
public:
    TTinyField(TTinyTable* table, int index) : m_table(table), m_index(index) {}

    QString Name() const;
    bool IsNull() const;
    QString AsString() const;   // "" for null
    qint64 AsInteger() const;   // 0 for null
    bool AsBoolean() const;     // false for null
    double AsDateTime() const;  // 0 for null; days since 1899-12-30
    QByteArray AsBytes() const; // blob content; empty for null

    // Setters need the cursor in Edit or Append state.
    void SetAsString(const QString& value);
    void SetAsInteger(qint64 value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(double value);
    void SetAsBytes(const QByteArray& value);
    void Clear();

private:
    TTinyTable* m_table;
    int m_index;
};

// A cursor over one table of a TTinyDatabase: physical (append) order or an index's order,
// optionally filtered by `field = 'text'` or `field = True`. The cursor works on a snapshot of the
// matching rows taken when it opens or refreshes, and on changes, like a dataset.
class TTinyTable {
public:
    explicit TTinyTable(TTinyDatabase& database);
    ~TTinyTable();
    TTinyTable(const TTinyTable&) = delete;
    TTinyTable& operator=(const TTinyTable&) = delete;

    TTinyDatabase& Database() const { return m_database; }

    void SetTableName(const QString& name); // only while closed
    QString TableName() const { return m_tableName; }

    void Open();
    void Close(); // an unposted edit is dropped
    void SetActive(bool on) { on ? Open() : Close(); }
    bool Active() const { return m_active; }

    // Empty for physical order, else the name given to CreateIndex for this table.
    void SetIndexName(const QString& index);
    QString IndexName() const { return m_indexName; }

    // Filter expressions: `field = 'literal'` (quotes inside doubled) or `field = True`/`False`.
    // The literal is bound as a value, never put into SQL text.
    void SetFilter(const QString& expression);
    QString Filter() const { return m_filter; }
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }

    void First();
    void Next();
    // True after Next ran past the last row, and for an empty view.
    bool Eof() const;
    // Rows of the view (passing the filter).
    int RecordCount() const;
    // 1-based position in the view; 0 when there is no current row.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Re-reads the rows of the view, staying on the current row when it still exists.
    void Refresh();

    void Append();
    void Edit();
    void Post();
    void Cancel();
    bool Editing() const { return m_state != State::Browse; }
    // Deletes the current row; the cursor then stands on the row that followed it (Eof when none).
    void Delete();
    void EmptyTable();

    TTinyField FieldByName(const QString& name);
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }

    // A stream over a blob field. Reading gives the stored bytes (empty for a blob of length 0);
    // writing needs Edit or Append state and stores the bytes when the stream is closed or freed.
    std::unique_ptr<QIODevice> CreateBlobStream(const QString& field, QIODevice::OpenMode mode);

    // The folder slot whose cache table this table is open on (0: none); kept by the database.
    int FolderSlot = 0;

    // Called by the database when it disconnects.
    void CloseForDisconnect();

private:
    friend class TTinyField;
    enum class State { Browse, Edit, Insert };

    int FieldIndex(const QString& name) const;
    void RequireActive() const;
    void RequireRow() const;
    void RequireEditing() const;
    QVariant Value(int index) const;
    void SetValue(int index, const QVariant& value);
    void LoadCurrentRow() const;
    void ReloadRows(qint64 keepRowId) const;
    // The view is re-read lazily: several changes of order and filter in a row cost one query.
    void Invalidate(qint64 keepRowId) const;
    void EnsureView() const;
    qint64 CurrentOrKeptRowId() const;
    void MoveTo(int position) const;
    QString OrderClause() const;
    QString WhereClause() const;
    void ParseFilter();
    void PostIfEditing();
    qint64 CurrentRowId() const;

    TTinyDatabase& m_database;
    QString m_tableName;
    QString m_indexName;
    QString m_filter;
    bool m_filtered = false;
    bool m_active = false;

    std::vector<TTinyFieldDef> m_fields;
    int m_autoIncField = -1;

    // Parsed filter: field index and bound value; -1 when no filter applies.
    int m_filterField = -1;
    QVariant m_filterValue;

    mutable std::vector<qint64> m_rowIds; // the view, in order
    mutable int m_position = 0;
    mutable bool m_eof = true;
    mutable bool m_viewStale = false;
    mutable qint64 m_keepRowId = -1; // row to stand on after the next re-read

    mutable bool m_rowLoaded = false;
    mutable std::vector<QVariant> m_row;
    // Reading the current row is the hot path of every walk through a table.
    mutable std::unique_ptr<SqliteStatement> m_rowSelect;

    State m_state = State::Browse;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_modified;
};
