#include "app/startup.h"

#include "app/commandline.h"
#include "app/mainwin.h"
#include "app/singleinstance.h"
#include "dialogs/flashnotinstalled.h"
#include "integration/uninstall.h"
#include "player/flashplayercontrol.h"
#include "settings/programsettings.h"
#include "settings/settingsfolder.h"
#include "swf/movie.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

namespace {

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Qt delivers events through notify(): a throwing handler is dropped here instead of ending the
// program.
class TLumenkiteApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            return false;
        }
    }
};

} // namespace

int RunLumenkite(int argc, char* argv[])
{
    const QStringList arguments = argumentsOf(argc, argv);
    if (IsUninstallArgument(arguments)) {
        // Before removal: the previous default player comes back, what the program registered
        // goes, and the settings and cache go when the user says so. The only window is the
        // question, which needs an application object.
        try {
            QApplication app(argc, argv);
            QApplication::setApplicationName(QStringLiteral("Lumenkite"));
            RunUninstallCleanup(ProgramFolder());
        } catch (...) {
        }
        return 0;
    }

    try {
        TLumenkiteApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Lumenkite"));
        // Text fields that use device fonts draw with the system's fonts.
        swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());

        TSingleInstance instance;
        if (!instance.TryBecomeFirst()) {
            instance.SendToFirst(HandOverText(arguments, QDir::currentPath()));
            return 0;
        }

        if (!TFlashPlayerControl::IsAvailable()) {
            try {
                TFlashNotInstalled notice;
                notice.exec();
            } catch (...) {
            }
            return 0;
        }

        TMainWin window(arguments);
        instance.OnActivate = [&window] { window.HandleActivateMessage(); };
        instance.OnPath = [&window](const QByteArray& text) { return window.HandlePathMessage(text); };
        // The program ends when the main window closes, also when it was never shown.
        QObject::connect(&window, &TMainWin::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        if (!window.StartsHidden())
            window.show();
        try {
            app.exec();
        } catch (...) {
            QApplication::quit();
        }
        instance.Release();
    } catch (...) {
    }
    return 0;
}
