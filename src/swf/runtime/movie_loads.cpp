// Movies and images loaded into clips and levels (loadMovie, loadMovieNum, unloadMovie and the
// MovieClipLoader). Loads read local files only: relative names resolve in the loading movie's
// folder (or the host's), `file://` URLs are local paths, and anything on the network fails as
// a missing file would. A request is carried out at the start of the next frame, as the original
// player finishes local loads a frame later; a missing or unreadable file is a failed load, never
// an error of the player.

#include "swf/runtime/script_stage.h"

#include "swf/audio/playeraudio.h"
#include "swf/avm1/internal.h"
#include "swf/format/bitmap_decode.h"
#include "swf/format/container.h"
#include "swf/format/limits.h"
#include "swf/runtime/clip_parts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace swf {

using avm1::Value;

namespace {

// Loads carried out in one frame; the rest wait for the next frames.
constexpr size_t kMaxLoadsPerFrame = 16;
// Requests waiting at once; a movie asking for more in one frame loses the surplus.
constexpr size_t kMaxPendingLoads = 256;
// Movies loaded into movies loaded into movies ...: deeper loads fail.
constexpr int kMaxMovieNesting = 8;
// Bytes of all the distinct files a stage keeps for its loads.
constexpr size_t kMaxLoadedBytes = size_t(512) << 20;

bool isImage(const QByteArray& b)
{
    return b.startsWith("\xFF\xD8") || b.startsWith("\x89PNG") || b.startsWith("GIF87a") || b.startsWith("GIF89a");
}

bool isMovie(const QByteArray& b)
{
    return b.size() >= 8 && (b.startsWith("FWS") || b.startsWith("CWS") || b.startsWith("ZWS"));
}

// A loaded picture becomes a one-frame movie that shows it at the clip's origin.
std::shared_ptr<MovieData> imageMovie(const QImage& image, const MovieData& host)
{
    auto data = std::make_shared<MovieData>();
    data->info = host.info;
    data->info.frameCount = 1;
    data->info.script = ScriptKind::None;
    data->info.stageRect =
        TwipsRect{0, int32_t(image.width() * kTwipsPerPixel), 0, int32_t(image.height() * kTwipsPerPixel)};
    auto bitmap = std::make_shared<BitmapDef>();
    bitmap->id = 1;
    bitmap->image = image;
    data->dictionary.add(1, std::shared_ptr<const BitmapDef>(std::move(bitmap)));
    Frame frame;
    FrameCommand place;
    place.place.depth = 1;
    place.place.characterId = 1;
    place.place.matrix = Matrix{};
    frame.commands.push_back(place);
    data->root.frames.push_back(std::move(frame));
    data->root.buildCheckpoints();
    return data;
}

// "_level7" -> 7; -1 for anything else.
int levelOf(const QString& target)
{
    if (!target.startsWith(QLatin1String("_level"), Qt::CaseInsensitive))
        return -1;
    bool ok = false;
    int n = target.mid(6).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

} // namespace

avm1::StageObject* ScriptStage::level(int n) { return levelClip(n); }

Clip* ScriptStage::levelClip(int n) const
{
    if (n == 0)
        return root_;
    auto it = levels_.find(n);
    return it == levels_.end() ? nullptr : it->second;
}

double ScriptStage::bytesTotalOf(const Clip* clip) const
{
    for (const Clip* c = clip; c; c = c->parent)
        if (c->movieRoot)
            return double(c->loadedBytes);
    return double(data_.info.declaredLength);
}

std::shared_ptr<const MovieData> ScriptStage::sharedMovie(const MovieData* movie) const
{
    auto it = movieOwners_.find(movie);
    return it == movieOwners_.end() ? nullptr : it->second;
}

double ScriptStage::bytesLoadedOf(const Clip* clip) const
{
    for (const Clip* c = clip; c; c = c->parent)
        if (c->movieRoot)
            return double(c->loadedBytes);
    return double(rootFileBytes_ > 0 ? rootFileBytes_ : qint64(data_.info.declaredLength));
}

int ScriptStage::movieDepth(const Clip* clip) const
{
    int depth = 0;
    for (const Clip* c = clip; c; c = c->parent)
        depth += c->movieRoot ? 1 : 0;
    return depth;
}

bool ScriptStage::loadRequest(const avm1::UrlRequest& r)
{
    const int level = levelOf(r.target);
    if (!r.loadTarget && !r.loadVariables && level < 0)
        return false; // a window of the browser: the host's business
    Clip* target = nullptr;
    if (r.loadTarget || level < 0) {
        avm1::StageObject* base = r.source ? r.source : runningTarget();
        target = dynamic_cast<Clip*>(vm_->resolveTarget(r.target, base));
        if (!target && level < 0)
            return true; // no such clip: nothing happens
    }
    if (r.loadVariables) {
        // Variables of a local file, set on the clip once read (at the next frame).
        Clip* into = target ? target : levelClip(level);
        if (into) {
            std::optional<QByteArray> data = loadLocalFile(r.url);
            // Only variables that arrive tell the clip (a missing file stays silent).
            if (data && std::find(variablesAsked_.begin(), variablesAsked_.end(), into) == variablesAsked_.end())
                variablesAsked_.push_back(into);
            vm_->internals().loads.push_back({into, avm1::PendingLoad::Variables, std::move(data)});
        }
        return true;
    }
    requestMovieLoad(target, target ? -1 : level, r.url, nullptr);
    return true;
}

bool ScriptStage::requestMovieLoad(Clip* target, int level, const QString& url, avm1::Object* loader)
{
    if (!target && level < 0)
        return false;
    if (target && target->kind != Clip::Kind::Sprite)
        return false; // only movie clips take a movie (not buttons, texts or shapes)
    if (movieLoads_.size() >= kMaxPendingLoads)
        return false;
    MovieLoad load;
    load.target = target;
    load.level = target ? -1 : level;
    load.url = url;
    load.loader = loader;
    movieLoads_.push_back(std::move(load));
    return true;
}

void ScriptStage::runMovieLoads()
{
    if (movieLoads_.empty())
        return;
    // Requests made while these run (a loaded movie's first frame asking for more) wait a frame.
    const size_t count = std::min(movieLoads_.size(), kMaxLoadsPerFrame);
    std::vector<MovieLoad> due(movieLoads_.begin(), movieLoads_.begin() + ptrdiff_t(count));
    movieLoads_.erase(movieLoads_.begin(), movieLoads_.begin() + ptrdiff_t(count));
    for (const MovieLoad& load : due) {
        runMovieLoad(load);
        runQueue();
    }
}

QString ScriptStage::localPath(const QString& url)
{
    if (!localLoads || url.isEmpty())
        return {};
    QString name = url;
    if (name.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        name = name.mid(7);
        if (name.startsWith(QLatin1String("localhost/"), Qt::CaseInsensitive))
            name = name.mid(9);
    } else if (name.contains(QLatin1String("://")) || name.startsWith(QLatin1String("//"))) {
        return {}; // never the network
    }
    const int query = int(name.indexOf(u'?'));
    if (query >= 0)
        name = name.left(query);
    const int fragment = int(name.indexOf(u'#'));
    if (fragment >= 0)
        name = name.left(fragment);
    if (name.isEmpty())
        return {};
    QString base = loadFolder;
    if (base.isEmpty()) {
        if (data_.sourcePath.isEmpty())
            return {};
        base = QFileInfo(data_.sourcePath).absolutePath();
    }
    const QDir folder(base);
    const QString path = QDir::cleanPath(folder.absoluteFilePath(name));
    const QString inside = QDir::cleanPath(folder.absolutePath()) + u'/';
    if (!path.startsWith(inside)) {
        // Outside the movie's folder only with the host's consent.
        HostRequest req;
        req.kind = HostRequest::Kind::LoadOutsideFolder;
        req.url = path;
        if (!requestHandler || !requestHandler(req))
            return {};
    }
    return path;
}

std::optional<QByteArray> ScriptStage::loadLocalFile(const QString& url)
{
    const QString path = localPath(url);
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!QFileInfo(path).isFile() || f.size() > qint64(limits::kMaxMovieBytes) || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::shared_ptr<const MovieData> ScriptStage::movieFromFile(const QString& path, qint64* bytes)
{
    if (auto it = loadedMovies_.find(path); it != loadedMovies_.end()) {
        *bytes = it->second.second;
        return it->second.first;
    }
    std::optional<QByteArray> file = loadLocalFile(path);
    if (!file || loadedBytes_ + size_t(file->size()) > kMaxLoadedBytes)
        return nullptr;
    std::shared_ptr<MovieData> data;
    if (isMovie(*file)) {
        Container container;
        if (!openContainer(*file, container, nullptr))
            return nullptr;
        data = parseMovie(container.body, container.version);
        if (!data)
            return nullptr;
        data->info.compression = container.compression;
        data->info.declaredLength = container.declaredLength;
        data->info.truncated = data->info.truncated || container.truncated;
        data->sourcePath = path;
    } else if (isImage(*file)) {
        QImage image = decodeDefineBitsJpeg2(reinterpret_cast<const uint8_t*>(file->constData()), size_t(file->size()));
        if (image.isNull())
            return nullptr;
        data = imageMovie(image, data_);
        data->sourcePath = path;
        pictures_.insert(data.get());
    } else {
        return nullptr;
    }
    loadedBytes_ += size_t(file->size());
    *bytes = file->size();
    loadedMovies_[path] = {data, *bytes};
    movieOwners_[data.get()] = data;
    return data;
}

void ScriptStage::clearContent(Clip* clip, bool runUnload)
{
    if (runUnload)
        fireEvent(clip, clipev::Unload, "onUnload");
    if (clip->removed)
        return;
    for (Clip* child : std::vector<Clip*>(clip->children))
        removeClip(child, true);
    dropQueuedFor(clip);
    if (audio_ && clip->timeline)
        audio_->clipRemoved(clip->soundKey);
    clip->drawing.reset();
    clip->timeline = nullptr;
    clip->frame = 0;
    clip->playing = true;
    // What scripts put on the clip goes with its movie; its place on the stage stays.
    clip->clearOwn();
    clip->setProto(movieClipProto);
}

void ScriptStage::unloadLevel(int level)
{
    Clip* clip = levelClip(level);
    if (!clip)
        return;
    if (level == 0) {
        // The movie of level 0 goes: the stage shows nothing more.
        clearContent(clip, true);
        clip->movieRoot = false;
        return;
    }
    fireEvent(clip, clipev::Unload, "onUnload");
    levels_.erase(level);
    removeClip(clip, false);
}

void ScriptStage::runMovieLoad(const MovieLoad& load)
{
    Clip* target = load.target;
    if (target && target->removed) {
        // Scripts may hold a clip that was re-created under its name.
        target = dynamic_cast<Clip*>(vm_->resolveClip(target));
        if (!target)
            return;
    }
    // Listeners hear of the clip loaded into (undefined for a level that does not exist yet).
    auto tell = [&](const char* event, std::initializer_list<Value> more) {
        if (!load.loader)
            return;
        Clip* about = target ? target : levelClip(load.level);
        std::vector<Value> args{about ? Value(static_cast<avm1::Object*>(about)) : Value()};
        args.insert(args.end(), more.begin(), more.end());
        broadcast(load.loader, event, args);
    };

    if (load.url.isEmpty()) {
        if (target && target->parent == nullptr && target->level > 0)
            unloadLevel(target->level);
        else if (target)
            clearContent(target, true);
        else
            unloadLevel(load.level);
        return;
    }

    qint64 bytes = 0;
    const QString path = localPath(load.url);
    std::shared_ptr<const MovieData> movie;
    const Clip* host = target ? target : levelClip(load.level);
    if (!path.isEmpty() && (!host || movieDepth(host) < kMaxMovieNesting))
        movie = movieFromFile(path, &bytes);
    if (!movie || liveClips_ >= limits::kMaxInstances) {
        tell("onLoadError", {Value(vm_->str(QStringLiteral("URLNotFound"))), Value(0)});
        return;
    }

    tell("onLoadStart", {});
    tell("onLoadProgress", {Value(double(bytes)), Value(double(bytes))});

    if (!target) {
        target = levelClip(load.level);
        if (!target) {
            target = vm_->heap().make<Clip>(*this, movieClipProto, Clip::Kind::Sprite);
            ++liveClips_;
            target->level = load.level;
            levels_[load.level] = target;
            execList_.push_back(target);
        } else {
            clearContent(target, true);
        }
    } else {
        clearContent(target, true);
    }
    if (target->removed)
        return;
    target->kind = Clip::Kind::Sprite;
    target->movie = movie.get();
    target->movieRoot = true;
    target->loadedBytes = bytes;
    target->timeline = &movie->root;
    target->frame = 0;
    target->playing = true;
    target->justLoaded = true;
    if (std::find(execList_.begin(), execList_.end(), target) == execList_.end())
        execList_.push_back(target);

    tell("onLoadComplete", {Value(0)});
    runFrame(target, 0, true);
    runQueue();
    if (target->removed)
        return;
    fireEvent(target, clipev::Load, "onLoad");
    tell("onLoadInit", {});
}

} // namespace swf
