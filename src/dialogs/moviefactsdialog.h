#pragma once
// "Movie Information": what a movie file is, from its header and its definitions: size on disk,
// format version, compression, stage, frame rate, frames and running time, script kind,
// background colour, what it defines, and whether the file is cut short.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QTableWidget;

namespace swf {
class Movie;
}

using TMovieFact = QPair<QString, QString>; // caption, value

// The rows the dialog shows, in order. `fileSize` < 0 leaves the size out.
QList<TMovieFact> MovieFacts(const swf::Movie& movie, qint64 fileSize);

class TMovieFactsDialog : public QDialog {
    Q_OBJECT
public:
    TMovieFactsDialog(const QString& path, const swf::Movie& movie, qint64 fileSize, QWidget* parent = nullptr);

    QTableWidget* Table() const { return FTable; }
    // The rows as text, one "caption: value" per line (what "Copy" puts on the clipboard).
    QString FactsText() const;

private:
    QTableWidget* FTable;
    QList<TMovieFact> FFacts;
};
