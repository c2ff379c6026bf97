#include "app/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QLatin1String kLockName("Lumenkite_Flash");
const QLatin1String kServerName("LumenkiteFlashViewerMainForm");

// A folder is private when it is a real directory (not a link), ours, and closed to group and others.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QByteArray encodeRequest(quint32 code, const QByteArray& payload)
{
    QByteArray out(8, '\0');
    qToLittleEndian<quint32>(code, out.data());
    qToLittleEndian<quint32>(quint32(payload.size()), out.data() + 4);
    return out + payload;
}

// Sends one request and waits for its 32-bit answer.
bool exchange(QLocalSocket& socket, quint32 code, const QByteArray& payload, int timeoutMs, qint32* answer)
{
    socket.write(encodeRequest(code, payload));
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0)
        return false;
    while (socket.bytesAvailable() < 4) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    const QByteArray reply = socket.read(4);
    *answer = qFromLittleEndian<qint32>(reply.constData());
    return true;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& runtimeFolder, QObject* parent)
    : QObject(parent), FFolder(runtimeFolder.isEmpty() ? UserRuntimeFolder() : runtimeFolder)
{}

TSingleInstance::~TSingleInstance() { Release(); }

QString TSingleInstance::UserRuntimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg))
        return QDir::cleanPath(QString::fromLocal8Bit(xdg));

    const QByteArray own = "/tmp/lumenkite-" + QByteArray::number(qulonglong(::getuid()));
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else may have made it first, or left a link there: only a folder of ours will do.
    return isPrivateFolder(own) ? QString::fromLocal8Bit(own) : QString();
}

QString TSingleInstance::LockFilePath() const
{
    return FFolder.isEmpty() ? QString() : FFolder + QLatin1Char('/') + kLockName;
}

QString TSingleInstance::ServerPath() const
{
    return FFolder.isEmpty() ? QString() : FFolder + QLatin1Char('/') + kServerName;
}

bool TSingleInstance::TryBecomeFirst()
{
    if (FServer)
        return true;
    if (FFolder.isEmpty())
        return true; // no safe place for the lock: run on our own rather than not at all

    auto lock = std::make_unique<QLockFile>(LockFilePath());
    // 0: the lock is stale only when its owner process is gone, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            return true; // the folder is unusable: same as above
        // tryLock already removes a lock whose owner died; a live owner remains.
        return false;
    }
    FLock = std::move(lock);

    // A socket left by a crashed instance would make listen() fail; we hold the lock, so it is ours.
    QLocalServer::removeServer(ServerPath());
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
    if (!FServer->listen(ServerPath())) {
        // Still the first instance; only the hand-over is unavailable.
        delete FServer;
        FServer = nullptr;
    }
    return true;
}

bool TSingleInstance::IsFirst() const { return FLock != nullptr; }

void TSingleInstance::Release()
{
    if (FServer) {
        FServer->close();
        delete FServer;
        FServer = nullptr;
    }
    if (FLock) {
        FLock->unlock();
        FLock.reset();
    }
}

bool TSingleInstance::SendToFirst(const QByteArray& text, int timeoutMs)
{
    if (FFolder.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    qint32 answer = 0;
    if (!exchange(socket, kActivate, {}, timeoutMs, &answer))
        return false;
    if (!text.isEmpty()) {
        QByteArray payload = text;
        payload.append('\0'); // the receiver reads up to the zero byte
        if (!exchange(socket, kCopyData, payload, timeoutMs, &answer))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

bool TSingleInstance::PeerIsSameUser(QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return length == sizeof cred && cred.uid == ::getuid();
}

void TSingleInstance::AcceptConnections()
{
    while (FServer && FServer->hasPendingConnections()) {
        QLocalSocket* socket = FServer->nextPendingConnection();
        if (!socket)
            break;
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequests(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        ReadRequests(socket);
    }
}

void TSingleInstance::ReadRequests(QLocalSocket* socket)
{
    while (socket->bytesAvailable() >= 8) {
        char header[8];
        socket->peek(header, 8);
        const quint32 code = qFromLittleEndian<quint32>(header);
        const quint32 size = qFromLittleEndian<quint32>(header + 4);
        if ((code != kActivate && code != kCopyData) || size > quint32(kMaxTextBytes)) {
            socket->abort(); // not one of ours: drop the peer
            return;
        }
        if (socket->bytesAvailable() < 8 + qint64(size))
            return; // wait for the rest
        socket->read(8);
        const QByteArray payload = socket->read(size);

        qint32 answer = 0;
        try {
            if (code == kActivate) {
                if (OnActivate)
                    OnActivate();
            } else {
                const qsizetype zero = payload.indexOf('\0');
                const QByteArray text = zero >= 0 ? payload.left(zero) : payload;
                answer = OnPath ? OnPath(text) : 1;
            }
        } catch (...) {
            answer = code == kCopyData ? 1 : 0;
        }
        QByteArray reply(4, '\0');
        qToLittleEndian<qint32>(answer, reply.data());
        socket->write(reply);
        socket->flush();
    }
}
