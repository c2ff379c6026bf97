/*
 * Turns a parsed movie into caption and value rows, then shows them in a read-only table whose
 * content can be copied as text. MovieFacts combines what the header states with what the movie's
 * contents hold, and the small helpers word the enum values and the running time. The dialog takes
 * its rows once, in the constructor, so the table and the copied text come from the same list and
 * do not follow later changes to the movie.
 */
#include "dialogs/moviefactsdialog.h"

#include "swf/movie.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Values other than zlib and LZMA fall to the default and are reported as uncompressed.
QString CompressionText(swf::Compression compression)
{
    switch (compression) {
    case swf::Compression::Zlib:
        return QStringLiteral("zlib (CWS)");
    case swf::Compression::Lzma:
        return QStringLiteral("LZMA (ZWS)");
    default:
        return QStringLiteral("none (FWS)");
    }
}

QString ScriptText(swf::ScriptKind kind)
{
    switch (kind) {
    case swf::ScriptKind::As12:
        return QStringLiteral("ActionScript 1/2");
    case swf::ScriptKind::As3:
        return QStringLiteral("ActionScript 3 (not run)");
    default:
        return QStringLiteral("none");
    }
}

// "1:05.3" for minutes, seconds and tenths; hours when it takes that long.
QString DurationText(double seconds)
{
    // The negated comparison also catches NaN, for which seconds >= 0 is false. Infinity needs its
    // own test, because it would pass the first one and has no integer value to round to.
    if (!(seconds >= 0) || !std::isfinite(seconds))
        return QStringLiteral("unknown");
    // Rounding happens once, before the split, so a carry reaches every unit: 59.96 seconds
    // becomes 600 tenths and prints as "1:00.0", not "0:60.0".
    const auto tenths = qint64(std::llround(seconds * 10));
    // Division and remainder run left to right. For 65.3 seconds there are 653 tenths: 653 / 600 %
    // 60 gives 1 minute, 653 / 10 % 60 gives 5 seconds, and 3 tenths remain.
    const qint64 hours = tenths / 36000, minutes = tenths / 600 % 60, secs = tenths / 10 % 60;
    QString text =
        hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutes, 2, 10, QChar(u'0')) : QString::number(minutes);
    return text + QStringLiteral(":%1.%2").arg(secs, 2, 10, QChar(u'0')).arg(tenths % 10);
}

} // namespace

// The order of insertion is the order on screen and in the copied text. Counts go through the
// user's locale, so their digit grouping can differ between machines. Embedded sounds and sound
// streams share one row, and the streams are mentioned only when there are some.
QList<TMovieFact> MovieFacts(const swf::Movie& movie, qint64 fileSize)
{
    const swf::MovieInfo& info = movie.info();
    const swf::MovieContents contents = movie.contents();
    const QLocale locale;
    QList<TMovieFact> facts;
    if (fileSize >= 0)
        facts << TMovieFact{QStringLiteral("File size"), QStringLiteral("%1 bytes").arg(locale.toString(fileSize))};
    facts << TMovieFact{QStringLiteral("SWF version"), QString::number(info.version)}
          << TMovieFact{QStringLiteral("Compression"), CompressionText(info.compression)}
          << TMovieFact{QStringLiteral("Stage size"),
                        QStringLiteral("%1 x %2").arg(info.stageWidth()).arg(info.stageHeight())}
          << TMovieFact{QStringLiteral("Frame rate"), locale.toString(info.frameRate, 'g', 6) + QStringLiteral(" fps")};
    // The header's count may lie (or the file may be cut short): the frames really there count.
    QString frames = locale.toString(contents.frames);
    // The header's count is added only when it disagrees, so a consistent movie shows a plain
    // number.
    if (info.frameCount != contents.frames)
        frames += QStringLiteral(" (the header says %1)").arg(locale.toString(info.frameCount));
    facts << TMovieFact{QStringLiteral("Frames"), frames};
    // A rate of 0.01 or less falls back to 12 frames per second, which keeps the division below
    // from failing on zero. The frame rate row above still shows the header's value. For example,
    // 120 frames at rate 0 give a duration of "0:10.0".
    const double rate = info.frameRate > 0.01 ? info.frameRate : 12.0;
    // Colour parts are padded to two hexadecimal digits, so red 10, green 0 and blue 255 become
    // "#0A00FF".
    facts << TMovieFact{QStringLiteral("Duration"), DurationText(contents.frames / rate)}
          << TMovieFact{QStringLiteral("ActionScript"), ScriptText(info.script)}
          << TMovieFact{QStringLiteral("Background"), QStringLiteral("#%1%2%3")
                                                          .arg(info.background.r, 2, 16, QChar(u'0'))
                                                          .arg(info.background.g, 2, 16, QChar(u'0'))
                                                          .arg(info.background.b, 2, 16, QChar(u'0'))
                                                          .toUpper()}
          << TMovieFact{QStringLiteral("Shapes"), locale.toString(contents.shapes)}
          << TMovieFact{QStringLiteral("Sprites"), locale.toString(contents.sprites)}
          << TMovieFact{QStringLiteral("Buttons"), locale.toString(contents.buttons)}
          << TMovieFact{QStringLiteral("Bitmaps"), locale.toString(contents.bitmaps)}
          << TMovieFact{QStringLiteral("Texts"), locale.toString(contents.texts)}
          << TMovieFact{QStringLiteral("Fonts"), locale.toString(contents.fonts)}
          << TMovieFact{QStringLiteral("Sounds"), contents.soundStreams > 0
                                                      ? QStringLiteral("%1, and %2 streamed")
                                                            .arg(locale.toString(contents.sounds))
                                                            .arg(locale.toString(contents.soundStreams))
                                                      : locale.toString(contents.sounds)}
          << TMovieFact{QStringLiteral("Videos"), locale.toString(contents.videos)}
          << TMovieFact{QStringLiteral("Complete"),
                        info.truncated ? QStringLiteral("no: the file is cut short") : QStringLiteral("yes")};
    return facts;
}

// FFacts is filled in the initializer list because the body sizes the table from it.
TMovieFactsDialog::TMovieFactsDialog(const QString& path, const swf::Movie& movie, qint64 fileSize, QWidget* parent)
    : QDialog(parent), FFacts(MovieFacts(movie, fileSize))
{
    setObjectName(QStringLiteral("MovieFactsDialog"));
    setWindowTitle(QStringLiteral("Movie Information - %1").arg(QFileInfo(path).fileName()));
    FTable = new QTableWidget(int(FFacts.size()), 2, this);
    FTable->setObjectName(QStringLiteral("MovieFactsTable"));
    FTable->horizontalHeader()->hide();
    FTable->verticalHeader()->hide();
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setShowGrid(false);
    for (int row = 0; row < FFacts.size(); ++row) {
        // The table takes ownership of the items, so they are not deleted here.
        FTable->setItem(row, 0, new QTableWidgetItem(FFacts[row].first));
        FTable->setItem(row, 1, new QTableWidgetItem(FFacts[row].second));
    }
    FTable->resizeColumnsToContents();
    FTable->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role gives Copy no closing effect; Close has the reject role and reaches
    // QDialog::reject through the rejected signal.
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("BntCopyFacts"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(FactsText()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTable);
    layout->addWidget(buttons);
    resize(420, 460);
}

QString TMovieFactsDialog::FactsText() const
{
    QStringList lines;
    for (const TMovieFact& fact : FFacts)
        lines << fact.first + QStringLiteral(": ") + fact.second;
    // Joining puts line breaks between rows only, so the text does not end with one.
    return lines.join(u'\n');
}
