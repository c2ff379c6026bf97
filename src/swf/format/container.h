#pragma once
// The SWF container: signature, version, declared length and the (possibly compressed) body.

#include "swf/format/movieinfo.h"

#include <QByteArray>
#include <QString>

namespace swf {

struct Container {
    int version = 0;
    Compression compression = Compression::None;
    uint32_t declaredLength = 0;
    // The uncompressed bytes that follow the 8-byte signature/version/length header.
    QByteArray body;
    // The body holds less than the header declared (a cut or lying file).
    bool truncated = false;
};

// Reads the header and expands the body, bounded by min(declared length, limits::kMaxMovieBytes).
// Returns false with a one-line message when the bytes are not a SWF container at all.
bool openContainer(const QByteArray& file, Container& out, QString* error);

} // namespace swf
