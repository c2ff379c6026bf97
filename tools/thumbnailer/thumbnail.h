#pragma once
// Thumbnails of movies for file managers (the freedesktop thumbnailer contract): the frame at
// total frames div 10, fitted into SIZE x SIZE with its aspect kept, written as PNG.

#include <QSize>
#include <QString>

namespace thumbnailer {

// The local file an INPUT argument names: a path as given, or a file:// URI (percent-decoded).
// Empty for URIs of other schemes, which this tool cannot read.
QString localPathFromArgument(const QString& argument);

// `stage` scaled to fit `size` x `size` with its aspect kept (up or down), at least 1 pixel a
// side; a square when the stage is empty.
QSize fitInto(QSize stage, int size);

constexpr int kMaxSize = 4096;

// Renders the thumbnail of `input` (path or file:// URI) into `output` as PNG whatever its name
// ends with. Returns false with a one-line reason; `output` is then left untouched.
bool writeThumbnail(const QString& input, int size, const QString& output, QString* error);

} // namespace thumbnailer
