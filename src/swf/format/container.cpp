#include "swf/format/container.h"

#include "swf/format/limits.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace swf {
namespace {

constexpr int kHeaderSize = 8;

// Inflates as much as the stream yields, up to `limit` bytes. A damaged or cut stream keeps
// what was decoded before the damage.
QByteArray inflateBounded(const uint8_t* data, size_t len, size_t limit)
{
    QByteArray out;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return out;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(std::min<size_t>(len, 0x7fffffff));
    std::vector<char> chunk(256 * 1024);
    while (size_t(out.size()) < limit) {
        size_t want = std::min(chunk.size(), limit - size_t(out.size()));
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = uInt(want);
        int rc = inflate(&zs, Z_NO_FLUSH);
        size_t got = want - zs.avail_out;
        out.append(chunk.data(), qsizetype(got));
        if (rc != Z_OK || (got == 0 && zs.avail_in == 0))
            break;
    }
    inflateEnd(&zs);
    return out;
}

// Ceiling for liblzma's own allocations; with the dictionary clamped below it is never reached by
// a movie we would load anyway.
constexpr uint64_t kMaxLzmaDecoderMemory = 512ull * 1024 * 1024;

// ZWS bodies are raw LZMA1 streams with the 5 property bytes stored separately. We hand the
// decoder a synthesized .lzma header (properties + unknown size) so it accepts the stream.
QByteArray unlzmaBounded(const uint8_t* props, const uint8_t* data, size_t len, size_t limit)
{
    QByteArray out;
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&ls, kMaxLzmaDecoderMemory) != LZMA_OK)
        return out;
    uint8_t header[13];
    std::memcpy(header, props, 5);
    // The stored dictionary size is only a request: matches can never reach back past the start
    // of the output, so a dictionary larger than the output we accept buys nothing. Clamping it
    // keeps a hostile header from making the decoder allocate gigabytes.
    uint32_t dictionary =
        uint32_t(header[1]) | uint32_t(header[2]) << 8 | uint32_t(header[3]) << 16 | uint32_t(header[4]) << 24;
    const uint32_t enough = uint32_t(std::max<size_t>(limit, 4096));
    if (dictionary > enough) {
        for (int i = 0; i < 4; ++i)
            header[1 + i] = uint8_t(enough >> (8 * i));
    }
    std::memset(header + 5, 0xff, 8);
    std::vector<uint8_t> input(13 + len);
    std::memcpy(input.data(), header, 13);
    if (len)
        std::memcpy(input.data() + 13, data, len);
    ls.next_in = input.data();
    ls.avail_in = input.size();
    std::vector<char> chunk(256 * 1024);
    while (size_t(out.size()) < limit) {
        size_t want = std::min(chunk.size(), limit - size_t(out.size()));
        ls.next_out = reinterpret_cast<uint8_t*>(chunk.data());
        ls.avail_out = want;
        lzma_ret rc = lzma_code(&ls, ls.avail_in ? LZMA_RUN : LZMA_FINISH);
        size_t got = want - ls.avail_out;
        out.append(chunk.data(), qsizetype(got));
        if (rc != LZMA_OK || got == 0)
            break;
    }
    lzma_end(&ls);
    return out;
}

} // namespace

bool openContainer(const QByteArray& file, Container& out, QString* error)
{
    auto fail = [&](const QString& msg) {
        if (error)
            *error = msg;
        return false;
    };
    if (file.size() < kHeaderSize)
        return fail(QStringLiteral("not a SWF file (too short)"));
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    if (p[1] != 'W' || p[2] != 'S')
        return fail(QStringLiteral("not a SWF file (bad signature)"));
    switch (p[0]) {
    case 'F':
        out.compression = Compression::None;
        break;
    case 'C':
        out.compression = Compression::Zlib;
        break;
    case 'Z':
        out.compression = Compression::Lzma;
        break;
    default:
        return fail(QStringLiteral("not a SWF file (bad signature)"));
    }
    out.version = p[3];
    out.declaredLength = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    size_t expected = out.declaredLength > kHeaderSize ? out.declaredLength - kHeaderSize : 0;
    size_t limit = std::min(expected, limits::kMaxMovieBytes);
    size_t rest = size_t(file.size()) - kHeaderSize;

    switch (out.compression) {
    case Compression::None:
        // A lying length may be shorter than the file; the tags still end at End. Read what the
        // file holds, bounded.
        out.body = file.mid(kHeaderSize, qsizetype(std::min(rest, limits::kMaxMovieBytes)));
        break;
    case Compression::Zlib:
        out.body = inflateBounded(p + kHeaderSize, rest, limit);
        break;
    case Compression::Lzma:
        // 4-byte compressed length, then 5 property bytes.
        if (rest < 9)
            return fail(QStringLiteral("not a SWF file (LZMA header cut short)"));
        out.body = unlzmaBounded(p + kHeaderSize + 4, p + kHeaderSize + 9, rest - 9, limit);
        break;
    }
    out.truncated = size_t(out.body.size()) < expected;
    if (out.body.isEmpty())
        return fail(QStringLiteral("damaged SWF file (no data after the header)"));
    return true;
}

} // namespace swf
