#pragma once
// The main window's bottom bar: the maker's link on the left, the file being played on the right.

#include <QStatusBar>

class QLabel;

class TMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TMainStatusBar(QWidget* parent = nullptr);

    void SetFilePanelText(const QString& text);
    QString FilePanelText() const;
    void SetLinkPanelText(const QString& text);
    QString LinkPanelText() const;

signals:
    void LinkPanelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* FLinkPanel;
    QLabel* FFilePanel;
};
