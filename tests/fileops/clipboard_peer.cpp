// A second program on the same display, to check what really travels through the clipboard.
//   clipboard_peer put copy|cut PATH...   puts files the way this program does, then waits
//   clipboard_peer put-raw FORMAT DATA... puts raw formats (as a file manager would), then waits
//   clipboard_peer dump                    prints the three formats it finds, hex-free, one per block
//   clipboard_peer read                    prints what this program would paste: cut/copy, then paths
#include "fileops/fileclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    QTextStream out(stdout);
    const QString mode = args.first();
    if (mode == QLatin1String("put") && args.size() >= 3) {
        PutFilesOnClipboard(args.mid(2), args.at(1) == QLatin1String("cut"));
        out << "ready" << Qt::endl;
        return app.exec(); // owns the selection until killed
    }
    if (mode == QLatin1String("put-raw")) {
        auto* data = new QMimeData;
        for (int i = 1; i + 1 < args.size(); i += 2)
            data->setData(args.at(i), args.at(i + 1).toUtf8().replace("\\n", "\n").replace("\\r", "\r"));
        QGuiApplication::clipboard()->setMimeData(data);
        out << "ready" << Qt::endl;
        return app.exec();
    }
    // Readers give the owner a moment: the first request may arrive before it answers.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (mode == QLatin1String("dump")) {
        for (const char* format : {"text/uri-list", "x-special/gnome-copied-files", "application/x-kde-cutselection"}) {
            out << "[" << format << "]\n";
            if (data && data->hasFormat(QString::fromLatin1(format)))
                out << QString::fromUtf8(data->data(QString::fromLatin1(format))) << "\n";
            else
                out << "<absent>\n";
        }
        return 0;
    }
    if (mode == QLatin1String("read")) {
        const TClipboardFiles files = ReadFileMimeData(data);
        out << (files.Cut ? "cut" : "copy") << "\n";
        for (const QString& p : files.Paths)
            out << p << "\n";
        return 0;
    }
    return 2;
}
