/*
 * Checks how the program settings are turned into a binary stream, read back, and kept in files.
 * The first part builds the expected bytes with small helpers that share no code with the writer,
 * then compares whole streams and single records, and feeds the reader damaged ones. The second
 * part works in a temporary program folder and settings folder and covers which folder is used,
 * which file wins on loading, and what is left after a failed write. In both parts a failed read
 * must leave a settings object equal to a fresh one.
 */
#include "settings/programsettings.h"
#include "settings/settingsfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// --- Expected bytes, built here from the documented layout, independent of the writer ---------

QByteArray u8s(std::initializer_list<int> list)
{
    // Takes ints so that bytes above 127 can be listed without casts; char(b) keeps the low eight
    // bits.
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// One length byte, then the characters: "clRed" becomes 05 and five letters. This holds for names
// of up to 255 bytes.
QByteArray nameBytes(const char* name) { return char(qstrlen(name)) + QByteArray(name); }

QByteArray intRecord(const char* name, qint32 v)
{
    // The type byte tells the width, and the narrowest signed width that holds the value is used,
    // low byte first. So 2 gives 02 02, 265 gives 03 09 01, and 0xEBEBEB gives 04 EB EB EB 00.
    QByteArray r = nameBytes(name);
    // The limit is the signed range: 128 in one byte would read back as -128, so it takes two.
    if (v >= -128 && v <= 127)
        return r + u8s({0x02, v & 0xFF});
    if (v >= -32768 && v <= 32767)
        return r + u8s({0x03, v & 0xFF, (v >> 8) & 0xFF});
    // The top byte is shifted as unsigned, so a negative value also gives 0 to 255: -40000 becomes
    // C0 63 FF FF. The cast back to int is needed because a braced list allows no narrowing.
    return r + u8s({0x04, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, int(quint32(v) >> 24)});
}

// The type byte is itself the value, 09 for true and 08 for false, and no data follows.
QByteArray boolRecord(const char* name, bool v) { return nameBytes(name) + u8s({v ? 0x09 : 0x08}); }

QByteArray shortTextRecord(const char* name, const char* ascii)
{
    // Type 06 has a one-byte length, so this helper is for texts of up to 255 bytes.
    return nameBytes(name) + u8s({0x06}) + nameBytes(ascii);
}

// Laid out like a short text; only the type byte 07 differs. The reader keeps the two apart and
// refuses one where it expects the other.
QByteArray identRecord(const char* name, const char* ident) { return nameBytes(name) + u8s({0x07}) + nameBytes(ident); }

// The settings of a fresh object without a screen (tests run without an application object).
QByteArray expectedDefaultFile()
{
    // Signature, class name, then a zero length for an empty object name.
    QByteArray b = QByteArray("TPF0") + nameBytes("TProgramSettings") + u8s({0});
    // The whole file is compared byte by byte, so the order here must be the writer's order. A new
    // setting needs its line at the place where it is written.
    b += intRecord("LanguageNo", 0);
    b += intRecord("ThumbnailSize", 2);
    b += intRecord("ThumbnailBorder", 2);
    b += boolRecord("ArrowKeysForScroll", true);
    b += boolRecord("LeftRightForNextPrev", false);
    b += boolRecord("LeftForNext", false);
    b += intRecord("MouseWheelFunction", 0);
    b += boolRecord("ShowWindowTaskBar", false);
    b += boolRecord("Maximized", false);
    b += intRecord("SkinNo", 1);
    b += boolRecord("RepeatMode", true);
    b += intRecord("LaunchMode", 1);
    b += shortTextRecord("StartUpFolder", "1");
    b += intRecord("BrowserType", 2);
    b += intRecord("ShowFolders", 0);
    b += boolRecord("ShowHiddenFiles", true);
    b += intRecord("SingleFileDeletion", 0);
    b += boolRecord("ResetImagePosition", true);
    b += intRecord("LeftPanelW", 265);
    // 220 is above 127, so it is stored in two bytes as DC 00.
    b += intRecord("ImageMainPanelH", 220);
    b += boolRecord("ShowFileName", true);
    b += boolRecord("ShowFloatingHintBox", true);
    b += boolRecord("AlwaysBackToBrowser", false);
    b += boolRecord("FirstTimeInFullScreen", false);
    // ImageViewerPath, FavoritesStringText, ExProgramsStringText, CopyMoveHistoryStringText: empty
    b += boolRecord("ShowSelectionHint", true);
    // EXEInitialPath: empty
    b += intRecord("RunCounts", 100);
    b += boolRecord("ShowDonateDialog", false);
    b += intRecord("lastX", 0);
    b += intRecord("lastY", 0);
    b += intRecord("lastWidth", 0);
    b += intRecord("lastHeight", 0);
    b += intRecord("lastScreenWidth", 0);
    b += intRecord("lastScreenHeight", 0);
    // LastFolderRoot, DestionFolderPath, ProductVersion: empty
    b += boolRecord("ConfirmOnESCExit", true);
    b += boolRecord("ShowExtensionInRename", false);
    b += boolRecord("AutoHideMouseCursorInFullScreen", true);
    b += boolRecord("NoHourglassCursorInFullScreen", false);
    b += shortTextRecord("NewImageSaveFormat", ".png");
    b += intRecord("BrowserBKColor", 0xEBEBEB);
    // A colour that has a name is stored as an identifier, while the grey above has none and stays
    // an integer.
    b += identRecord("BrowserTextColor", "clBlack");
    b += intRecord("BorderColor", 0xA0A0A0);
    b += intRecord("SelectedBorderColor", 0xC56A31);
    b += intRecord("SizeLabelColor", 0x505050);
    b += intRecord("FolderTreeBKColor", 0xEBEBEB);
    b += identRecord("FolderTreeTextColor", "clBlack");
    b += boolRecord("HotTrack", true);
    b += intRecord("LastBrightness", 0);
    b += intRecord("LastContrast", 0);
    b += intRecord("LastGamma", 1000);
    b += boolRecord("BCGKeepSettings", true);
    b += boolRecord("UseCMS", false);
    b += intRecord("BrowserContent", 0);
    b += boolRecord("PreviewMinimized", false);
    b += intRecord("LastSortOrder", 0);
    b += boolRecord("PreviewOn2ndScreen", false);
    b += boolRecord("SpeakerEnabled", true);
    b += boolRecord("OriginalSize", false);
    b += boolRecord("EscToClose", true);
    // The first zero stands where the next name length would be and ends the records. The second
    // ends the empty list of child objects.
    b += u8s({0, 0});
    return b;
}

QByteArray header() { return QByteArray("TPF0") + nameBytes("TProgramSettings") + u8s({0}); }

// Adds a correct header and ending, so a test case can be wrong in its records alone.
QByteArray withRecords(const QByteArray& records) { return header() + records + u8s({0, 0}); }

// --- Stream format ------------------------------------------------------------------------------

TEST(ProgramSettingsFormat, DefaultFileIsExactlyTheDocumentedBytes)
{
    const TProgramSettings defaults;
    // Compared as spaced hex so that a failure prints readable bytes.
    EXPECT_EQ(defaults.ToStream().toHex(' '), expectedDefaultFile().toHex(' '));
}

TEST(ProgramSettingsFormat, GoldenRecords)
{
    // These records are spelled out byte by byte, without intRecord and its relatives, so a
    // mistake in those helpers cannot hide here. For LastGamma, 1000 is 0x03E8 and appears as E8
    // 03.
    const QByteArray stream = TProgramSettings().ToStream();
    const struct {
        const char* what;
        QByteArray record;
    } cases[] = {
        {"LastGamma 1000", u8s({9}) + "LastGamma" + u8s({0x03, 0xE8, 0x03})},
        {"ThumbnailSize 2", u8s({0x0D}) + "ThumbnailSize" + u8s({0x02, 0x02})},
        {"HotTrack true", u8s({0x08}) + "HotTrack" + u8s({0x09})},
        {"BrowserBKColor", u8s({14}) + "BrowserBKColor" + u8s({0x04, 0xEB, 0xEB, 0xEB, 0x00})},
        {"BrowserTextColor", u8s({16}) + "BrowserTextColor" + u8s({0x07, 7}) + "clBlack"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(stream.contains(c.record)) << c.what;
    EXPECT_FALSE(stream.contains("LastFolderRoot")); // empty text leaves no record
}

TEST(ProgramSettingsFormat, ColoursAreWrittenByNameWhenNamed)
{
    TProgramSettings s;
    s.BorderColor = TColor(0x8000000F);       // clBtnFace
    s.SizeLabelColor = 0x0000FF;              // clRed
    s.BrowserBKColor = 0x123456;              // no name
    s.FolderTreeBKColor = TColor(0x80000005); // clWindow
    const QByteArray stream = s.ToStream();
    EXPECT_TRUE(stream.contains(identRecord("BorderColor", "clBtnFace")));
    EXPECT_TRUE(stream.contains(identRecord("SizeLabelColor", "clRed")));
    EXPECT_TRUE(stream.contains(intRecord("BrowserBKColor", 0x123456)));
    EXPECT_TRUE(stream.contains(identRecord("FolderTreeBKColor", "clWindow")));
}

TEST(ProgramSettingsFormat, RoundTripKeepsEveryKindOfValue)
{
    // The values are chosen to reach the different encodings: non-ASCII texts, a text too long for
    // a one-byte length, and integers of one, two and four bytes up to both 32-bit limits. For
    // example -1 fits one byte, while -129 just misses that and becomes 7F FF.
    TProgramSettings s;
    s.StartUpFolder = QStringLiteral("/home/jörg/Filme/");
    s.LastFolderRoot = QStringLiteral("/映画/動画/");
    s.ImageViewerPath = QStringLiteral("/media/😀 clips/");
    s.CopyMoveHistoryStringText = QString(300, QLatin1Char('x'));
    s.EXEInitialPath = QStringLiteral("/usr/bin");
    s.ProductVersion = QStringLiteral("2.2");
    s.lastX = -1;
    s.lastY = -129;
    s.lastWidth = -40000;
    s.lastHeight = INT32_MIN;
    s.RunCounts = INT32_MAX;
    s.Maximized = true;
    s.HotTrack = false;
    s.BrowserBKColor = 0x123456;
    s.BorderColor = TColor(0x8000000F);
    s.SelectedBorderColor = TColor(0x1FFFFFFF); // clNone
    s.NewImageSaveFormat = QString();

    const QByteArray stream = s.ToStream();
    // The expected type follows the shorter encoding. This text takes 18 bytes in UTF-8 against 34
    // in UTF-16, hence 14; the next one takes 15 against 14, hence 12.
    EXPECT_TRUE(stream.contains(nameBytes("StartUpFolder") + u8s({0x14})));
    EXPECT_TRUE(stream.contains(nameBytes("LastFolderRoot") + u8s({0x12})));
    // 300 characters exceed a one-byte length, so type 0C follows with a four-byte one: 300 is
    // 0x012C, stored as 2C 01 00 00.
    EXPECT_TRUE(stream.contains(nameBytes("CopyMoveHistoryStringText") + u8s({0x0C, 0x2C, 0x01, 0, 0})));

    TProgramSettings back;
    back.NewImageSaveFormat = QStringLiteral("dirty"); // must be replaced, not merged
    ASSERT_TRUE(back.FromStream(stream));
    // An empty text leaves no record, so the default comes back in its place.
    s.NewImageSaveFormat = QStringLiteral(".png");
    EXPECT_TRUE(back == s);
    EXPECT_EQ(back.LastFolderRoot, QStringLiteral("/映画/動画/"));
}

TEST(ProgramSettingsFormat, ReadsRecordsInAnyOrderAndAnyLetterCase)
{
    // Property names and colour names are matched without regard to case. The four-letter path
    // uses the long text type, which the reader must accept even where the short one would do.
    const QByteArray stream =
        withRecords(intRecord("lastgamma", 7) + boolRecord("HOTTRACK", false) + identRecord("browserbkcolor", "CLWHITE")
                    + intRecord("ThumbnailSize", 4) + nameBytes("StartUpFolder") + u8s({0x0C, 4, 0, 0, 0}) + "/tmp");
    TProgramSettings s;
    ASSERT_TRUE(s.FromStream(stream));
    EXPECT_EQ(s.LastGamma, 7);
    EXPECT_FALSE(s.HotTrack);
    EXPECT_EQ(s.BrowserBKColor, 0xFFFFFF);
    EXPECT_EQ(s.ThumbnailSize, 4);
    EXPECT_EQ(s.StartUpFolder, QStringLiteral("/tmp"));
    EXPECT_EQ(s.LeftPanelW, 265); // missing records keep the default
}

TEST(ProgramSettingsFormat, AnyFaultDiscardsTheWholeFile)
{
    // This valid record stands before the fault in the cases that use it, so a reader that stores
    // values as it goes would already hold 7 when it fails.
    const QByteArray good = intRecord("LastGamma", 7);
    const struct {
        const char* what;
        QByteArray stream;
    } cases[] = {
        {"unknown property", withRecords(good + intRecord("NoSuchSetting", 1))},
        {"foreign signature", QByteArray("TPF1") + withRecords(good).mid(4)},
        {"foreign class", QByteArray("TPF0") + nameBytes("TOtherSettings") + u8s({0}) + good + u8s({0, 0})},
        {"integer for a flag", withRecords(good + intRecord("HotTrack", 1))},
        {"flag for an integer", withRecords(good + boolRecord("LastContrast", true))},
        {"text for an integer", withRecords(good + shortTextRecord("LastContrast", "5"))},
        {"identifier for an integer", withRecords(good + identRecord("LastContrast", "clBlack"))},
        {"integer for a text", withRecords(good + intRecord("StartUpFolder", 0))},
        {"identifier for a text", withRecords(good + identRecord("StartUpFolder", "clBlack"))},
        {"unnamed colour identifier", withRecords(good + identRecord("BorderColor", "clNotAColour"))},
        {"text for a colour", withRecords(good + shortTextRecord("BorderColor", "clBlack"))},
        {"truncated", withRecords(good).chopped(1)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        TProgramSettings s;
        // Three values tell the outcomes apart: 55 means untouched, 7 means partly read, and 1000
        // is the required default.
        s.LastGamma = 55;
        EXPECT_FALSE(s.FromStream(c.stream)) << c.what;
        EXPECT_TRUE(s == TProgramSettings()) << c.what << ": not reset to the defaults";
    }
}

TEST(ProgramSettingsFormat, EveryTruncationOfARealFileIsRejected)
{
    TProgramSettings s;
    s.LastFolderRoot = QStringLiteral("/映画/");
    s.StartUpFolder = QStringLiteral("/home/jörg/");
    const QByteArray stream = s.ToStream();
    // Runs from the empty stream up to one byte short of the whole, so even a missing final zero
    // must be refused. The non-ASCII folders add cuts that fall inside a character.
    for (qsizetype n = 0; n < stream.size(); ++n) {
        TProgramSettings t;
        ASSERT_FALSE(t.FromStream(stream.left(n))) << n;
    }
}

TEST(ProgramSettingsDefaults, ComputedDefaults)
{
    EXPECT_TRUE(TProgramSettings::DefaultMaximized(800));
    // The limit is a width of 1024: one less starts maximized, 1024 itself does not.
    EXPECT_TRUE(TProgramSettings::DefaultMaximized(1023));
    EXPECT_FALSE(TProgramSettings::DefaultMaximized(1024));
    EXPECT_FALSE(TProgramSettings::DefaultMaximized(1920));
    EXPECT_EQ(TProgramSettings::DefaultSkinNo(), 1);
}

TEST(ProgramSettingsColours, StoredColoursToQColor)
{
    // Red is in the lowest byte: 0xC56A31 splits into C5, 6A and 31, which is blue 197, green 106
    // and red 49.
    EXPECT_EQ(ToQColor(0xC56A31), QColor(49, 106, 197));
    EXPECT_EQ(ToQColor(0x505050), QColor(80, 80, 80));
    EXPECT_FALSE(ToQColor(0x1FFFFFFF).isValid());
    EXPECT_EQ(FromQColor(QColor(49, 106, 197)), 0xC56A31);
}

// --- Files and folders --------------------------------------------------------------------------

class ProgramSettingsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Folder strings end in a slash because file names are appended to them directly.
        programDir = tmp.filePath(QStringLiteral("program")) + QLatin1Char('/');
        settingsDir = tmp.filePath(QStringLiteral("settings")) + QLatin1Char('/');
        QDir().mkpath(programDir);
        QDir().mkpath(settingsDir);
        oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        // The program folder and the environment belong to the process, not to the fixture, so
        // they are set back before the next test.
        SetProgramFolderForTesting(QString());
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // ASSERT works here because the function returns void. A failure leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a comparison with real content fails and
        // the test goes on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    QString programDir;
    QString settingsDir;
    QByteArray oldConfigHome;
};

TEST_F(ProgramSettingsFiles, PortableModeKeepsSettingsBesideTheProgram)
{
    SetProgramFolderForTesting(programDir);
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    // The file is empty: its presence beside the program is enough to switch portable mode on.
    writeFile(programDir + QStringLiteral("Portable.db"), QByteArray());

    EXPECT_EQ(ProgramFolder(), programDir);
    EXPECT_TRUE(IsPortableMode());
    EXPECT_EQ(SettingsFolder(), programDir);

    TProgramSettings s;
    s.LastGamma = 321;
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("LKSettings.db")));
    // The config folder did not exist before, so its absence shows that saving created nothing
    // there.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("config"))));
}

TEST_F(ProgramSettingsFiles, WithoutTheMarkerSettingsGoToTheUsersConfigFolder)
{
    SetProgramFolderForTesting(programDir);
    // Two levels are missing, so the settings folder can be made only by creating its parents too.
    const QString configHome = tmp.filePath(QStringLiteral("config/deeper"));
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());

    EXPECT_FALSE(IsPortableMode());
    const QString expected = configHome + QStringLiteral("/Lumenkite/VOZO/");
    EXPECT_EQ(SettingsFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir()); // created with its parents

    TProgramSettings s;
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(QFile::exists(expected + QStringLiteral("LKSettings.db")));
}

