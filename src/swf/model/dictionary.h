#pragma once
// The character dictionary of one movie: every definition by its character id. Definitions are
// immutable once loading has finished and are shared by all players of the movie.

#include "swf/model/button.h"
#include "swf/model/edittext.h"
#include "swf/model/font.h"
#include "swf/model/morphshape.h"
#include "swf/model/shape.h"
#include "swf/model/text.h"
#include "swf/model/timeline.h"

#include <QImage>

#include <memory>
#include <unordered_map>
#include <variant>

namespace swf {

struct SpriteDef {
    uint16_t id = 0;
    int declaredFrames = 0;
    Timeline timeline;
};

struct BitmapDef {
    uint16_t id = 0;
    QImage image; // ARGB32 premultiplied, decoded at load
};

// Embedded video: the stream's header and each VideoFrame's payload by frame number (empty where
// the movie has none). Decoded on demand when shown.
struct VideoStreamDef {
    uint16_t id = 0;
    int frameCount = 0;
    int width = 0, height = 0;
    uint8_t deblocking = 0; // 0: as the stream says, 1: off, 2 and up: stronger filtering
    bool smoothing = false;
    uint8_t codec = 0; // as stored: 2 H.263, 3 screen video, 4 VP6, 5 VP6 with alpha, 6 screen video 2
    std::vector<QByteArray> frames;
};

using Character = std::variant<std::monostate, std::shared_ptr<const ShapeDef>, std::shared_ptr<const MorphShapeDef>,
                               std::shared_ptr<const SpriteDef>, std::shared_ptr<const ButtonDef>,
                               std::shared_ptr<const BitmapDef>, std::shared_ptr<const TextDef>,
                               std::shared_ptr<const EditTextDef>, std::shared_ptr<const VideoStreamDef>>;

class Dictionary {
public:
    const Character* find(uint16_t id) const
    {
        auto it = characters_.find(id);
        return it == characters_.end() ? nullptr : &it->second;
    }
    template <class T>
    std::shared_ptr<const T> get(uint16_t id) const
    {
        const Character* c = find(id);
        if (!c)
            return nullptr;
        auto* p = std::get_if<std::shared_ptr<const T>>(c);
        return p ? *p : nullptr;
    }
    // The first definition of an id wins, as in the reference player.
    void add(uint16_t id, Character c) { characters_.try_emplace(id, std::move(c)); }

    const FontDef* font(uint16_t id) const
    {
        auto it = fonts_.find(id);
        return it == fonts_.end() ? nullptr : it->second.get();
    }
    FontDef* mutableFont(uint16_t id)
    {
        auto it = fonts_.find(id);
        return it == fonts_.end() ? nullptr : it->second.get();
    }
    // The embedded font a text format names (case-insensitive); a face with the asked style wins,
    // then any face of that name. Lowest id first, so the choice does not depend on hashing.
    std::pair<uint16_t, const FontDef*> fontNamed(const QString& name, bool bold, bool italic) const
    {
        std::pair<uint16_t, const FontDef*> any{0, nullptr}, styled{0, nullptr};
        for (const auto& [id, f] : fonts_) {
            if (!f || f->glyphs.empty() || f->name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (!any.second || id < any.first)
                any = {id, f.get()};
            if (f->bold == bold && f->italic == italic && (!styled.second || id < styled.first))
                styled = {id, f.get()};
        }
        return styled.second ? styled : any;
    }
    void addFont(uint16_t id, std::shared_ptr<FontDef> f) { fonts_.try_emplace(id, std::move(f)); }
    size_t size() const { return characters_.size(); }
    size_t fontCount() const { return fonts_.size(); }
    template <class F>
    void forEach(F&& visit) const
    {
        for (const auto& [id, character] : characters_)
            visit(id, character);
    }

private:
    std::unordered_map<uint16_t, Character> characters_;
    std::unordered_map<uint16_t, std::shared_ptr<FontDef>> fonts_;
};

} // namespace swf
