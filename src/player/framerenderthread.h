#pragma once
// Draws a player's frames on a thread of its own and hands the finished pictures back to the
// widget's thread. Only the newest request waits: one still waiting when a newer comes is dropped,
// so a movie too heavy to draw at its frame rate loses drawn frames, never timeline frames.

#include "swf/movie.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class TFrameRenderThread {
public:
    // `deliver` runs on `receiver`'s thread with each finished picture and its request number; it
    // is not called once the receiver is gone.
    TFrameRenderThread(QObject* receiver, std::function<void(const QImage&, quint64)> deliver);
    ~TFrameRenderThread();
    TFrameRenderThread(const TFrameRenderThread&) = delete;
    TFrameRenderThread& operator=(const TFrameRenderThread&) = delete;

    // Returns the request's number (rising).
    quint64 request(swf::FrameCapture capture, QSize size, swf::ScaleMode mode, bool smooth, QColor fill);

    quint64 rendered() const;
    quint64 dropped() const;

private:
    struct Job {
        swf::FrameCapture capture;
        QSize size;
        swf::ScaleMode mode;
        bool smooth;
        QColor fill;
        quint64 number;
    };
    void run();

    QObject* receiver_; // outlives the thread: its owner joins it first
    std::function<void(const QImage&, quint64)> deliver_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool quit_ = false;
    quint64 next_ = 0;
    quint64 rendered_ = 0;
    quint64 dropped_ = 0;
    std::thread thread_;
};
