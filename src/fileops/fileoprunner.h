#pragma once
// Runs a file operation on a worker thread while the user-interface thread keeps painting and
// shows a progress dialog that can cancel it. Returns when the operation has ended.

#include "fileops/fileoperation.h"

#include <functional>

class QWidget;

struct TFileOpRunOptions {
    // Who answers questions; dialogs owned by the owner window when null.
    TFileOpPrompts* Prompts = nullptr;
    // Called with the operation before it starts (tests put their fault hooks here).
    std::function<void(TFileOperation&)> Configure;
    // The progress dialog appears only when the operation lasts longer than this.
    int ProgressDelayMs = 400;
};

// The progress dialog's title for an operation ("Copying...", "Moving...", "Deleting...").
QString ProgressTitle(TFileOpKind kind);

TFileOpResult RunFileOperation(QWidget* owner, const TFileOpRequest& request, const TFileOpRunOptions& options = {});

// True while an operation runs; a second one is refused meanwhile.
bool FileOperationRunning();
