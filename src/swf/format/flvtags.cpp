#include "swf/format/flvtags.h"

namespace swf {
namespace {

uint32_t be(const QByteArray& b, qsizetype at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

} // namespace

bool isFlvFile(const QByteArray& file) { return file.size() >= 9 && file.startsWith("FLV"); }

std::vector<FlvTag> readFlvTags(const QByteArray& b)
{
    std::vector<FlvTag> tags;
    if (!isFlvFile(b))
        return tags;
    // Past the header (its size is stored in it) and the first "previous tag size".
    qsizetype at = qsizetype(be(b, 5, 4)) + 4;
    while (at >= 9 && at + 11 <= b.size()) {
        FlvTag t;
        t.type = uchar(b[at]) & 0x1F; // the top bits mark filtered (encrypted) tags
        t.size = be(b, at + 1, 3);
        t.ms = double(be(b, at + 4, 3) | (uint32_t(uchar(b[at + 7])) << 24));
        t.body = at + 11;
        if (t.body + t.size > b.size())
            break;
        tags.push_back(t);
        at = t.body + t.size + 4;
    }
    return tags;
}

} // namespace swf
