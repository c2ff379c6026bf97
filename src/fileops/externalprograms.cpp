/*
 * Builds an argument list from a template and a movie's path, and starts a program with it.
 * LaunchExternalProgram checks the file and the program first, then has ExternalProgramArguments
 * split the template and fill each piece. That order matters: a space or quote in a file name
 * arrives too late to create another argument.
 */
#include "fileops/externalprograms.h"

#include "fileops/pathhelpers.h"

#include <QFileInfo>
#include <QProcess>

QStringList SplitParameterTemplate(const QString& parameters)
{
    QStringList args;
    QString current;
    // Kept apart from `current` because an argument may be empty: a pair of quotes with nothing
    // between them sets this flag and so yields one empty argument instead of none.
    bool inArg = false;
    QChar quote;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const QChar c = parameters.at(i);
        if (quote.isNull() && c.isSpace()) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        // Inside single quotes a backslash is an ordinary character. One at the very end has
        // nothing to take and is kept as itself.
        if (c == QLatin1Char('\\') && quote != QLatin1Char('\'') && i + 1 < parameters.size()) {
            current += parameters.at(++i);
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
        } else {
            current += c;
        }
    }
    if (inArg)
        args.append(current);
    return args;
}

namespace {

struct Placeholder {
    QString Name;
    QString Value;
};

QString FillOnce(const QString& arg, const QList<Placeholder>& placeholders)
{
    QString out;
    qsizetype i = 0;
    while (i < arg.size()) {
        bool matched = false;
        for (const Placeholder& p : placeholders) {
            if (arg.mid(i, p.Name.size()).compare(p.Name, Qt::CaseInsensitive) == 0) {
                out += p.Value;
                i += p.Name.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += arg.at(i++);
    }
    return out;
}

} // namespace

QStringList ExternalProgramArguments(const QString& parameters, const QString& file)
{
    const QString full = QFileInfo(file).absoluteFilePath();
    const QString trimmed = parameters.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("(filename)"))
        return {full};
    QList<Placeholder> placeholders;
    // FillOnce ignores letter case, so this exact test decides for every spelling: a template
    // holding only "(FileName)" keeps it as plain text.
    if (parameters.contains(QLatin1String("(filename)")))
        placeholders.append({QStringLiteral("(filename)"), full});
    // absolutePath() has no slash at its end except for the root, so "/films/a.swf" gives
    // "/films/" and "/a.swf" gives "/", not "//".
    placeholders.append(
        {QStringLiteral("(filepath)"),
         QFileInfo(full).absolutePath()
             + (QFileInfo(full).absolutePath() == QLatin1String("/") ? QString() : QStringLiteral("/"))});
    placeholders.append({QStringLiteral("(filebodyWithExt)"), QFileInfo(full).fileName()});
    placeholders.append({QStringLiteral("(filebodyWithoutExt)"), FileBodyName(full)});
    QStringList args;
    for (const QString& a : SplitParameterTemplate(parameters))
        args.append(FillOnce(a, placeholders));
    return args;
}

bool LaunchExternalProgram(const QString& program, const QString& parameters, const QString& file, QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return fail(QStringLiteral("The file \"%1\" does not exist.").arg(file));
    const QFileInfo exe(program);
    if (!exe.exists() || exe.isDir() || !exe.isExecutable())
        return fail(
            QStringLiteral("Cannot start \"%1\": the program file does not exist or cannot be run.").arg(program));
    // startDetached takes the program and its arguments separately, and the started program keeps
    // running when this one exits.
    if (!QProcess::startDetached(exe.absoluteFilePath(), ExternalProgramArguments(parameters, file)))
        return fail(QStringLiteral("Cannot start \"%1\".").arg(program));
    return true;
}

QString ExternalProgramShortcut(int index)
{
    if (index == 0)
        return QStringLiteral("E");
    if (index >= 1 && index <= 8)
        return QStringLiteral("Alt+%1").arg(index + 1);
    return QString();
}
