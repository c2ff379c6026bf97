#include "app/commandline.h"

#include <QDir>
#include <QFileInfo>

bool IsUninstallArgument(const QStringList& arguments)
{
    return !arguments.isEmpty() && arguments.first() == QLatin1String("-Unstall");
}

namespace {

// One comma-separated number; -1 when it is not a number.
int numberOrMinusOne(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : -1;
}

} // namespace

TCommandLineRect ParseLkRect(const QString& firstArgument)
{
    const QString upper = firstArgument.toUpper();
    const QLatin1String option("-LK=");
    if (!upper.startsWith(option))
        return {};
    // The fourth value is everything after the third comma.
    const QString values = upper.mid(option.size(), 30);
    auto value = [&values](int i) {
        const QString part = i < 3 ? values.section(QLatin1Char(','), i, i) : values.section(QLatin1Char(','), 3);
        return numberOrMinusOne(part);
    };

    // Each value is checked before the next is read; the first that fails ends the parse.
    const int left = value(0);
    if (left < 0)
        return {};
    const int top = value(1);
    if (top < 0)
        return {};
    const int right = value(2);
    if (right <= 0)
        return {};
    const int bottom = value(3);
    if (bottom <= 0)
        return {};
    return TCommandLineRect{left, top, right, bottom};
}

QString PathArgument(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    return arguments.size() == 1 ? arguments[0] : arguments[1];
}

QString ResolveAgainstFolder(const QString& argument, const QString& currentFolder)
{
    if (argument.isEmpty())
        return argument;
    QString candidate = currentFolder;
    if (!candidate.endsWith(QLatin1Char('/')))
        candidate += QLatin1Char('/');
    candidate += argument;
    return QFileInfo::exists(candidate) ? candidate : argument;
}

QByteArray HandOverText(const QStringList& arguments, const QString& currentFolder)
{
    const QString argument = ResolveAgainstFolder(PathArgument(arguments), currentFolder);
    // A relative argument counts from the folder the second instance was started in.
    const QFileInfo info(QDir(currentFolder), argument);
    if (argument.isEmpty() || !info.exists())
        return {};
    QString text = QDir::cleanPath(info.absoluteFilePath());
    if (arguments.size() == 2)
        text = arguments[0] + QLatin1String(kParamMarker) + text;
    return text.toUtf8();
}
