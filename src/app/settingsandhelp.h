#pragma once
// The main window's side of the settings window, the thumbnail size menu, the thumbnail database
// manager and the Help menu: it creates the windows on first use, keeps them, and answers the
// settings window's questions over the main frame.

#include "settings/settingshost.h"

#include <QObject>

class QAction;
class TAboutWindow;
class TMainWin;
class TSettingsWindow;
class TTipsWindow;

class TMainSettingsHost final : public TSettingsHost {
public:
    explicit TMainSettingsHost(TMainWin& win) : FWin(win) {}

    QString SettingsFolder() const override;
    QString ExecutablePath() const override;
    QString ProgramFolder() const override;
    int SkinNumber() const override;
    int ThumbnailSizeIndex() const override;
    void RequestThumbnailSize(int sizeIndex) override;
    bool DatabaseOn() const override;
    QString DatabasePath() const override;
    QString RedirectedDatabaseFolder() const override;
    bool CreateDatabaseAt(const QString& path) override;
    bool WriteDatabaseLocation(bool databaseOn, const QString& folder) override;
    void CloseDatabase() override;
    void ShutDownForDatabaseChange(bool databaseOn) override;
    void RelistCurrentFolder() override;
    void HiddenFilesChanged(bool show) override;
    void RepaintVisibleList() override;
    void ApplyShowFileName() override;
    void SetFloatingHints(bool on) override;
    void ApplyAppearance() override;
    void SecondScreenChanged(bool on) override;
    bool IsAssociated() const override;
    QString SetAssociated(bool on) override;
    QWidget* DialogOwner() const override;
    void FavoritesChanged() override;

private:
    TMainWin& FWin;
};

class TSettingsAndHelp : public QObject {
    Q_OBJECT
public:
    // Connects the menu items once the main frame exists (end of the start-up sequence).
    explicit TSettingsAndHelp(TMainWin& win);
    ~TSettingsAndHelp() override;

    // `page` >= 0 opens the window on that page (4: the favorites).
    void ShowSettings(int page = -1);
    void ShowDatabaseManager();
    void ShowAbout();
    void ShowTips(bool modal);
    void ShowDocumentation();

private:
    void CheckSizeItem(int sizeIndex);

    TMainWin& FWin;
    TMainSettingsHost FHost;
    TSettingsWindow* FSettingsWindow = nullptr;
    TTipsWindow* FTipsWindow = nullptr;
};
