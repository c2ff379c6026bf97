/*
 * Loads and saves the program settings as a component stream and converts their colours to and
 * from QColor. One table ties each stored property name to a member and a kind: ToStream walks it
 * in order, and FromStream looks each record up in it to fill a fresh object, which is taken over
 * only if all records fit. LoadFrom chooses the file or the defaults, then decodes the favorites
 * and external programs from the loaded texts. Saving writes those texts as they stand, so changed
 * lists must be encoded into them beforehand.
 */
#include "settings/programsettings.h"

#include "fileops/systeminfo.h"
#include "settings/componentstream.h"
#include "settings/settingsfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QSaveFile>
#include <QScreen>

#include <array>
#include <variant>

namespace cs = componentstream;

namespace {

// FromStream compares this name exactly, so changing it makes existing files load as defaults.
const QString kClassName = QStringLiteral("TProgramSettings");

// Colour members are plain ints too, but their records may hold either a number or a colour name.
enum class Kind { Int, Bool, Text, Colour };

struct PropertyInfo {
    const char* name;
    Kind kind;
    // The alternative held here must agree with kind: int for Int and Colour, bool for Bool,
    // QString for Text. A mismatch compiles, but std::get then throws when the property is read or
    // written.
    std::variant<int TProgramSettings::*, bool TProgramSettings::*, QString TProgramSettings::*> member;
};

// The member's name is also its stored name. Renaming a member makes the old name unknown to
// findProperty, and FromStream then discards files that contain it.
#define LK_INT(n)                                                                                                      \
    PropertyInfo { #n, Kind::Int, &TProgramSettings::n }
#define LK_BOOL(n)                                                                                                     \
    PropertyInfo { #n, Kind::Bool, &TProgramSettings::n }
#define LK_TEXT(n)                                                                                                     \
    PropertyInfo { #n, Kind::Text, &TProgramSettings::n }
#define LK_COLOUR(n)                                                                                                   \
    PropertyInfo { #n, Kind::Colour, &TProgramSettings::n }

static_assert(std::is_same_v<TColor, int>, "colours share the integer member table");

// Stored order of the file.
const std::array kProperties = {
    LK_INT(LanguageNo),
    LK_INT(ThumbnailSize),
    LK_INT(ThumbnailBorder),
    LK_BOOL(ArrowKeysForScroll),
    LK_BOOL(LeftRightForNextPrev),
    LK_BOOL(LeftForNext),
    LK_INT(MouseWheelFunction),
    LK_BOOL(ShowWindowTaskBar),
    LK_BOOL(Maximized),
    LK_INT(SkinNo),
    LK_BOOL(RepeatMode),
    LK_INT(LaunchMode),
    LK_TEXT(StartUpFolder),
    LK_INT(BrowserType),
    LK_INT(ShowFolders),
    LK_BOOL(ShowHiddenFiles),
    LK_INT(SingleFileDeletion),
    LK_BOOL(ResetImagePosition),
    LK_INT(LeftPanelW),
    LK_INT(ImageMainPanelH),
    LK_BOOL(ShowFileName),
    LK_BOOL(ShowFloatingHintBox),
    LK_BOOL(AlwaysBackToBrowser),
    LK_BOOL(FirstTimeInFullScreen),
    LK_TEXT(ImageViewerPath),
    LK_TEXT(FavoritesStringText),
    LK_TEXT(ExProgramsStringText),
    LK_TEXT(CopyMoveHistoryStringText),
    LK_BOOL(ShowSelectionHint),
    LK_TEXT(EXEInitialPath),
    LK_INT(RunCounts),
    LK_BOOL(ShowDonateDialog),
    LK_INT(lastX),
    LK_INT(lastY),
    LK_INT(lastWidth),
    LK_INT(lastHeight),
    LK_INT(lastScreenWidth),
    LK_INT(lastScreenHeight),
    LK_TEXT(LastFolderRoot),
    LK_TEXT(DestionFolderPath),
    LK_TEXT(ProductVersion),
    LK_BOOL(ConfirmOnESCExit),
    LK_BOOL(ShowExtensionInRename),
    LK_BOOL(AutoHideMouseCursorInFullScreen),
    LK_BOOL(NoHourglassCursorInFullScreen),
    LK_TEXT(NewImageSaveFormat),
    LK_COLOUR(BrowserBKColor),
    LK_COLOUR(BrowserTextColor),
    LK_COLOUR(BorderColor),
    LK_COLOUR(SelectedBorderColor),
    LK_COLOUR(SizeLabelColor),
    LK_COLOUR(FolderTreeBKColor),
    LK_COLOUR(FolderTreeTextColor),
    LK_BOOL(HotTrack),
    LK_INT(LastBrightness),
    LK_INT(LastContrast),
    LK_INT(LastGamma),
    LK_BOOL(BCGKeepSettings),
    LK_BOOL(UseCMS),
    LK_INT(BrowserContent),
    LK_BOOL(PreviewMinimized),
    LK_INT(LastSortOrder),
    LK_BOOL(PreviewOn2ndScreen),
    LK_BOOL(SpeakerEnabled),
    LK_BOOL(OriginalSize),
    LK_BOOL(EscToClose),
};
// Adding or removing a row means changing this count. Files that still hold the record of a
// removed row are rejected whole by FromStream.
static_assert(kProperties.size() == 66);

#undef LK_INT
#undef LK_BOOL
#undef LK_TEXT
#undef LK_COLOUR

struct NamedColour {
    const char* name;
    // Red is the lowest byte, so clRed is 0x0000FF and clBlue 0xFF0000. A top byte of 0x80 marks a
    // system colour, whose low byte is the index that ToQColor resolves.
    std::uint32_t value;
};

// No value occurs twice, so a colour saved by name loads as the same value. If two rows shared a
// value, colourName would return the first.
const NamedColour kNamedColours[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", 0x8000000A},
    {"clActiveCaption", 0x80000002},
    {"clAppWorkSpace", 0x8000000C},
    {"clBackground", 0x80000001},
    {"clBtnFace", 0x8000000F},
    {"clBtnHighlight", 0x80000014},
    {"clBtnShadow", 0x80000010},
    {"clBtnText", 0x80000012},
    {"clCaptionText", 0x80000009},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", 0x8000001B},
    {"clGradientInactiveCaption", 0x8000001C},
    {"clGrayText", 0x80000011},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clHotLight", 0x8000001A},
    {"clInactiveBorder", 0x8000000B},
    {"clInactiveCaption", 0x80000003},
    {"clInactiveCaptionText", 0x80000013},
    {"clInfoBk", 0x80000018},
    {"clInfoText", 0x80000017},
    {"clMenu", 0x80000004},
    {"clMenuBar", 0x8000001E},
    {"clMenuHighlight", 0x8000001D},
    {"clMenuText", 0x80000007},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", 0x80000000},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clWindowText", 0x80000008},
};

const char* colourName(TColor value)
{
    for (const NamedColour& c : kNamedColours) {
        // The cast turns values above 0x7FFFFFFF negative: clWindow, 0x80000005, matches a setting
        // of -2147483643.
        if (TColor(c.value) == value)
            return c.name;
    }
    return nullptr;
}

// Ignores case, and leaves value untouched when no name matches.
bool colourFromName(const QString& name, TColor& value)
{
    for (const NamedColour& c : kNamedColours) {
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            value = TColor(c.value);
            return true;
        }
    }
    return false;
}

// Names are matched without regard to case or table order, so records may come in any sequence,
// and a repeated one overwrites the earlier. The result points into the static table and stays
// valid.
const PropertyInfo* findProperty(const QString& name)
{
    for (const PropertyInfo& p : kProperties) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

// Applies one record; false when the value does not fit the property.
bool applyRecord(TProgramSettings& s, const PropertyInfo& p, const cs::Value& v)
{
    using K = cs::Value::Kind;
    switch (p.kind) {
    case Kind::Int:
        if (v.kind != K::Integer)
            return false;
        s.*std::get<int TProgramSettings::*>(p.member) = v.integer;
        return true;
    case Kind::Colour: {
        // A number is stored as it is, without a range check. A name must be in the colour table;
        // an unknown one makes FromStream discard the file.
        auto& field = s.*std::get<int TProgramSettings::*>(p.member);
        if (v.kind == K::Integer) {
            field = v.integer;
            return true;
        }
        return v.kind == K::Identifier && colourFromName(v.text, field);
    }
    case Kind::Bool:
        if (v.kind != K::Boolean)
            return false;
        s.*std::get<bool TProgramSettings::*>(p.member) = v.boolean;
        return true;
    case Kind::Text:
        // Identifier records also carry their content in v.text, but are not accepted for a text
        // property.
        if (v.kind != K::Text)
            return false;
        s.*std::get<QString TProgramSettings::*>(p.member) = v.text;
        return true;
    }
    return false;
}

int primaryScreenWidth()
{
    // There is no screen to ask without a GUI application. The check lets settings objects be
    // created under a plain QCoreApplication, or before an application exists, with -1 for an
    // unknown width.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return -1;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : -1;
}

QString withSlash(const QString& folder)
{
    // An empty folder becomes "/", the root, not the current directory.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QColor ToQColor(TColor color)
{
    const auto value = std::uint32_t(color);
    // The top byte decides the form: 0x80 is a system colour, 0 is plain RGB and any other value
    // gives an invalid QColor. For a system colour only the low byte is looked at.
    if ((value & 0xFF000000u) == 0x80000000u) {
        // System colours follow the desktop's palette.
        const QPalette pal =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
        switch (value & 0xFF) {
        case 0x01:
        case 0x05:
            return pal.color(QPalette::Base); // background, window
        case 0x02:
        case 0x0D:
        case 0x1B:
        case 0x1D:
            return pal.color(QPalette::Highlight); // captions, highlight
        case 0x08:
        case 0x07:
        case 0x12:
        case 0x17:
            return pal.color(QPalette::Text); // window, menu, button, info text
        case 0x09:
        case 0x0E:
            return pal.color(QPalette::HighlightedText);
        case 0x0F:
        case 0x04:
        case 0x1E:
        case 0x00:
        case 0x0C:
            return pal.color(QPalette::Button); // faces, menus, scroll bar
        case 0x10:
            return pal.color(QPalette::Dark);
        case 0x11:
            return pal.color(QPalette::Disabled, QPalette::Text);
        case 0x14:
        case 0x16:
            return pal.color(QPalette::Light);
        case 0x15:
            return pal.color(QPalette::Shadow);
        case 0x18:
            return pal.color(QPalette::ToolTipBase);
        case 0x1A:
            return pal.color(QPalette::Link);
        // Indices without a case of their own land here as well, such as 0x03, 0x13 and 0x1C of
        // the inactive captions, so a system colour always gets some palette colour.
        default:
            return pal.color(QPalette::Mid); // borders, frames
        }
    }
    if ((value & 0xFF000000u) != 0)
        return QColor(); // clNone, clDefault or not a colour
    // clSkyBlue, 0xF0CAA6, gives red 0xA6, green 0xCA and blue 0xF0.
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

// The result is always plain RGB: alpha is dropped, and a system colour sent through ToQColor and
// back becomes the fixed colour the palette had at that moment. An invalid colour comes out as 0,
// which is black.
TColor FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return TColor(std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8 | std::uint32_t(rgb.blue()) << 16);
}

// These two defaults depend on the machine and are worked out anew for each default object,
// including the temporary ones made while loading.
TProgramSettings::TProgramSettings() : Maximized(DefaultMaximized(primaryScreenWidth())), SkinNo(DefaultSkinNo()) {}

// A width of 800 gives true, 1024 gives false.
bool TProgramSettings::DefaultMaximized(int screenWidth)
{
    // An unknown screen (no display yet) counts as a large one.
    return screenWidth >= 0 && screenWidth < 1024;
}

int TProgramSettings::DefaultSkinNo()
{
    const int version = WindowsVersionCode();
    // Codes 0 to 5 give skin 5; a negative code or one above 5 gives skin 1.
    return version >= 0 && version <= 5 ? 5 : 1;
}

QString TProgramSettings::FileName() { return QStringLiteral("LKSettings.db"); }

QByteArray TProgramSettings::ToStream() const
{
    cs::Writer out;
    out.Begin(kClassName);
    for (const PropertyInfo& p : kProperties) {
        const QString name = QLatin1String(p.name);
        switch (p.kind) {
        case Kind::Int:
            out.WriteInteger(name, this->*std::get<int TProgramSettings::*>(p.member));
            break;
        case Kind::Colour: {
            const TColor value = this->*std::get<int TProgramSettings::*>(p.member);
            // A value found in the table is stored by name, so 0x0000FF goes out as clRed, while
            // 0x123456 has no name and goes out as an integer. applyRecord accepts both forms.
            if (const char* ident = colourName(value))
                out.WriteIdentifier(name, QLatin1String(ident));
            else
                out.WriteInteger(name, value);
            break;
        }
        case Kind::Bool:
            out.WriteBoolean(name, this->*std::get<bool TProgramSettings::*>(p.member));
            break;
        case Kind::Text:
            // An empty text gets no record, so after loading the member has whatever the
            // constructor gives it.
            out.WriteText(name, this->*std::get<QString TProgramSettings::*>(p.member));
            break;
        }
    }
    out.End();
    return out.Bytes();
}

bool TProgramSettings::FromStream(const QByteArray& bytes)
{
    // Starting from a fresh object means that properties missing from the stream get their
    // defaults, not the values this object held before the call.
    TProgramSettings loaded;
    const std::optional<cs::Component> component = cs::Read(bytes);
    bool ok = component && component->className == kClassName;
    if (ok) {
        for (const cs::Property& record : component->properties) {
            const PropertyInfo* info = findProperty(record.name);
            // An unknown property name counts as damage just like a value of the wrong kind, so a
            // file with even one property outside the table is not used.
            if (!info || !applyRecord(loaded, *info, record.value)) {
                ok = false;
                break;
            }
        }
    }
    // A damaged file is discarded whole: never half of its values.
    *this = ok ? loaded : TProgramSettings();
    return ok;
}

// The object is overwritten in any case; false means that it now holds the defaults, because the
// file could not be opened or its content was rejected.
bool TProgramSettings::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = TProgramSettings();
        return false;
    }
    // readAll does not report errors, but data cut short lacks its end markers and is rejected by
    // FromStream.
    return FromStream(file.readAll());
}

bool TProgramSettings::SaveToFile(const QString& path) const
{
    // Written beside the old file and renamed over it, so a failed save never leaves a truncated file.
    // Unbuffered, so that a short write (disk full, size limit) shows in write()'s result: the
    // buffered path can let a partial flush through to the rename.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = ToStream();
    qint64 done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done. Zero has to
        // count as failure, or the loop would never end.
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            file.cancelWriting();
            file.commit(); // discards the temporary file
            return false;
        }
        done += n;
    }
    // The old file is replaced only here, so the save has succeeded only if this call does.
    return file.commit();
}

void TProgramSettings::LoadFrom(const QString& settingsFolder, const QString& programFolder, TExProgramList& favorites,
                                TExProgramList& exPrograms)
{
    const QString inSettings = withSlash(settingsFolder) + FileName();
    const QString inProgram = withSlash(programFolder) + FileName();
    // The settings folder comes before the program folder. If its file exists but is damaged, the
    // result is the defaults; the program folder's file is not tried.
    if (QFileInfo(inSettings).isFile())
        LoadFromFile(inSettings);
    else if (QFileInfo(inProgram).isFile())
        LoadFromFile(inProgram);
    else
        *this = TProgramSettings();

    // This must follow the loading, since it reads the text members just filled. Both lists are
    // replaced even when the defaults were used.
    favorites = DecodeFavorites(FavoritesStringText);
    exPrograms = DecodeExPrograms(ExProgramsStringText);
    // The stream may hold any integer here, so -1 or 7 becomes 2, while 0, 1 and 2 stay.
    if (BrowserContent < 0 || BrowserContent > 2)
        BrowserContent = 2;
}

bool TProgramSettings::SaveTo(const QString& settingsFolder) const
{
    return SaveToFile(withSlash(settingsFolder) + FileName());
}

void TProgramSettings::Load(TExProgramList& favorites, TExProgramList& exPrograms)
{
    LoadFrom(SettingsFolder(), ProgramFolder(), favorites, exPrograms);
}

// Writes to the settings folder even if Load took the program folder's file; the next Load then
// finds the new file first.
bool TProgramSettings::Save() const { return SaveTo(SettingsFolder()); }
