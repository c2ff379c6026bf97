#pragma once
// The real main window over a portable program folder (settings stay inside it), started on a
// folder of three fixture movies.

#include "wiretestenv.h"

#include "app/mainwin.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

// Catches what the program hands to the desktop (folders and files to open), so that nothing
// starts outside the test.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    TUrlCatcher();
    ~TUrlCatcher() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Closes every modal window that comes up while `action` runs; true when one came up.
bool RunExpectingModal(const std::function<void()>& action);

class MainWinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the window with `arguments` (default: the movie folder) and waits until the first
    // movie plays; `configure` changes the settings file first.
    void Start(QStringList arguments = {}, const std::function<void(TProgramSettings&)>& configure = {});
    TMainFrame& Frame() { return *win->Frame(); }
    QAction* Act(const char* name) { return win->MenuAction(QLatin1String(name)); }
    QString Dir(const QString& sub = {}) const { return dir.path() + u'/' + sub; }
    QString Movie(int i) const { return Dir(QStringLiteral("movies/m%1.swf").arg(i)); }

    QTemporaryDir dir;
    QString programFolder;
    std::unique_ptr<TMainWin> win;
    std::unique_ptr<TUrlCatcher> urls;
};