TEST_F(ProgramSettingsFiles, LoadPrefersTheSettingsFolderThenTheProgramFolder)
{
    TProgramSettings inProgram;
    inProgram.LastGamma = 1;
    // At first only the program folder holds a file; the value 1 shows later which of the two was
    // read.
    ASSERT_TRUE(inProgram.SaveTo(programDir));

    TProgramSettings loaded;
    TExProgramList favorites, programs;
    loaded.LoadFrom(settingsDir, programDir, favorites, programs);
    EXPECT_EQ(loaded.LastGamma, 1); // left beside the program by an earlier run

    TProgramSettings inSettings;
    inSettings.LastGamma = 2;
    ASSERT_TRUE(inSettings.SaveTo(settingsDir));
    loaded.LoadFrom(settingsDir, programDir, favorites, programs);
    EXPECT_EQ(loaded.LastGamma, 2);

    writeFile(settingsDir + QStringLiteral("LKSettings.db"), "garbage");
    loaded.LoadFrom(settingsDir, programDir, favorites, programs);
    EXPECT_TRUE(loaded == TProgramSettings()); // damaged file: defaults, not the other file
}

TEST_F(ProgramSettingsFiles, LoadDecodesListsAndRepairsBrowserContent)
{
    const QString folder = tmp.filePath(QStringLiteral("movies 映画"));
    QDir().mkpath(folder);
    const QString program = tmp.filePath(QStringLiteral("player"));
    writeFile(program, "#!");

    TProgramSettings s;
    // 9 is out of range and must load as 2, which is not the default 0.
    s.BrowserContent = 9;
    s.FavoritesStringText = QStringLiteral("Movies:Program_LocationIs:") + folder + QStringLiteral("\r\n")
                            + QStringLiteral("Gone:Program_LocationIs:/no/such/folder\r\n");
    s.ExProgramsStringText = QStringLiteral("Player:Program_LocationIs:") + program
                             + QStringLiteral(":Program_ParametersIs:--fs (filename)\r\n");
    ASSERT_TRUE(s.SaveTo(settingsDir));

    TProgramSettings loaded;
    TExProgramList favorites, programs;
    // The list texts are decoded during loading, and the entry whose folder does not exist is left
    // out of the list.
    loaded.LoadFrom(settingsDir, programDir, favorites, programs);
    EXPECT_EQ(loaded.BrowserContent, 2);
    ASSERT_EQ(favorites.size(), 1);
    EXPECT_EQ(favorites[0].Name, QStringLiteral("Movies"));
    EXPECT_EQ(favorites[0].Location, folder);
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs[0].Parameters, QStringLiteral("--fs (filename)"));
    // Lines of vanished entries stay in the text.
    EXPECT_TRUE(loaded.FavoritesStringText.contains(QStringLiteral("/no/such/folder")));
}

