/*
 * Runs the frame tests on one offscreen QApplication and supplies their files and their main
 * frame. The global environment is registered during static initialisation, so its SetUp has
 * created the application before a test body runs. A test prepares files with the free functions,
 * then calls MakeFrame, which configures, shows and initialises a frame; TearDown saves that
 * frame's state before destroying it.
 */
#include "frametestenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "settings/settingsfolder.h"
#include "swf/movie.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The thumbnail cache is switched off: these tests are about the list, not the cache.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Both variables must be set before the QApplication is constructed, because Qt chooses
        // its platform plugin there.
        qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for its whole life, so these are
        // static and outlive SetUp.
        static int argc = 1;
        static char name[] = "frame_tests";
        static char* argv[] = {name, nullptr};
        FApp = new QApplication(argc, argv);
        swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QFile location(SettingsFolder() + QStringLiteral("DBPath.db"));
        if (location.open(QIODevice::WriteOnly))
            location.write("*\n");
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    QTemporaryDir FConfig;
    QApplication* FApp = nullptr;
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// CopyCorpusMovie picks from this table by position: valid indices run from 0 to 3, and reordering
// the entries changes which movie a test gets.
const char* const kCorpusMovies[] = {
    "blend_modes/overlay_onto_stage/test.swf",
    "edittext/edittext_border_basic/test.swf",
    "edittext/edittext_background_basic/test.swf",
    "edittext/edittext_bounds_vs_position/test.swf",
};

} // namespace

void WriteFixtureFile(const QString& path, qint64 size, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(size, 'x'));
    file.close();
    // Stamped after the close, since flushing the buffered bytes would move the time to now. The
    // default, invalid date keeps the time of writing.
    if (modified.isValid())
        SetModified(path, modified);
}

void SetModified(const QString& path, const QDateTime& modified)
{
    // utimensat wants seconds and nanoseconds: 1234567 ms becomes 1234 s and 567000000 ns. The
    // first entry is the access time, the second the modification time.
    const qint64 ms = modified.toMSecsSinceEpoch();
    const struct timespec times[2] = {{time_t(ms / 1000), long(ms % 1000) * 1000000},
                                      {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

void CopyCorpusMovie(int which, const QString& path)
{
    const QString source = QStringLiteral(LK_CORPUS_DIR "/visual/") + QString::fromLatin1(kCorpusMovies[which]);
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(source, path)) << source.toStdString();
    // The corpus is read-only; the copies are the test's own.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void Pump(int ms) { QTest::qWait(ms); }

void FrameTest::SetUp() { ASSERT_TRUE(dir.isValid()); }

void FrameTest::TearDown()
{
    // The frame is null when a test never made one.
    if (frame)
        frame->SaveFrameState();
    frame.reset();
}

void FrameTest::MakeFrame(const std::function<void(TProgramSettings&)>& configure)
{
    frame = std::make_unique<TMainFrame>(nullptr);
    // The first full screen's notice would wait for a click: tests that want it ask for it.
    frame->Settings().FirstTimeInFullScreen = true;
    // Runs after the default above, so a test can override it, and before Initialise, which reads
    // the settings.
    if (configure)
        configure(frame->Settings());
    frame->resize(1000, 700);
    frame->show();
    frame->Initialise();
    frame->RestorePanelSizes();
    frame->SetMainWindowReady(true);
    Pump(1);
}

QStringList FrameTest::ListedNames() const
{
    QStringList names;
    for (const auto& item : frame->ListModel()->Items())
        names << item->ItemName;
    return names;
}
