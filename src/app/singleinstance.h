#pragma once
// One running copy per user. The first instance holds the lock file "Lumenkite_Flash" and listens
// on the local socket "LumenkiteFlashViewerMainForm", both in a folder only the user can enter.
// A second instance sends the activate message and, when it has one, the path text; each waits
// for the first instance's answer.
//
// Wire format, both directions little-endian: a request is a 32-bit message code (kActivate or
// kCopyData) and a 32-bit byte count followed by that many bytes (the text and one zero byte for
// kCopyData, nothing for kActivate); the answer is one 32-bit signed result.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kActivate = 0x464;
    static constexpr quint32 kCopyData = 0x4A;
    static constexpr int kMaxTextBytes = 1 << 20; // far beyond any path; bounds what a peer can make us hold

    // `runtimeFolder` empty: the user's private runtime folder (see UserRuntimeFolder).
    explicit TSingleInstance(const QString& runtimeFolder = QString(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    // $XDG_RUNTIME_DIR when it is a folder of ours that others cannot enter, else
    // /tmp/lumenkite-<uid> made with mode 0700. Empty when neither can be had safely.
    static QString UserRuntimeFolder();

    // Takes the lock and starts listening. False when another live instance holds the lock. A
    // lock left by a crashed instance is taken over.
    bool TryBecomeFirst();
    bool IsFirst() const;

    // Second instance: sends the activate message, then `text` when it is not empty. Returns false
    // when no first instance answered (it may be starting or closing: the request is then lost).
    bool SendToFirst(const QByteArray& text, int timeoutMs = 5000);

    // First instance: handlers run on this object's thread. OnPath gets the text up to its zero
    // byte; its result goes back to the sender.
    std::function<void()> OnActivate;
    std::function<int(const QByteArray&)> OnPath;

    // Stops listening and drops the lock (also done by the destructor).
    void Release();

    QString LockFilePath() const;
    QString ServerPath() const;

private:
    void AcceptConnections();
    void ReadRequests(QLocalSocket* socket);
    static bool PeerIsSameUser(QLocalSocket* socket);

    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
};
