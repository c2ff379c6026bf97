#pragma once
// The nine window skins: a palette and a style sheet each, read from "Skins/<n>.skn". Skin 5
// ("Windows Classic") is also built into the program and stands in for any file that cannot be read.
//
// File format (UTF-8 text):
//   [Skin]        Name=<caption>
//   [Palette]     <role>=<#rrggbb> per line, roles named as in QPalette::ColorRole
//   [StyleSheet]  everything after this line, verbatim, is the Qt style sheet
// Lines starting with ';' before [StyleSheet] are comments.

#include <QByteArray>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

struct TSkin {
    QString name;
    QPalette palette;
    QString styleSheet;
};

// Captions of skins 1..9, in menu order.
QStringList SkinCaptions();

// Parses a skin file's text. Empty when it is not a complete skin (a damaged file must not leave
// the program half-painted).
std::optional<TSkin> ParseSkin(const QByteArray& text);
std::optional<TSkin> LoadSkinFile(const QString& path);

// Skin 5, built into the program, and its file text.
TSkin BuiltInSkin();
QByteArray BuiltInSkinText();

// Where skin `number` lies: "<program folder>Skins/<n>.skn", else the installed share folder.
// Empty when neither exists.
QString FindSkinFile(int number, const QString& programFolder);

// The number of a skin as text ("1".."9"), 1 when it is not a number (the stored value's rule).
int SkinNumberFromText(const QString& text);
