#pragma once
// The tags of an FLV file (the container NetStream plays): their kind, time and body, read as
// far as the file holds whole tags.

#include <QByteArray>

#include <vector>

namespace swf {

struct FlvTag {
    enum Type { Audio = 8, Video = 9, Script = 18 };
    int type = 0;
    double ms = 0;      // the tag's time stamp (32 bits, the top byte stored last)
    qsizetype body = 0; // offset of the body in the file
    qsizetype size = 0; // body length
};

// Whether the file starts as an FLV file does; readFlvTags gives none for any other file.
bool isFlvFile(const QByteArray& file);
std::vector<FlvTag> readFlvTags(const QByteArray& file);

} // namespace swf
