#pragma once
// "Mouse & Keyboard Use": the picture "Tips.db" shipped with the program in a view scrolled by
// the mouse, with "Documentation" and "Close". The window is made once and kept; the scroll
// position survives closing and opening again.

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

class TTipsWindow : public QDialog {
    Q_OBJECT
public:
    // `tipsFile` is the picture's path (empty or missing: "Tips.db NOT found!" on show).
    explicit TTipsWindow(const QString& tipsFile, QWidget* parent = nullptr);

    QScrollArea* View() const { return FView; }
    QPushButton* BntDocumentation() const { return FBntDocumentation; }
    QPushButton* BntClose() const { return FBntClose; }
    bool PictureLoaded() const;

    // The scroll position kept for the next show (process-wide, 0 at first).
    static int SavedScrollPosition();

signals:
    void DocumentationRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LayOut();
    void SaveScroll();

    QString FTipsFile;
    QScrollArea* FView;
    QLabel* FPicture;
    QPushButton* FBntDocumentation;
    QPushButton* FBntClose;
};
