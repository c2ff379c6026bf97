#pragma once
// Starting external programs on movies. The parameter template is split into arguments first
// (quotes respected), then the placeholders are filled in each argument, and the program is
// started directly with that argument list: no shell ever sees a file name, so a name such as
// "a;rm -rf ~.swf" or "$(x).swf" is just one argument.

#include <QString>
#include <QStringList>

// Splits a template into arguments at unquoted white space. Double or single quotes group (and
// are removed); inside double quotes and outside quotes a backslash takes the next character
// literally. An unfinished quote runs to the end.
QStringList SplitParameterTemplate(const QString& parameters);

// The arguments for opening `file` with a program whose template is `parameters`:
//   empty or exactly "(filename)"             -> the file's full path, one argument;
//   no "(filename)" (exact spelling) in it    -> "(filepath)", "(filebodyWithExt)" and
//                                               "(filebodyWithoutExt)" filled, any letter case;
//   otherwise                                 -> "(filename)" filled too.
// "(filename)" is the full path (one argument, no quotes needed), "(filepath)" the file's folder
// ending in "/", "(filebodyWithExt)" the name with extension, "(filebodyWithoutExt)" without.
// Each argument is filled in one pass, so text coming from a file name is never filled again.
QStringList ExternalProgramArguments(const QString& parameters, const QString& file);

// Starts `program` on `file` with the template, detached. False with a message in `error` when
// the file does not exist or the program cannot be started.
bool LaunchExternalProgram(const QString& program, const QString& parameters, const QString& file,
                           QString* error = nullptr);

// The keyboard shortcut text of the program at `index` in the menus: "E" for the first,
// "Alt+2" to "Alt+9" for the next eight, none after.
QString ExternalProgramShortcut(int index);

// Messages shown around launching.
inline constexpr char kNoExternalProgramMessage[] =
    "No external program is defined, please add one to the following external program list.";
inline constexpr char kManyFilesQuestion[] = "Opening %1% files at once may take a long time. Do you want to continue?";
inline constexpr int kManyFilesLimit = 10;
inline constexpr int kLaunchSpacingMs = 1500;
