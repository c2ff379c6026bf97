// lumenkite-thumbnailer -s SIZE INPUT OUTPUT
// The freedesktop thumbnailer for SWF movies: INPUT is a path or a file:// URI, OUTPUT receives a
// PNG fitting SIZE x SIZE. Exits 0 on success, 1 when no thumbnail could be made, 2 on bad usage.

#include "thumbnail.h"

#include "swf/movie.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: lumenkite-thumbnailer -s SIZE INPUT OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // File managers run thumbnailers without a display (often in a sandbox); text fields still
    // need fonts, which the offscreen platform provides.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());

    QStringList args = QCoreApplication::arguments().mid(1);
    int size = 0;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if ((args[i] == u"-s" || args[i] == u"--size") && i + 1 < args.size()) {
            bool ok = false;
            size = args[++i].toInt(&ok);
            if (!ok)
                return usage();
        } else {
            positional << args[i];
        }
    }
    if (size <= 0 || positional.size() != 2)
        return usage();

    QString error;
    if (!thumbnailer::writeThumbnail(positional[0], size, positional[1], &error)) {
        std::fprintf(stderr, "lumenkite-thumbnailer: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
