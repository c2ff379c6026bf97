#pragma once
// The wire between the thumbnail worker and a grabber helper process: one request (a movie's path,
// the picture size, the time the helper may spend), one reply (premultiplied ARGB pixels with the
// movie's facts, or why there is no picture). Every message is a header (magic, body length, both
// 32-bit little-endian) and a body; each side checks the magic and the length against the largest
// body it accepts before it reads the body, and checks every field against the body's size.

#include "thumbs/moviesnapshot.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace grabwire {

constexpr uint32_t kRequestMagic = 0x5147'4B4C; // "LKGQ" on the wire
constexpr uint32_t kReplyMagic = 0x5247'4B4C;   // "LKGR"
constexpr uint32_t kReadyMagic = 0x4847'4B4C;   // "LKGH": a helper's first message, empty body
constexpr int kHeaderBytes = 8;
constexpr int kMaxSide = 4096;
constexpr int kMaxPathBytes = 16 * 1024;
constexpr uint32_t kRequestFixedBytes = 16;
constexpr uint32_t kReplyFixedBytes = 20;
constexpr uint32_t kMaxRequestBody = kRequestFixedBytes + kMaxPathBytes;

struct TRequest {
    QString path;
    QSize size;
    uint32_t budgetMs = 0;
};

enum class TStatus : uint32_t {
    Picture = 0,   // pixels follow
    NoPicture = 1, // the movie loaded but drew nothing
    Unreadable = 2,
    Broken = 3,
    TimedOut = 4,
};

struct TReply {
    TStatus status = TStatus::NoPicture;
    int32_t frameCount = 0;
    bool loaded = false;
    QImage picture; // ARGB32 premultiplied when status is Picture
};

// Writes all of `bytes` to a socket, going on after interrupts; false when the peer is gone. A
// peer that died never raises SIGPIPE here.
bool WriteAll(int fd, const QByteArray& bytes);

// Whole messages, header included.
QByteArray EncodeRequest(const TRequest& request);
QByteArray EncodeReply(const TReply& reply);

// The body length of a header, or -1 when the magic is wrong or the length passes `maxBody`.
int64_t BodyLength(const char* header, uint32_t magic, uint32_t maxBody);
QByteArray EncodeReady();
// The largest reply body for a request of `size`.
uint32_t MaxReplyBody(QSize size);

// Parse a body; false when any field does not fit the body or the limits. A reply's picture may
// not be larger than `asked`.
bool DecodeRequestBody(const QByteArray& body, TRequest& request);
bool DecodeReplyBody(const QByteArray& body, QSize asked, TReply& reply);

// The reply a helper sends for what the engine made of a movie, and the frame a reply stands for.
TReply ReplyFromFrame(const TMovieFrame& frame);
TMovieFrame FrameFromReply(const TReply& reply);

} // namespace grabwire
