/*
 * Turns one movie file into a PNG that fits a square of the requested size. writeThumbnail
 * resolves the argument to a local path, loads the movie, moves a player to the chosen frame,
 * draws it at the size fitInto computes and saves the picture. The first step that fails ends the
 * run with a reason.
 */
#include "thumbnail.h"

#include "swf/movie.h"

#include <QImage>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace thumbnailer {
namespace {
constexpr uint64_t kScriptStepsPerFrame = 200'000;
} // namespace

QString localPathFromArgument(const QString& argument)
{
    if (argument.startsWith(u'/') || !argument.contains(QLatin1String("://"))) {
        // A plain path; "file:" without slashes is not a URI form file managers send.
        return argument;
    }
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"file")
        return QString();
    // file://localhost/... is local too; any other host is not this machine's file.
    if (!url.host().isEmpty() && url.host() != u"localhost")
        return QString();
    // path() leaves out query and fragment, so a '#' in a file name has to arrive as %23.
    return url.path(QUrl::FullyDecoded);
}

QSize fitInto(QSize stage, int size)
{
    size = std::clamp(size, 1, kMaxSize);
    if (stage.width() <= 0 || stage.height() <= 0)
        return QSize(size, size);
    // The smaller ratio keeps both sides inside the square: 550x400 into 128 scales by 128/550,
    // giving 128x93.
    const double scale = std::min(double(size) / stage.width(), double(size) / stage.height());
    const int w = std::clamp(int(std::lround(stage.width() * scale)), 1, size);
    const int h = std::clamp(int(std::lround(stage.height() * scale)), 1, size);
    return QSize(w, h);
}

bool writeThumbnail(const QString& input, int size, const QString& output, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (size < 1 || size > kMaxSize)
        return fail(QStringLiteral("size must be 1 to %1").arg(kMaxSize));
    const QString path = localPathFromArgument(input);
    if (path.isEmpty())
        return fail(QStringLiteral("not a local file: ") + input);

    QString loadError;
    std::shared_ptr<const swf::Movie> movie = swf::Movie::loadFile(path, &loadError);
    if (!movie)
        return fail(loadError.isEmpty() ? QStringLiteral("cannot load ") + path : loadError);

    swf::Player player(movie);
    player.setScriptStepBudget(kScriptStepsPerFrame); // a hostile script cannot hold the file manager up
    player.setLocalLoads(false);                      // a thumbnail shows the file itself and opens no other
    // Integer division on a zero-based index: 20 frames give 2, fewer than 10 give 0. Both limits
    // above are set before this jump.
    player.gotoFrame(player.totalFrames() / 10);
    const QSize stage(movie->info().stageWidth(), movie->info().stageHeight());
    const QImage picture = player.snapshot(fitInto(stage, size), swf::ScaleMode::ShowAll);
    if (picture.isNull())
        return fail(QStringLiteral("the movie could not be drawn"));

    // QSaveFile writes to a temporary file and replaces the output only in commit(), so a failed
    // save keeps an existing file intact.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        return fail(QStringLiteral("cannot write ") + output);
    return true;
}

} // namespace thumbnailer
