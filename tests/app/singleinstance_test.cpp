#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kHelper = QStringLiteral(LK_INSTANCE_HELPER);

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "shell_instance_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *static_cast<QCoreApplication*>(instance);
}

// Runs the helper while this process keeps serving its own events (the helper waits for our
// answers, so a blocking wait would deadlock). Returns its exit code, -1 on timeout or crash.
int runHelper(const QStringList& args)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    process.start(kHelper, args);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
    }
    QTemporaryDir dir;
    QString folder;
};

TEST_F(SingleInstanceTest, SecondProcessHandsItsPathToTheFirst)
{
    TSingleInstance first(folder);
    ASSERT_TRUE(first.TryBecomeFirst());
    QStringList events;
    first.OnActivate = [&] { events << "activate"; };
    first.OnPath = [&](const QByteArray& text) {
        events << "path:" + QString::fromUtf8(text);
        return 1;
    };

    QTemporaryDir movies;
    const QString name = QStringLiteral("Фильм 映画 ü.swf");
    QFile file(movies.path() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // A bare non-ASCII name from the movie's folder arrives as the full path, after the activation.
    EXPECT_EQ(runHelper({"send", folder, movies.path(), name}), 0);
    EXPECT_EQ(events, QStringList({"activate", "path:" + movies.path() + "/" + name}));

    // With an option, the option as typed, the marker and the full path.
    events.clear();
    EXPECT_EQ(runHelper({"send", folder, movies.path(), "-lk=1,2,3,4", name}), 0);
    EXPECT_EQ(events, QStringList({"activate", "path:-lk=1,2,3,4{%LKParamStr%}" + movies.path() + "/" + name}));

    // No argument, or a name that exists nowhere: activation only.
    events.clear();
    EXPECT_EQ(runHelper({"send", folder, movies.path()}), 0);
    EXPECT_EQ(runHelper({"send", folder, movies.path(), "nowhere.swf"}), 0);
    EXPECT_EQ(events, QStringList({"activate", "activate"}));
}

TEST_F(SingleInstanceTest, SecondProcessWithNobodyListeningGivesUp)
{
    // The lock is held by a live process whose server is gone: the request is lost, not hung.
    TSingleInstance first(folder);
    ASSERT_TRUE(first.TryBecomeFirst());
    QFile::remove(first.ServerPath());
    EXPECT_EQ(runHelper({"send", folder, folder}), 3);
}

TEST_F(SingleInstanceTest, LiveLockHolderKeepsOthersOutAndCrashedOneDoesNot)
{
    QProcess holder;
    holder.start(kHelper, {"hold", folder});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAll().trimmed(), "first");

    {
        TSingleInstance other(folder);
        EXPECT_FALSE(other.TryBecomeFirst());
    }

    // Crash the holder: its lock file and socket stay behind.
    holder.kill();
    holder.waitForFinished();
    ASSERT_TRUE(QFile::exists(folder + "/Lumenkite_Flash"));

    TSingleInstance next(folder);
    ASSERT_TRUE(next.TryBecomeFirst());
    int activations = 0;
    next.OnActivate = [&] { ++activations; };
    EXPECT_EQ(runHelper({"send", folder, folder}), 0); // and it listens again
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, ReleasedLockLetsTheNextInstanceIn)
{
    TSingleInstance first(folder);
    ASSERT_TRUE(first.TryBecomeFirst());
    TSingleInstance second(folder);
    EXPECT_FALSE(second.TryBecomeFirst());
    first.Release();
    EXPECT_TRUE(second.TryBecomeFirst());
}

TEST_F(SingleInstanceTest, MalformedRequestDropsThePeerAndServerStaysUp)
{
    TSingleInstance first(folder);
    ASSERT_TRUE(first.TryBecomeFirst());
    int activations = 0;
    first.OnActivate = [&] { ++activations; };
    first.OnPath = [](const QByteArray&) { return 1; };

    QLocalSocket bad;
    bad.connectToServer(first.ServerPath());
    ASSERT_TRUE(bad.waitForConnected(2000));
    // Unknown code, then a length far beyond the limit.
    bad.write(QByteArray("\x99\x00\x00\x00\xff\xff\xff\x7f", 8));
    bad.flush();
    QEventLoop loop;
    QObject::connect(&bad, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(bad.state(), QLocalSocket::UnconnectedState);

    EXPECT_EQ(runHelper({"send", folder, folder}), 0);
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstanceFolder, RuntimeFolderIsPrivate)
{
    const QString runtime = TSingleInstance::UserRuntimeFolder();
    ASSERT_FALSE(runtime.isEmpty());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(runtime).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(SingleInstanceFolder, OpenRuntimeDirIsNotTrusted)
{
    QTemporaryDir open;
    ASSERT_TRUE(open.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString runtime = TSingleInstance::UserRuntimeFolder();
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_NE(runtime, open.path());
    EXPECT_FALSE(runtime.isEmpty());
}

} // namespace
