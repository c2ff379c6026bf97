#pragma once
// The settings window: six pages that edit the settings object, the favorites and the external
// programs, the thumbnail database's use and place, the association and the second monitor.
// Every show loads from the settings; nothing is stored before OK, and Cancel or Esc drop every
// edit. A change of the database choice ends the program (through the host).

#include "settings/exprogram.h"
#include "settings/programsettings.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;
class TSettingsHost;
class TColorPanel;
class TThumbnailPreview;

class TSettingsWindow : public QDialog {
    Q_OBJECT
public:
    TSettingsWindow(TProgramSettings& settings, TExProgramList& favorites, TExProgramList& exPrograms,
                    TSettingsHost& host, QWidget* parent = nullptr);
    ~TSettingsWindow() override;

    // Loads every control from the settings (also done by every show).
    void FormShow();
    // OK: validates, stores and applies. Leaves the dialog open when a check fails.
    void BntOKClick();
    // Reset: the defaults of the current page.
    void BntResetClick();
    // True once OK has stored the settings (since the window last showed).
    bool Stored() const { return FStored; }

    // The pages' names, in order: "Viewer", "Thumbnail", "Dual Monitor", "Associations",
    // "Favorites", "Programs".
    QTabWidget* Pages() const { return FPages; }

    // Choosers the window uses; replaced by tests. Empty results mean "cancelled".
    std::function<QString(const QString& instruction, const QString& start)> ChooseFolder;
    std::function<std::optional<QColor>(const QColor& initial)> ChooseColor;
    std::function<QString(const QString& start)> ChooseProgramFile;
    // Display name for a favorite folder (nullopt when cancelled).
    std::function<std::optional<QString>(const QString& folder, const QString& proposed)> EditFavoriteName;
    // Name and parameters of an external program (nullopt when cancelled).
    std::function<std::optional<std::pair<QString, QString>>(const QString& path, const QString& name,
                                                             const QString& parameters)>
        EditExProgram;

    // Scheme table rows: 1 White, 2 Bright, 3 Gray, 4 Dark.
    void ApplyColorScheme(int scheme);

    // Preview paint (also used by tests through grab()).
    void PaintPreview(class QPainter& painter, const QRect& box);
    bool PreviewSelected() const { return FPreviewSelected; }
    void PreviewMouseDown(const QPoint& point);
    bool AppearanceChanged() const { return FAppearanceChanged; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildViewerPage();
    void BuildThumbnailPage();
    void BuildDualMonitorPage();
    void BuildAssociationsPage();
    void BuildFavoritesPage();
    void BuildProgramsPage();
    void PlaceBottomButtons();
    void StartFolderListChange();
    void DatabaseBoxChange();
    void MarkAppearance();
    void FavoritesSelectionChange();
    void ProgramsSelectionChange();
    void FavAdd();
    void FavRemove();
    void FavClear();
    void FavMove(int delta);
    void FavItemEdited(QTreeWidgetItem* item, int column);
    void ProgAdd();
    void ProgEditLater();
    void ProgEdit();
    void ProgRemove();
    void ProgClear();
    void ProgMove(int delta);
    bool RemoveSelectedRow(QTreeWidget* list);
    bool ClearRows(QTreeWidget* list);
    bool MoveRow(QTreeWidget* list, int delta);
    void AppendProgramRow(const QString& name, const QString& path, const QString& parameters);
    QRect PreviewCell(const QRect& box) const;
    bool DatabaseChoiceChanged(QString& newPath) const;
    bool RunDatabaseStep(const QString& oldPath, const QString& newPath);
    QWidget* Owner();

    TProgramSettings& FSettings;
    TExProgramList& FFavorites;
    TExProgramList& FExPrograms;
    TSettingsHost& FHost;

    QTabWidget* FPages = nullptr;
    QPushButton* FBntReset = nullptr;
    QPushButton* FBntOK = nullptr;
    QPushButton* FBntCancel = nullptr;

    // Viewer
    QComboBox* startFolderList = nullptr;
    QLineEdit* startupFolderName = nullptr;
    QPushButton* BntFolderSelect = nullptr;
    QCheckBox* ChkConfirmOnESCExit = nullptr;
    QCheckBox* ChkShowHiddenFiles = nullptr;
    QCheckBox* ChkAutoHideCursor = nullptr;
    QCheckBox* ChkShowWinTaskBar = nullptr;
    QComboBox* LaunchMode = nullptr;
    QComboBox* DefaultBrowserStyleList = nullptr;
    QComboBox* FoldersInBrowser = nullptr;
    QComboBox* SingleFileDeletionList = nullptr;
    // Thumbnail
    QCheckBox* ChkUseThumbnailDatabase = nullptr;
    QLabel* DBPathLabel = nullptr;
    QLineEdit* DBPath = nullptr;
    QPushButton* BntDBPathSelect = nullptr;
    QComboBox* ThumbnailSizeListBox = nullptr;
    QComboBox* ThumbNailBorder = nullptr;
    TColorPanel* BrowserBKColor = nullptr;
    TColorPanel* BrowserTextColor = nullptr;
    TColorPanel* SizeLabelColor = nullptr;
    TColorPanel* BorderColor = nullptr;
    TColorPanel* SelectedBorderColor = nullptr;
    TColorPanel* FolderTreeBKColor = nullptr;
    TColorPanel* FolderTreeTextColor = nullptr;
    QCheckBox* ChkShowThumbFilename = nullptr;
    QCheckBox* ChkShowFloatingHintBox = nullptr;
    QCheckBox* HotTrack = nullptr;
    QComboBox* LayoutColorScheme = nullptr;
    TThumbnailPreview* ThumbnailBox = nullptr;
    // Dual monitor
    QCheckBox* ChkPreviewOn2ndScreen = nullptr;
    QLabel* NoSecondMonitor = nullptr;
    QLabel* SecondMonitorNote = nullptr;
    // Associations
    QCheckBox* chkJPGRegister = nullptr;
    // Favorites
    QTreeWidget* FavListView = nullptr;
    QPushButton* BntFavAdd = nullptr;
    QPushButton* BntFavRemove = nullptr;
    QPushButton* BntFavClear = nullptr;
    QPushButton* BntFavUp = nullptr;
    QPushButton* BntFavDown = nullptr;
    // Programs
    QTreeWidget* ListView = nullptr;
    QPushButton* BntProgAdd = nullptr;
    QPushButton* BntProgEdit = nullptr;
    QPushButton* BntProgRemove = nullptr;
    QPushButton* BntProgClear = nullptr;
    QPushButton* BntProgUp = nullptr;
    QPushButton* BntProgDown = nullptr;
    QTimer* FEditTimer = nullptr;
    bool FEditTimerBusy = false;

    bool FDialogShown = false;
    bool FFavoritesChanged = false;
    bool FProgramsChanged = false;
    bool FAppearanceChanged = false;
    bool FPreviewSelected = false;
    bool FAssociatedAtShow = false;
    bool FLoading = false;
    bool FStored = false;
    QImage FSample;
};
