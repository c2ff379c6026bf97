/*
 * Turns thumbnail requests and replies into length-prefixed byte messages and back, and maps a
 * grab's result to a reply and a reply to a frame. An encoder builds the body first, since the
 * header in front of it carries the body's length. On the receiving side BodyLength judges the
 * 8-byte header, and a decoder then takes the body alone, without the header. The fixed fields sit
 * at the same offsets in encoder and decoder, so a change to one needs the same change in the
 * other. No state is kept between calls.
 */
#include "thumbs/grabprotocol.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/types.h>

namespace grabwire {
namespace {

void Put32(QByteArray& out, uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

uint32_t Get32(const char* at) { return qFromLittleEndian<uint32_t>(at); }

// The length counts the body only: a 21-byte body makes a 29-byte message.
QByteArray WithHeader(uint32_t magic, const QByteArray& body)
{
    QByteArray message;
    message.reserve(kHeaderBytes + body.size());
    Put32(message, magic);
    Put32(message, uint32_t(body.size()));
    message.append(body);
    return message;
}

} // namespace

QByteArray EncodeRequest(const TRequest& request)
{
    // Converted first because the length field counts UTF-8 bytes, which can outnumber the
    // characters of the string.
    const QByteArray path = request.path.toUtf8();
    QByteArray body;
    Put32(body, uint32_t(request.size.width()));
    Put32(body, uint32_t(request.size.height()));
    Put32(body, request.budgetMs);
    Put32(body, uint32_t(path.size()));
    body.append(path);
    return WithHeader(kRequestMagic, body);
}

QByteArray EncodeReady() { return WithHeader(kReadyMagic, QByteArray()); }

QByteArray EncodeReply(const TReply& reply)
{
    QImage picture;
    if (reply.status == TStatus::Picture)
        picture = reply.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray body;
    // A picture that is null after the conversion goes out as NoPicture, because DecodeReplyBody
    // refuses a Picture status with a zero side.
    Put32(body, uint32_t(picture.isNull() && reply.status == TStatus::Picture ? TStatus::NoPicture : reply.status));
    Put32(body, uint32_t(reply.frameCount));
    Put32(body, reply.loaded ? 1 : 0);
    Put32(body, uint32_t(picture.width()));
    Put32(body, uint32_t(picture.height()));
    body.reserve(body.size() + qsizetype(picture.width()) * picture.height() * 4);
    for (int y = 0; y < picture.height(); ++y) {
        const uint32_t* line = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
        // On a little-endian machine the pixel words already have the wire's byte order, so a
        // whole row is copied at once. Going row by row leaves out any padding between scan lines.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            body.append(reinterpret_cast<const char*>(line), qsizetype(picture.width()) * 4);
        } else {
            for (int x = 0; x < picture.width(); ++x)
                Put32(body, line[x]);
        }
    }
    return WithHeader(kReplyMagic, body);
}

// Reads eight bytes at `header` without a size check, so the caller must have the full header in
// hand.
int64_t BodyLength(const char* header, uint32_t magic, uint32_t maxBody)
{
    if (Get32(header) != magic)
        return -1;
    const uint32_t length = Get32(header + 4);
    return length > maxBody ? -1 : int64_t(length);
}

// For 160 x 120 this gives 20 + 160 * 120 * 4 = 76820. Clamping both sides to 4096 keeps the
// largest result at 67108884, well within 32 bits; a negative side counts as 0.
uint32_t MaxReplyBody(QSize size)
{
    const uint64_t w = uint64_t(std::clamp(size.width(), 0, kMaxSide));
    const uint64_t h = uint64_t(std::clamp(size.height(), 0, kMaxSide));
    return uint32_t(kReplyFixedBytes + w * h * 4);
}

bool DecodeRequestBody(const QByteArray& body, TRequest& request)
{
    if (uint32_t(body.size()) < kRequestFixedBytes)
        return false;
    const char* at = body.constData();
    const uint32_t width = Get32(at), height = Get32(at + 4), pathBytes = Get32(at + 12);
    if (width < 1 || height < 1 || width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide))
        return false;
    // The range test comes first, so the sum after it cannot wrap. The length must match exactly:
    // a 5-byte path needs a 21-byte body, and trailing bytes are refused.
    if (pathBytes < 1 || pathBytes > uint32_t(kMaxPathBytes) || kRequestFixedBytes + pathBytes != uint32_t(body.size()))
        return false;
    request.size = QSize(int(width), int(height));
    request.budgetMs = Get32(at + 8);
    request.path = QString::fromUtf8(at + kRequestFixedBytes, int(pathBytes));
    // A NUL inside the path is refused, as C file calls would end the name there. By now `request`
    // is already filled in, so its contents count only when the result is true.
    return !request.path.contains(QChar(0));
}

