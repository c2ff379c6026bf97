/*
 * Turns frame captures into pictures on one worker thread. A request fills the single pending
 * slot, wakes the worker and returns without waiting for the drawing; the worker swaps the job
 * out, paints it with the mutex released and queues the picture to the receiver's thread. The
 * mutex guards the slot, the quit flag and the counters.
 */
#include "player/framerenderthread.h"

#include <QMetaObject>
#include <QPainter>

// thread_ is declared last in the class, so the mutex, slot and flags exist before run() touches
// them.
TFrameRenderThread::TFrameRenderThread(QObject* receiver, std::function<void(const QImage&, quint64)> deliver)
    : receiver_(receiver), deliver_(std::move(deliver)), thread_([this] { run(); })
{}

TFrameRenderThread::~TFrameRenderThread()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

quint64 TFrameRenderThread::request(swf::FrameCapture capture, QSize size, swf::ScaleMode mode, bool smooth,
                                    QColor fill)
{
    quint64 number;
    {
        std::lock_guard lock(mutex_);
        number = ++next_;
        // If 1 is being drawn and 2 waits, request 3 replaces 2 and dropped_ rises by one.
        if (pending_)
            ++dropped_;
        pending_ = Job{std::move(capture), size, mode, smooth, fill, number};
    }
    wake_.notify_one();
    return number;
}

quint64 TFrameRenderThread::rendered() const
{
    std::lock_guard lock(mutex_);
    return rendered_;
}

quint64 TFrameRenderThread::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

void TFrameRenderThread::run()
{
    while (true) {
        std::optional<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || pending_; });
            // Quit wins over a waiting job, which is discarded; a frame already being drawn is
            // finished before the join returns.
            if (quit_)
                return;
            job.swap(pending_);
        }
        if (job->size.isEmpty())
            continue;
        QImage image(job->size, QImage::Format_ARGB32_Premultiplied);
        image.fill(job->fill);
        try {
            QPainter painter(&image);
            if (job->smooth)
                painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            job->capture.render(painter, image.rect(), job->mode);
        } catch (...) {
            continue; // a frame that cannot be drawn is not shown
        }
        {
            std::lock_guard lock(mutex_);
            ++rendered_;
        }
        // Queued onto the receiver's thread.
        QMetaObject::invokeMethod(
            receiver_, [deliver = deliver_, image = std::move(image), n = job->number] { deliver(image, n); },
            Qt::QueuedConnection);
    }
}
