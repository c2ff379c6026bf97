#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct sqlite3;
class TTinyTable;

// Field types of the table store.
enum class TTinyFieldType { ftAutoInc, ftString, ftInteger, ftBoolean, ftDateTime, ftBlob };

struct TTinyFieldDef {
    QString Name;
    TTinyFieldType Type = TTinyFieldType::ftInteger;
    int Size = 0; // maximum length of an ftString field, in characters
};

// Index options; only tiCaseInsensitive changes anything here (the index then orders without case).
enum TTinyIndexOption : unsigned {
    tiPrimary = 1u << 0,
    tiUnique = 1u << 1,
    tiDescending = 1u << 2,
    tiCaseInsensitive = 1u << 3,
};

// One database file of the table store, over SQLite.
//
// Changes are kept in one open transaction: they reach the file with Flush(), and also when the
// connection is closed normally (Disconnect, destruction). A process that dies between flushes
// leaves the file as of the last flush.
//
// The connection is opened in SQLite's serialized mode, so the UI thread and the thumbnail worker
// may use it in turn. Every failure throws TTinyDbError.
class TTinyDatabase {
public:
    TTinyDatabase();
    ~TTinyDatabase();
    TTinyDatabase(const TTinyDatabase&) = delete;
    TTinyDatabase& operator=(const TTinyDatabase&) = delete;

    // Creates an empty database file at path. Fails when something already exists there.
    static void CreateDatabase(const QString& path);

    void SetDatabaseName(const QString& path); // closes the file first when the path changes
    QString DatabaseName() const { return m_path; }

    // Connecting an open connection does nothing. Disconnecting closes every cursor and commits.
    // The SQLite handle itself stays open for the next Connect (reading the schema of a file with
    // a thousand tables and indexes is the expensive part of opening); CloseFile releases it.
    void Connect();
    void Disconnect();
    bool Connected() const { return m_connected; }
    // Disconnects and releases the file (before it is deleted, replaced or moved).
    void CloseFile();
    void SetConnected(bool on) { on ? Connect() : Disconnect(); }

    void CreateTable(const QString& table, const std::vector<TTinyFieldDef>& fields);
    void CreateIndex(const QString& table, const QString& index, const QString& field, unsigned options);
    bool TableExists(const QString& table);
    bool IndexExists(const QString& index);
    QStringList TableNames();
    // Field definitions read back from the file, in order.
    std::vector<TTinyFieldDef> TableFields(const QString& table);
    void EmptyTable(const QString& table);

    // Writes every change made since the last flush to the file.
    void Flush();
    // Rewrites the file without its free space; progress gets 0..100 while it runs.
    void Compact(const std::function<void(int percent)>& progress = {});

    // Low-level access for the cursors.
    sqlite3* Handle(); // connects when needed
    void BeginWriteIfNeeded();
    void RegisterCursor(TTinyTable* cursor);
    void UnregisterCursor(TTinyTable* cursor);
    // Name under which the file keeps a table's index (SQLite index names are file-wide).
    static QString StoredIndexName(const QString& table, const QString& index);

private:
    void Exec(const QString& sql);
    void CommitOpenTransaction();

    QString m_path;
    sqlite3* m_db = nullptr;
    bool m_connected = false;
    bool m_inTransaction = false;
    std::vector<TTinyTable*> m_cursors;
};
