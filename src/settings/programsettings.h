#pragma once

#include "settings/exprogram.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>

// A colour as stored in the settings: 0x00BBGGRR, or a system colour 0x80000000 + index,
// or one of the special values clNone (0x1FFFFFFF) and clDefault (0x20000000).
using TColor = std::int32_t;

// Converts a stored colour to a QColor; system colours are taken from the application palette,
// clNone and clDefault give an invalid QColor.
QColor ToQColor(TColor color);
// Converts a QColor to the stored form (0x00BBGGRR).
TColor FromQColor(const QColor& color);

// All user preferences and remembered state. Every part of the program reads and writes the
// members directly; nothing reaches the disk until Save(). Members are in stored (file) order.
class TProgramSettings {
public:
    TProgramSettings(); // every member at its default

    int LanguageNo = 0;
    int ThumbnailSize = 2;   // 0 60x45, 1 80x60, 2 120x90, 3 160x120, 4 200x150
    int ThumbnailBorder = 2; // 0 none, 1 rectangle, 2 round
    bool ArrowKeysForScroll = true;
    bool LeftRightForNextPrev = false;
    bool LeftForNext = false;
    int MouseWheelFunction = 0;
    bool ShowWindowTaskBar = false;
    bool Maximized = false; // computed default: DefaultMaximized()
    int SkinNo = 1;         // computed default: DefaultSkinNo()
    bool RepeatMode = true;
    int LaunchMode = 1;                          // 0 browser view, 1 full screen, 2 windowed view
    QString StartUpFolder = QStringLiteral("1"); // "0" fixed start folder, "1" last used, else a path
    int BrowserType = 2;                         // 0 small icons, 1 report, 2 thumbnails
    int ShowFolders = 0;                         // 0 folder thumbnail, 1 plain icon, 2 not listed
    bool ShowHiddenFiles = true;
    int SingleFileDeletion = 0; // 0..3, see the deletion modes
    bool ResetImagePosition = true;
    int LeftPanelW = 265;
    int ImageMainPanelH = 220;
    bool ShowFileName = true;
    bool ShowFloatingHintBox = true;
    bool AlwaysBackToBrowser = false;
    bool FirstTimeInFullScreen = false;
    QString ImageViewerPath;
    QString FavoritesStringText;
    QString ExProgramsStringText;
    QString CopyMoveHistoryStringText;
    bool ShowSelectionHint = true;
    QString EXEInitialPath;
    int RunCounts = 100;
    bool ShowDonateDialog = false;
    int lastX = 0;
    int lastY = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    int lastScreenWidth = 0;
    int lastScreenHeight = 0;
    QString LastFolderRoot; // empty: the tree is rooted at the desktop
    QString DestionFolderPath;
    QString ProductVersion;
    bool ConfirmOnESCExit = true;
    bool ShowExtensionInRename = false;
    bool AutoHideMouseCursorInFullScreen = true;
    bool NoHourglassCursorInFullScreen = false;
    QString NewImageSaveFormat = QStringLiteral(".png");
    TColor BrowserBKColor = 0xEBEBEB;
    TColor BrowserTextColor = 0x000000;
    TColor BorderColor = 0xA0A0A0;
    TColor SelectedBorderColor = 0xC56A31;
    TColor SizeLabelColor = 0x505050;
    TColor FolderTreeBKColor = 0xEBEBEB;
    TColor FolderTreeTextColor = 0x000000;
    bool HotTrack = true;
    int LastBrightness = 0;
    int LastContrast = 0;
    int LastGamma = 1000;
    bool BCGKeepSettings = true;
    bool UseCMS = false;
    int BrowserContent = 0; // 0 and 2 movie files, 1 none
    bool PreviewMinimized = false;
    int LastSortOrder = 0;
    bool PreviewOn2ndScreen = false;
    bool SpeakerEnabled = true;
    bool OriginalSize = false;
    bool EscToClose = true;

    // Computed defaults.
    static bool DefaultMaximized(int primaryScreenWidth); // < 1024 pixels wide: start maximised
    static int DefaultSkinNo();

    // File name of the settings file inside the settings folder.
    static QString FileName(); // "LKSettings.db"

    // The settings in the stored byte format, and back. FromStream replaces every member: with the
    // file's values on success, with the defaults when the bytes are not a valid settings stream.
    QByteArray ToStream() const;
    bool FromStream(const QByteArray& bytes);

    // Reads one settings file (defaults and false when it is missing, unreadable or invalid).
    bool LoadFromFile(const QString& path);
    // Writes one settings file atomically: on any failure the previous file stays as it was.
    bool SaveToFile(const QString& path) const;

    // Start-up load: "LKSettings.db" from the settings folder, else from the program folder, else
    // defaults; then decodes the favorites and external programs (dropping entries whose folder or
    // program no longer exists) and brings BrowserContent into 0..2.
    void Load(TExProgramList& favorites, TExProgramList& exPrograms);
    // Writes "LKSettings.db" into the settings folder. False when it could not be written.
    bool Save() const;

    // The same with the folders given (both with a trailing "/").
    void LoadFrom(const QString& settingsFolder, const QString& programFolder, TExProgramList& favorites,
                  TExProgramList& exPrograms);
    bool SaveTo(const QString& settingsFolder) const;

    bool operator==(const TProgramSettings& other) const = default;
};
