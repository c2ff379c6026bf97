#pragma once
// Shown instead of the main window when the player engine cannot run.

#include <QDialog>

class TFlashNotInstalled : public QDialog {
    Q_OBJECT
public:
    explicit TFlashNotInstalled(QWidget* parent = nullptr);
};
