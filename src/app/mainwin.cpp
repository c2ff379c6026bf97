#include "app/mainwin.h"

#if __has_include("app/programsettings.h")
#include "app/programsettings.h"
#define LK_HAVE_SETTINGS 1
#endif

#include <QAction>
#include <QMenu>

namespace {
TMainWin* gMainWin = nullptr;
}

TMainWin::TMainWin(const QStringList& arguments, QWidget* parent) : QMainWindow(parent), FArguments(arguments)
{
    gMainWin = this;
}

TMainWin::~TMainWin()
{
#ifdef LK_HAVE_SETTINGS
    delete FSettings;
#endif
    if (gMainWin == this)
        gMainWin = nullptr;
}

TMainWin* TMainWin::Instance() { return gMainWin; }
TProgramSettings& TMainWin::Settings() { return *FSettings; }
QString TMainWin::ProgramFolder() const { return FProgramFolder; }
QString TMainWin::SettingsFolder() const { return FSettingsFolder; }
TMainFrame* TMainWin::Frame() const { return FFrame; }
bool TMainWin::Ready() const { return FReady; }
bool TMainWin::StartedWithFile() const { return FStartedWithFile; }
QString TMainWin::FileArgument() const { return FFileArgument; }
TCommandLineRect TMainWin::CommandLineRect() const { return FCommandLineRect; }
bool TMainWin::KeepBrowser() const { return FKeepBrowser; }
void TMainWin::SetKeepBrowser(bool keep) { FKeepBrowser = keep; }
void TMainWin::SetFilePanelText(const QString&) {}
QString TMainWin::FilePanelText() const { return {}; }
void TMainWin::SetLinkPanelText(const QString&) {}
void TMainWin::ShowGauge(int) {}
void TMainWin::SetGaugeProgress(int) {}
void TMainWin::HideGauge() {}
void TMainWin::ShowBusyCursor() {}
void TMainWin::ShowNormalCursor() {}
void TMainWin::ActivateMainWindow() {}
void TMainWin::CenterOnMainMonitor(QWidget*) const {}
void TMainWin::SetClientSize(QWidget*, int, int) {}
int TMainWin::SecondMonitorIndex() const { return -1; }
QAction* TMainWin::MenuAction(const QString&) const { return nullptr; }
QMenu* TMainWin::FavoritesMenu() const { return nullptr; }
QMenu* TMainWin::ExternalProgramsMenu() const { return nullptr; }
QMenu* TMainWin::BrowserStyleMenu() const { return nullptr; }
void TMainWin::ApplySkin(const QString&) {}
int TMainWin::CurrentSkin() const { return FSkinNo; }
void TMainWin::ExitOnEscape() {}
void TMainWin::HandleActivateMessage() {}
int TMainWin::HandlePathMessage(const QByteArray&) { return 1; }
void TMainWin::showEvent(QShowEvent* e) { QMainWindow::showEvent(e); }
void TMainWin::changeEvent(QEvent* e) { QMainWindow::changeEvent(e); }
void TMainWin::closeEvent(QCloseEvent* e) { QMainWindow::closeEvent(e); }
void TMainWin::keyPressEvent(QKeyEvent* e) { QMainWindow::keyPressEvent(e); }
bool TMainWin::eventFilter(QObject* w, QEvent* e) { return QMainWindow::eventFilter(w, e); }
void TMainWin::RunStartupSequence() {}
void TMainWin::RestorePlacement() {}
void TMainWin::SavePlacement() {}
void TMainWin::ReadCommandLine(const QStringList&) {}
QString TMainWin::ChooseStartFolder() const { return {}; }
