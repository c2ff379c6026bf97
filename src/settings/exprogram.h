#pragma once

#include <QList>
#include <QString>

// One entry of the favorites list (a folder) or of the external-programs list (a program file).
struct TExProgram {
    QString Name;        // display name; the key of the list
    QString Location;    // favorite: folder path; external program: program file
    int ImageIndex = -1; // menu image index, -1 until an icon has been put into the menu image list
    QString Parameters;  // external programs only
};

// A list keyed by display name, in the order of the encoded text.
using TExProgramList = QList<TExProgram>;

// Markers of the encoded list texts kept in the settings.
inline constexpr char kLocationMarker[] = ":Program_LocationIs:";
inline constexpr char kParametersMarker[] = ":Program_ParametersIs:";

// Decode the favorites text: one "name:Program_LocationIs:folder" line per entry. Lines without
// a name, and favorites whose folder does not exist, are left out.
TExProgramList DecodeFavorites(const QString& text);

// Decode the external-programs text: "name:Program_LocationIs:path[:Program_ParametersIs:params]".
// Entries without a name, or whose program file does not exist, are left out.
TExProgramList DecodeExPrograms(const QString& text);

// Encode back into the stored texts: every line ends in CR LF, including the last one. The
// parameters marker is written only when the parameters are not blank.
QString EncodeFavorites(const TExProgramList& favorites);
QString EncodeExPrograms(const TExProgramList& programs);

// Index of the entry with this display name, -1 when there is none.
int IndexOfExProgram(const TExProgramList& list, const QString& name);
