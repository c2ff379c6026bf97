#pragma once
// Reading the command line: the "-LK=" placement option and what a second instance hands over.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Placement rectangle given by the "-LK=" option: all zero unless the option was valid.
struct TCommandLineRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isSet() const { return left != 0 || top != 0 || right != 0 || bottom != 0; }
    friend bool operator==(const TCommandLineRect&, const TCommandLineRect&) = default;
};

// Marker between the option and the path in a hand-over text.
inline constexpr char kParamMarker[] = "{%LKParamStr%}";

// True when the first argument is exactly "-Unstall" (case matters).
bool IsUninstallArgument(const QStringList& arguments);

// Parses `firstArgument` as "-LK=left,top,right,bottom" (option name in any letter case).
// Left and top must be 0 or more, right and bottom more than 0; otherwise the result is all zero.
TCommandLineRect ParseLkRect(const QString& firstArgument);

// The argument that names the file or folder: the only one, else the second (empty with none).
QString PathArgument(const QStringList& arguments);

// `argument` joined to `currentFolder` when that names an existing file or folder, else `argument`.
QString ResolveAgainstFolder(const QString& argument, const QString& currentFolder);

// The text a second instance sends to the first: empty when only the activate message goes.
// Otherwise the full path of the named file or folder, prefixed by the option and the marker when
// exactly two arguments were given; UTF-8 encoded.
QByteArray HandOverText(const QStringList& arguments, const QString& currentFolder);
