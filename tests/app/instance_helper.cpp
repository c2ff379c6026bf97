// Helper process for the single-instance tests: plays either side of the hand-over with the same
// class the program uses.
//   instance_helper hold <folder>                 take the lock, print "first" or "second", then
//                                                 keep it until stdin closes or the process is killed
//   instance_helper send <folder> <cwd> [args..]  a second instance started in <cwd> with [args..]:
//                                                 exit 0 when the first instance answered, 3 when
//                                                 not, 2 when this process became the first itself
#include "app/commandline.h"
#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 64;
    TSingleInstance instance(args[1]);
    if (args[0] == QLatin1String("hold")) {
        const bool first = instance.TryBecomeFirst();
        std::printf("%s\n", first ? "first" : "second");
        std::fflush(stdout);
        if (!first)
            return 0;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                app.quit();
        });
        return app.exec();
    }
    if (args[0] == QLatin1String("send") && args.size() >= 3) {
        if (instance.TryBecomeFirst())
            return 2;
        return instance.SendToFirst(HandOverText(args.mid(3), args[2])) ? 0 : 3;
    }
    return 64;
}