TEST_F(ProgramSettingsFiles, FailedWriteKeepsThePreviousFileWhole)
{
    const QString file = settingsDir + QStringLiteral("LKSettings.db");
    TProgramSettings old;
    // 4000 characters put the file well past the 1 KiB limit set below. Old and new text have the
    // same length but different letters, so a mixed file would show.
    old.CopyMoveHistoryStringText = QString(4000, QLatin1Char('o'));
    ASSERT_TRUE(old.SaveTo(settingsDir));
    const QByteArray before = readFile(file);

    TProgramSettings changed;
    changed.CopyMoveHistoryStringText = QString(4000, QLatin1Char('n'));

    // Let the kernel refuse file growth past 1 KiB, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error that SaveTo can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved1 = changed.SaveTo(settingsDir);
    // Limit and handler are restored before any check, so that test output written to a file is
    // not cut off as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved1);
    EXPECT_EQ(readFile(file), before);
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(settingsDir).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("LKSettings.db")}); // no leftovers
    TProgramSettings back;
    EXPECT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.CopyMoveHistoryStringText, old.CopyMoveHistoryStringText);
}

TEST_F(ProgramSettingsFiles, SaveIntoAFolderThatCannotExistFails)
{
    const QString notAFolder = tmp.filePath(QStringLiteral("plainfile"));
    writeFile(notAFolder, "x");
    // The target lies below a plain file, so the folder can neither exist nor be created.
    EXPECT_FALSE(TProgramSettings().SaveTo(notAFolder + QLatin1Char('/')));
    EXPECT_EQ(readFile(notAFolder), QByteArray("x"));
}

TEST_F(ProgramSettingsFiles, MissingOrUnreadableFileGivesDefaults)
{
    TProgramSettings s;
    s.LastGamma = 5;
    EXPECT_FALSE(s.LoadFromFile(settingsDir + QStringLiteral("nothing.db")));
    EXPECT_TRUE(s == TProgramSettings());
    // Set again because the first failed load has already put the default back.
    s.LastGamma = 5;
    EXPECT_FALSE(s.LoadFromFile(settingsDir)); // a folder, not a file
    EXPECT_TRUE(s == TProgramSettings());
}

} // namespace
