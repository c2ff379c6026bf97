#pragma once
// What the settings window asks of the running program. The window edits the settings object
// and the two lists itself; everything that reaches beyond them (the thumbnail size and database,
// the lists on screen, the association, the monitors) goes through this interface, so that the
// window works with a stand-in in tests and with the main frame in the program.
//
// Every call must return without throwing.

#include <QImage>
#include <QString>

class QWidget;

class TSettingsHost {
public:
    virtual ~TSettingsHost() = default;

    // ---- Folders and program ----
    virtual QString SettingsFolder() const = 0; // with a trailing "/"
    virtual QString ExecutablePath() const { return {}; }
    virtual QString ProgramFolder() const { return {}; }
    virtual int SkinNumber() const { return 5; }
    virtual int MonitorCount() const; // the screens Qt knows

    // ---- Thumbnail size and database ----
    virtual int ThumbnailSizeIndex() const { return 2; } // index of the size in force
    virtual void RequestThumbnailSize(int sizeIndex) {}  // asks and applies as the size boxes do
    virtual bool DatabaseOn() const { return true; }
    virtual QString DatabasePath() const { return {}; } // full path of "VURovid.db"
    // The folder "DBPath.db" names when it exists (trailing "/"), else empty.
    virtual QString RedirectedDatabaseFolder() const { return {}; }
    virtual bool CreateDatabaseAt(const QString& path) { return false; }
    virtual bool WriteDatabaseLocation(bool databaseOn, const QString& folder) { return false; }
    // Stops the worker, flushes and releases the database file.
    virtual void CloseDatabase() {}
    // Takes `databaseOn`, saves the frame's state and the settings, and ends the program.
    virtual void ShutDownForDatabaseChange(bool databaseOn) {}

    // ---- Effects of confirmed changes ----
    virtual void RelistCurrentFolder() {}         // folder thumbnails changed
    virtual void HiddenFilesChanged(bool show) {} // refresh due, tree follows
    virtual void RepaintVisibleList() {}
    virtual void ApplyShowFileName() {}
    virtual void SetFloatingHints(bool on) {}
    virtual void FavoritesChanged() {}  // rebuild the favorites menu
    virtual void ExProgramsChanged() {} // rebuild the programs menu
    virtual void SecondScreenChanged(bool on) {}
    virtual void ApplyAppearance() {}     // colours, fonts, borders
    virtual QImage SamplePicture() const; // picture of the preview

    // ---- Association ----
    virtual bool IsAssociated() const { return false; }
    // Associates or un-associates and tells the desktop; returns a message for the user when it
    // could not be done (empty on success).
    virtual QString SetAssociated(bool on) { return {}; }

    virtual QWidget* DialogOwner() const { return nullptr; }
};
