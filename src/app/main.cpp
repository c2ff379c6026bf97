// Entry point of Lumenkite Flash Player.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel placeholder(QStringLiteral("Lumenkite Flash Player is being built: the main window is not here yet."));
    placeholder.setWindowTitle(QStringLiteral("Lumenkite Flash Player 2.2"));
    placeholder.setMargin(24);
    placeholder.show();
    return app.exec();
}
