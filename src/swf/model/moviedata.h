#pragma once
// Everything a loaded movie holds: header facts, the dictionary and the root timeline.

#include "swf/format/movieinfo.h"
#include "swf/model/dictionary.h"
#include "swf/model/sounddefs.h"
#include "swf/model/timeline.h"

#include <QStringList>

#include <map>
#include <mutex>

namespace swf {

class MovieData {
public:
    MovieInfo info;
    Dictionary dictionary;
    Timeline root;
    QByteArray jpegTables;
    SoundLibrary sounds;
    QStringList warnings; // what was skipped or cut while loading
    size_t tagCount = 0;
    QString sourcePath;      // absolute path of the file, empty when loaded from bytes
    bool useNetwork = false; // FileAttributes: the movie asks for network rather than local files
    // ExportAssets: linkage names (attachMovie) to character ids; the first export of a name wins.
    std::map<QString, uint16_t> exports;
    // CSMTextSettings: how text fields and static text ask to be anti-aliased, by character id.
    struct TextRenderSettings {
        bool advanced = false; // the "advanced" (FlashType) renderer
        int gridFit = 0;       // 0 none, 1 pixel, 2 subpixel
        double thickness = 0, sharpness = 0;
    };
    std::map<uint16_t, TextRenderSettings> textRenderSettings;

    // Held while the movie's shapes are painted. Qt builds a path's drawing data lazily on first
    // use and not thread-safely, so two threads painting the same shapes (a player's frame thread
    // and its widget, say) take turns; recording a frame into a draw list does not need it. The
    // painting thread may take it again: a first paint runs the first frame's scripts, and
    // BitmapData.draw paints.
    mutable std::recursive_mutex paintMutex;

    FontLookup fontLookup() const
    {
        return [this](uint16_t id) { return dictionary.font(id); };
    }
};

// Parses the expanded body of a container into MovieData; null when the body does not even hold
// the header fields (stage rectangle, frame rate, frame count).
std::shared_ptr<MovieData> parseMovie(const QByteArray& body, int version);

} // namespace swf
