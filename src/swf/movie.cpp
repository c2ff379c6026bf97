/*
 * Loads a movie from a file or from memory and answers questions about what it holds. Both public
 * loaders end in loadFrom, which opens the container, parses its body into MovieData, adds the
 * container's facts and the source path, and only then wraps the result in a const Movie. After
 * that the data is reached through a pointer to const, so anything to be recorded about a movie
 * has to be set before that last step. Failures return null, with a message if the caller gave a
 * place for one.
 */
#include "swf/movie.h"

#include "swf/format/container.h"
#include "swf/format/limits.h"
#include "swf/format/tagcodes.h"
#include "swf/model/moviedata.h"

#include <QFile>
#include <QFileInfo>

#include <type_traits>
#include <variant>

namespace swf {

Movie::Movie(std::shared_ptr<const MovieData> data) : data_(std::move(data)) {}

const MovieInfo& Movie::info() const { return data_->info; }

int Movie::frameCount() const { return std::max(1, data_->root.frameCount()); }

namespace {

// The first byte of a sound tag is its tag code, hence the check for empty entries. One stream
// head is enough: the caller counts streaming timelines, not heads.
bool streamsSound(const Timeline& timeline)
{
    for (const Frame& frame : timeline.frames)
        for (const QByteArray& sound : frame.soundTags)
            if (!sound.isEmpty()
                && (uint8_t(sound[0]) == tag::SoundStreamHead || uint8_t(sound[0]) == tag::SoundStreamHead2))
                return true;
    return false;
}

} // namespace

MovieContents Movie::contents() const
{
    MovieContents c;
    c.frames = frameCount();
    c.fonts = int(data_->dictionary.fontCount());
    c.sounds = int(data_->sounds.sounds.size());
    c.soundStreams = streamsSound(data_->root) ? 1 : 0;
    data_->dictionary.forEach([&c](uint16_t, const Character& character) {
        // The visitor is instantiated for each alternative of Character, and if constexpr picks
        // the counter at compile time. An alternative not named here adds to no counter, so a new
        // kind of character needs its own branch.
        std::visit(
            [&c](const auto& def) {
                using T = std::decay_t<decltype(def)>;
                if constexpr (std::is_same_v<
                                  T, std::shared_ptr<
                                         const ShapeDef>> || std::is_same_v<T, std::shared_ptr<const MorphShapeDef>>)
                    ++c.shapes;
                else if constexpr (std::is_same_v<T, std::shared_ptr<const SpriteDef>>) {
                    ++c.sprites;
                    // A null sprite still counts as a sprite but has no timeline to search.
                    if (def && streamsSound(def->timeline))
                        ++c.soundStreams;
                } else if constexpr (std::is_same_v<T, std::shared_ptr<const ButtonDef>>)
                    ++c.buttons;
                else if constexpr (std::is_same_v<T, std::shared_ptr<const BitmapDef>>)
                    ++c.bitmaps;
                else if constexpr (std::is_same_v<
                                       T, std::shared_ptr<
                                              const TextDef>> || std::is_same_v<T, std::shared_ptr<const EditTextDef>>)
                    ++c.texts;
                else if constexpr (std::is_same_v<T, std::shared_ptr<const VideoStreamDef>>)
                    ++c.videos;
            },
            character);
    });
    return c;
}

namespace {

std::shared_ptr<const Movie> loadFrom(const QByteArray& bytes, const QString& path, QString* error)
{
    Container container;
    if (!openContainer(bytes, container, error))
        return nullptr;
    // Parsing reports failure only by a null result, so the message is set here, whereas
    // openContainer is handed the error pointer itself.
    std::shared_ptr<MovieData> data = parseMovie(container.body, container.version);
    if (!data) {
        if (error)
            *error = QStringLiteral("damaged SWF file (header cut short)");
        return nullptr;
    }
    data->info.compression = container.compression;
    data->info.declaredLength = container.declaredLength;
    // Either stage can find the data cut short, so the parser's finding is kept and not
    // overwritten.
    data->info.truncated = data->info.truncated || container.truncated;
    data->sourcePath = path;
    return std::make_shared<const Movie>(std::move(data));
}

} // namespace

const QString& Movie::sourcePath() const { return data_->sourcePath; }

std::shared_ptr<const Movie> Movie::loadBytes(const QByteArray& bytes, QString* error)
{
    return loadFrom(bytes, QString(), error);
}

std::shared_ptr<const Movie> Movie::loadFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    // A compressed file larger than the expanded limit cannot be a sound movie either.
    if (file.size() > qint64(limits::kMaxMovieBytes)) {
        if (error)
            *error = QStringLiteral("%1 is too large to be a movie").arg(path);
        return nullptr;
    }
    // Reached only after the size check, so an oversized file is turned away before it fills
    // memory.
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; after a read error it may return part of the file,
    // which would otherwise be parsed as a truncated movie.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    // Made absolute now, so the stored path stays right if the working directory changes later.
    return loadFrom(bytes, QFileInfo(path).absoluteFilePath(), error);
}

} // namespace swf
