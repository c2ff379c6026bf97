/*
 * Finds, reads and checks skins, each a name, a palette and a style sheet. A number from
 * SkinNumberFromText can go to FindSkinFile, and the path found to LoadSkinFile. Both LoadSkinFile
 * and BuiltInSkin rely on ParseSkin, which accepts a skin whole or not at all, so a caller never
 * gets a half-filled one from it.
 */
#include "app/skins.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>

namespace {

constexpr qint64 kMaxSkinBytes = 512 * 1024;

// Roles a skin must give; the others fall back to what Qt derives.
const QPalette::ColorRole kRequiredRoles[] = {
    QPalette::Window, QPalette::WindowText, QPalette::Base,      QPalette::Text,
    QPalette::Button, QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText,
};

// Besides unknown names, this refuses NColorRoles, which is a count and not a role; the result can
// therefore index the seen array in ParseSkin.
std::optional<QPalette::ColorRole> roleByName(const QString& name)
{
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    bool ok = false;
    const int value = roles.keyToValue(name.toLatin1().constData(), &ok);
    if (!ok || value < 0 || value >= QPalette::NColorRoles)
        return std::nullopt;
    return QPalette::ColorRole(value);
}

} // namespace

QStringList SkinCaptions()
{
    return {QStringLiteral("Corona"),           QStringLiteral("MacX"),
            QStringLiteral("MacX_II"),          QStringLiteral("WinAqua"),
            QStringLiteral("Windows Classic"),  QStringLiteral("Windows XP Blue"),
            QStringLiteral("Windows XP Green"), QStringLiteral("Windows XP Silver"),
            QStringLiteral("Windows XP Steel")};
}

std::optional<TSkin> ParseSkin(const QByteArray& bytes)
{
    if (bytes.size() > kMaxSkinBytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));

    TSkin skin;
    QString section;
    bool seen[QPalette::NColorRoles] = {};
    bool sawStyleSheet = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also drops a carriage return, so files with Windows line ends parse too.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (section == QLatin1String("StyleSheet")) {
                // Takes all remaining lines untrimmed, even those starting with a semicolon or
                // bracket, so this section has to come last.
                skin.styleSheet = lines.mid(i + 1).join(QLatin1Char('\n'));
                sawStyleSheet = true;
                break;
            }
            if (section != QLatin1String("Skin") && section != QLatin1String("Palette"))
                return std::nullopt;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Catches a line without an equals sign (-1), an empty key (0) and an entry before the
        // first section.
        if (eq <= 0 || section.isEmpty())
            return std::nullopt;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("Skin")) {
            // Other keys in this section are ignored, whereas an unknown key under Palette rejects
            // the skin.
            if (key == QLatin1String("Name"))
                skin.name = value;
            continue;
        }
        const auto role = roleByName(key);
        const QColor colour = QColor::fromString(value);
        // QColor also understands names such as "red"; the # test limits skins to the numeric
        // forms.
        if (!role || !colour.isValid() || !value.startsWith(QLatin1Char('#')))
            return std::nullopt;
        skin.palette.setColor(QPalette::All, *role, colour);
        seen[*role] = true;
    }
    if (!sawStyleSheet || skin.name.isEmpty())
        return std::nullopt;
    for (QPalette::ColorRole role : kRequiredRoles) {
        if (!seen[role])
            return std::nullopt;
    }
    // Disabled text is derived, so that every skin greys out disabled menu items the same way.
    const QColor grey = skin.palette.color(QPalette::Active, QPalette::Dark);
    // These replace the disabled colours that QPalette::All set above, so they must come after the
    // loop.
    skin.palette.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    skin.palette.setColor(QPalette::Disabled, QPalette::Text, grey);
    skin.palette.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    return skin;
}

std::optional<TSkin> LoadSkinFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinBytes)
        return std::nullopt;
    // Reading one byte past the limit lets ParseSkin notice a file that grew after the size check.
    return ParseSkin(file.read(kMaxSkinBytes + 1));
}

TSkin BuiltInSkin()
{
    if (auto skin = ParseSkin(BuiltInSkinText()))
        return *skin;
    // The resource is part of the program; this only guards against a broken build.
    TSkin plain;
    plain.name = QStringLiteral("Windows Classic");
    return plain;
}

QString FindSkinFile(int number, const QString& programFolder)
{
    const QString name = QStringLiteral("Skins/%1.skn").arg(number);
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The program's own folder wins. For number 3 and /opt/app/bin, the first try is
    // /opt/app/bin/Skins/3.skn, the second lies under /opt/app/share. With an empty folder both
    // are relative to the working directory.
    const QString candidates[] = {
        folder + name,
        QDir::cleanPath(folder + QStringLiteral("../share/lumenkite/") + name),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // LoadSkinFile turns down an empty path, so this result can be passed straight to it.
    return {};
}

int SkinNumberFromText(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    // Empty or non-numeric text gives 1, but the range is not checked: "-2" comes back as -2.
    return ok ? number : 1;
}