bool DecodeReplyBody(const QByteArray& body, QSize asked, TReply& reply)
{
    if (uint32_t(body.size()) < kReplyFixedBytes)
        return false;
    const char* at = body.constData();
    const uint32_t status = Get32(at);
    // Checked before the cast below, so that TStatus never holds a value outside its enumerators.
    if (status > uint32_t(TStatus::TimedOut))
        return false;
    const uint32_t width = Get32(at + 12), height = Get32(at + 16);
    if (width > uint32_t(std::max(0, asked.width())) || height > uint32_t(std::max(0, asked.height())))
        return false;
    // Computed in 64 bits so that large sides cannot wrap to a small size that happens to match.
    // This check is what keeps the pixel copy below inside the body.
    if (uint64_t(body.size()) != kReplyFixedBytes + uint64_t(width) * height * 4)
        return false;
    reply.status = TStatus(status);
    reply.frameCount = int32_t(Get32(at + 4));
    reply.loaded = Get32(at + 8) != 0;
    reply.picture = QImage();
    if (reply.status == TStatus::Picture) {
        if (width == 0 || height == 0)
            return false;
        QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return false;
        const char* pixels = at + kReplyFixedBytes;
        for (int y = 0; y < int(height); ++y) {
            uint32_t* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                std::memcpy(line, pixels, size_t(width) * 4);
                pixels += size_t(width) * 4;
            } else {
                for (int x = 0; x < int(width); ++x, pixels += 4)
                    line[x] = Get32(pixels);
            }
        }
        reply.picture = std::move(picture);
    } else if (width != 0 || height != 0) {
        return false;
    }
    // The count travels as an unsigned word, so 0xFFFFFFFF arrives as -1 and is refused. Like the
    // picture checks, this comes after fields of `reply` were set; a false result can leave it
    // partly filled.
    return reply.frameCount >= 0;
}

// A picture outranks the failure field: a frame that has one is sent as Picture whatever `failure`
// says.
TReply ReplyFromFrame(const TMovieFrame& frame)
{
    TReply reply;
    reply.frameCount = frame.frameCount;
    reply.loaded = frame.loaded;
    if (!frame.picture.isNull()) {
        reply.status = TStatus::Picture;
        reply.picture = frame.picture;
        return reply;
    }
    switch (frame.failure) {
    case TGrabFailure::Unreadable:
        reply.status = TStatus::Unreadable;
        break;
    case TGrabFailure::Broken:
        reply.status = TStatus::Broken;
        break;
    // The wire has no status for a cancelled grab, so it travels as TimedOut and FrameFromReply
    // gives back TimedOut, not Cancelled.
    case TGrabFailure::TimedOut:
    case TGrabFailure::Cancelled:
        reply.status = TStatus::TimedOut;
        break;
    case TGrabFailure::None:
        reply.status = TStatus::NoPicture;
        break;
    }
    return reply;
}

TMovieFrame FrameFromReply(const TReply& reply)
{
    TMovieFrame frame;
    frame.frameCount = reply.frameCount;
    frame.loaded = reply.loaded;
    switch (reply.status) {
    case TStatus::Picture:
        frame.picture = reply.picture;
        break;
    case TStatus::NoPicture:
        break;
    case TStatus::Unreadable:
        frame.readable = false;
        frame.failure = TGrabFailure::Unreadable;
        break;
    case TStatus::Broken:
        frame.failure = TGrabFailure::Broken;
        break;
    case TStatus::TimedOut:
        frame.failure = TGrabFailure::TimedOut;
        break;
    }
    return frame;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from `done`. After a false
        // result the peer may hold part of a message, and the stream is no longer at a message
        // boundary.
        const ssize_t put = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += put;
    }
    return true;
}

} // namespace grabwire
