#pragma once
// The about box: version, the engine that plays the movies and the licences of the libraries the
// program is built on. Enter or Esc closes it.

#include <QDialog>

class QPushButton;
class QTextBrowser;

class TAboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit TAboutWindow(QWidget* parent = nullptr);

    // "Version 2.2"
    static QString VersionText();
    // The libraries in use with their licences, as HTML.
    static QString LicencesHtml();
    // One paragraph about the built-in engine.
    static QString EngineText();

    QPushButton* BntClose() const { return FBntClose; }
    QPushButton* BntDocumentation() const { return FBntDocumentation; }

signals:
    void DocumentationRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* FBntClose;
    QPushButton* FBntDocumentation;
};
