/*
 * Hands the operation to a worker thread and spins a nested event loop here until the worker's
 * finished signal ends it. Meanwhile a timer copies the operation's progress counters into the
 * dialog, and a cancel click goes back only as a request, so the loop still waits for the worker.
 * One flag covers the whole run, because the nested loop keeps delivering user events that could
 * start a second operation.
 */
#include "fileops/fileoprunner.h"

#include "fileops/fileopdialogs.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

bool gRunning = false;

} // namespace

QString ProgressTitle(TFileOpKind kind)
{
    switch (kind) {
    case TFileOpKind::Copy:
        return QStringLiteral("Copying...");
    case TFileOpKind::Move:
        return QStringLiteral("Moving...");
    case TFileOpKind::Delete:
        return QStringLiteral("Deleting...");
    }
    return QString();
}

bool FileOperationRunning() { return gRunning; }

TFileOpResult RunFileOperation(QWidget* owner, const TFileOpRequest& request, const TFileOpRunOptions& options)
{
    if (gRunning) {
        TFileOpResult refused;
        refused.Failed = true;
        refused.Errors.append(QStringLiteral("Another file operation is still running."));
        return refused;
    }
    gRunning = true;
    // Clears the flag on each way out, exceptions included. Declared before the operation, it is
    // destroyed after it.
    struct Release {
        ~Release() { gRunning = false; }
    } release;

    std::unique_ptr<TDialogPrompts> dialogs;
    TFileOpPrompts* prompts = options.Prompts;
    if (!prompts) {
        dialogs = std::make_unique<TDialogPrompts>(owner);
        prompts = dialogs.get();
    }
    TFileOperation operation(request, *prompts);
    if (options.Configure)
        options.Configure(operation);

    QProgressDialog progress(owner);
    progress.setObjectName(QStringLiteral("FileOperationProgress"));
    progress.setWindowTitle(ProgressTitle(request.Kind));
    progress.setWindowModality(Qt::WindowModal);
    // With both switches off, reaching the maximum of 1000 neither resets nor hides the dialog.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setRange(0, 1000);
    progress.setValue(0);
    progress.hide();
    QObject::connect(&progress, &QProgressDialog::canceled, [&operation] { operation.Cancel(); });

    TFileOpResult result;
    QEventLoop loop;
    // The worker writes result and this thread reads it only after wait(), so it needs no lock.
    QThread* worker = QThread::create([&] { result = operation.Run(); });
    // The loop lives in this thread, so quit arrives as a queued event and is not lost if the
    // worker ends before exec() starts.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);

    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress.wasCanceled())
            operation.Cancel();
        TFileOpProgress& p = operation.Progress();
        const qint64 total = p.BytesTotal.load();
        const int items = p.ItemsTotal.load();
        int value = 0;
        // Scaled to 0..1000: 1500 of 6000 bytes gives 250. With a byte total of zero the items
        // count instead, and 3 of 4 gives 750.
        if (total > 0)
            value = int(qMin<qint64>(1000, p.BytesDone.load() * 1000 / total));
        else if (items > 0)
            value = p.ItemsDone.load() * 1000 / items;
        progress.setValue(value);
        progress.setLabelText(p.CurrentName());
        if (!progress.isVisible() && clock.elapsed() >= options.ProgressDelayMs && !operation.CancelRequested())
            progress.show();
    });
    poll.start();
    worker->start();
    loop.exec();
    // The finished signal comes just before the thread really ends, and deleting a QThread that
    // still runs aborts the program.
    worker->wait();
    delete worker;
    poll.stop();
    progress.hide();
    return result;
}
