/*
 * Runs the settings dialog: six tab pages built once in the constructor, filled from the settings
 * object and the host by FormShow() at each show, and written back by BntOKClick(). Until OK the
 * edits live in the controls and list rows, apart from range repairs in FormShow() and the start
 * folder remembered by ProgAdd(). Three flags (appearance, favorites, programs) record what the
 * user touched, so that OK rebuilds lists and refreshes the running program just where needed. A
 * changed database choice takes its own path through RunDatabaseStep(), which ends the program.
 * Effects outside the settings and lists go through FHost.
 */
#include "settings/settingswindow.h"

#include "fileops/messageboxes.h"
#include "fileops/pathhelpers.h"
#include "fileops/texthelpers.h"
#include "fileops/windowhelpers.h"
#include "settings/colorpanel.h"
#include "settings/settingshost.h"
#include "settings/settingsprompts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Tab control and buttons are placed from these two sizes; the pages get 630 - 16 = 614 by 470 -
// 56 = 414, tab bar included.
constexpr int kClientWidth = 630;
constexpr int kClientHeight = 470;

// The values are tab indices, so their order must match the order of the Build...Page() calls in
// the constructor.
enum Page { ViewerPage, ThumbnailPage, DualMonitorPage, AssociationsPage, FavoritesPage, ProgramsPage };

// The position in this list is the thumbnail size index 0..4. The three arrays below are read with
// the same index, so a new size needs an entry in all four.
const QStringList kSizeTexts = {QStringLiteral("60 x 45"), QStringLiteral("80 x 60"), QStringLiteral("120 x 90"),
                                QStringLiteral("160 x 120"), QStringLiteral("200 x 150")};
constexpr QSize kThumbBoxes[] = {{60, 45}, {80, 60}, {120, 90}, {160, 120}, {200, 150}};
constexpr QSize kPreviewCells[] = {{78, 64}, {98, 91}, {138, 124}, {178, 154}, {218, 184}};
constexpr int kPictureTop[] = {5, 6, 8, 8, 8};

// Packs red into the lowest byte, as TColor is stored: Rgb(49, 106, 197) gives 0xC56A31.
TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// One preset of the colour scheme list. The table below fills the members by position, so their
// order must not change on its own.
struct TScheme {
    TColor Background, FileName, Border, SelectedBorder, SizeLabel, TreeBackground, TreeText;
    bool HotTrack;
};

// White, Bright, Gray, Dark.
const TScheme kSchemes[] = {
    {Rgb(255, 255, 255), 0, Rgb(192, 192, 192), Rgb(49, 106, 197), Rgb(80, 80, 80), Rgb(255, 255, 255), 0, true},
    {Rgb(235, 235, 235), 0, Rgb(160, 160, 160), Rgb(49, 106, 197), Rgb(80, 80, 80), Rgb(235, 235, 235), 0, true},
    {Rgb(97, 97, 97), Rgb(230, 230, 230), Rgb(192, 192, 192), Rgb(238, 88, 38), Rgb(220, 220, 220), Rgb(97, 97, 97),
     Rgb(230, 230, 230), false},
    {Rgb(30, 30, 30), Rgb(220, 220, 220), Rgb(192, 192, 192), Rgb(238, 88, 38), Rgb(210, 210, 210), Rgb(30, 30, 30),
     Rgb(220, 220, 220), false},
};

// The parent owns the new box. For most lists the position of an entry is the number that gets
// stored, so entries must keep their order.
QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& entries)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(entries);
    return box;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

// An empty path counts as no folder, which is how callers pass over a cancelled folder choice.
bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

// The preview paint box of the "Thumbnail" page.
class TThumbnailPreview : public QWidget {
public:
    explicit TThumbnailPreview(TSettingsWindow* window, QWidget* parent) : QWidget(parent), FWindow(window)
    {
        setObjectName(QStringLiteral("ThumbnailBox"));
        // Without tracking, moves arrive only while a button is held, and mouseMoveEvent() acts
        // only when none is.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FWindow->PaintPreview(painter, rect());
    }
    void mousePressEvent(QMouseEvent* event) override { FWindow->PreviewMouseDown(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() == Qt::NoButton)
            SetCursorIfChanged(this, QCursor(Qt::ArrowCursor));
    }

private:
    // Not owned; the window is an ancestor of this box.
    TSettingsWindow* FWindow;
};

// Builds all controls but loads no values; that waits for showEvent(). Settings, both lists and
// the host are used until the window is gone, so they must outlive it.
TSettingsWindow::TSettingsWindow(TProgramSettings& settings, TExProgramList& favorites, TExProgramList& exPrograms,
                                 TSettingsHost& host, QWidget* parent)
    : QDialog(parent), FSettings(settings), FFavorites(favorites), FExPrograms(exPrograms), FHost(host)
{
    setObjectName(QStringLiteral("TSettingsWindow"));
    setWindowTitle(tr("Settings"));
    // With CustomizeWindowHint just the listed hints apply, so the title bar asks for no close
    // button; the user leaves by OK, Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(kClientWidth, kClientHeight);

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl"));
    FPages->setGeometry(8, 8, kClientWidth - 16, kClientHeight - 56);
    BuildViewerPage();
    BuildThumbnailPage();
    BuildDualMonitorPage();
    BuildAssociationsPage();
    BuildFavoritesPage();
    BuildProgramsPage();
    // Connected after the pages are in, so the tab that becomes current with the first addTab()
    // does not trigger it. Focus on the program list makes the Insert and Delete keys work there
    // at once.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == ProgramsPage)
            ListView->setFocus();
    });

    FBntReset = MakeButton(this, "BntReset", tr("Reset"), tr("Restore default settings for this page"));
    FBntOK = MakeButton(this, "BntOK", tr("OK"));
    FBntCancel = MakeButton(this, "BntCancel", tr("Cancel"));
    // Makes Enter press OK from controls that do not use the key themselves.
    FBntOK->setDefault(true);
    connect(FBntReset, &QPushButton::clicked, this, [this] { BntResetClick(); });
    connect(FBntOK, &QPushButton::clicked, this, [this] { BntOKClick(); });
    connect(FBntCancel, &QPushButton::clicked, this, &QDialog::reject);
    PlaceBottomButtons();

    FEditTimer = new QTimer(this);
    FEditTimer->setSingleShot(true);
    // ProgEdit() then runs from the event loop, after the click or double-click that asked for it
    // has been handled.
    FEditTimer->setInterval(30);
    connect(FEditTimer, &QTimer::timeout, this, [this] { ProgEdit(); });

    // The window opens its pickers and edit dialogs through these five callable members alone, so
    // replacing one changes every place that uses it. An empty string or nullopt means the user
    // cancelled.
    ChooseFolder = [this](const QString& instruction, const QString& start) {
        return QFileDialog::getExistingDirectory(this, tr("Select Folder") + QStringLiteral(" - ") + instruction,
                                                 start);
    };
    ChooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor color = QColorDialog::getColor(initial, this);
        // QColorDialog reports a cancelled choice as an invalid colour.
        if (!color.isValid())
            return std::nullopt;
        return color;
    };
    ChooseProgramFile = [this](const QString& start) {
        return QFileDialog::getOpenFileName(this, tr("External Program"), start);
    };
    EditFavoriteName = [this](const QString& folder, const QString& proposed) {
        return AskFavoriteDisplayName(this, folder, proposed);
    };
    EditExProgram = [this](const QString& path, const QString& name, const QString& parameters) {
        return AskExternalProgramFields(this, path, name, parameters);
    };
}

TSettingsWindow::~TSettingsWindow() = default;

// Parent for the message boxes, so that they open over this window.
QWidget* TSettingsWindow::Owner() { return this; }

void TSettingsWindow::BuildViewerPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ViewerPage"));
    FPages->addTab(page, tr("Viewer"));

    MakeLabel(page, tr("Startup Folder :"), 16, 18);
    // Entries 0 and 1 are stored as the strings "0" and "1"; entry 2 stands for the path in the
    // field below.
    startFolderList = MakeList(page, "startFolderList",
                               {tr("System Default (Fast Startup)"), tr("Last Used"), QStringLiteral("Specified ")});
    startFolderList->setGeometry(200, 14, 220, 24);
    startupFolderName = new QLineEdit(page);
    startupFolderName->setObjectName(QStringLiteral("startupFolderName"));
    startupFolderName->setGeometry(200, 44, 350, 24);
    BntFolderSelect = MakeButton(page, "BntFolderSelect", QStringLiteral("..."));
    BntFolderSelect->setGeometry(556, 44, 30, 24);
    connect(startFolderList, &QComboBox::currentIndexChanged, this, [this] { StartFolderListChange(); });
    // A cancelled choice returns an empty string, fails IsFolder() and leaves the field as it was.
    connect(BntFolderSelect, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseFolder(tr("Startup folder"), startupFolderName->text().trimmed());
        if (IsFolder(chosen))
            startupFolderName->setText(WithTrailingSeparator(chosen));
    });

    ChkConfirmOnESCExit = MakeCheck(page, "ChkConfirmOnESCExit", tr("Press Esc key to close"));
    ChkShowHiddenFiles = MakeCheck(page, "ChkShowHiddenFiles", tr("Show Hidden files and folders"));
    ChkAutoHideCursor = MakeCheck(page, "ChkAutoHideCursor", tr("Auto-Hide mouse cursor in Full Screen"));
    ChkShowWinTaskBar = MakeCheck(page, "ChkShowWinTaskBar", tr("Always show Windows taskbar in Full Screen"));
    ChkShowWinTaskBar->setToolTip(
        tr("This option only works when the Windows taskbar is located at the bottom of the screen"));
    int y = 82;
    for (QCheckBox* box : {ChkConfirmOnESCExit, ChkShowHiddenFiles, ChkAutoHideCursor, ChkShowWinTaskBar}) {
        box->setGeometry(16, y, 400, 22);
        y += 28;
    }

    // The four boxes bring y to 82 + 4 * 28 = 194, so the first list sits at 202 and the fourth at
    // 202 + 3 * 34 = 304.
    y += 8;
    // Each row names the member that receives the new list. The entry order is the stored number
    // (LaunchMode, BrowserType, ShowFolders, SingleFileDeletion), so entries may be reworded but
    // not moved.
    const struct {
        QComboBox** box;
        const char* name;
        QString caption;
        QStringList entries;
    } lists[] = {
        {&LaunchMode,
         "LaunchMode",
         tr("Associated Files Launches in :"),
         {tr("Browser View"), tr("Full Screen"), tr("Windowed View")}},
        {&DefaultBrowserStyleList,
         "DefaultBrowserStyleList",
         tr("Default Browser Style :"),
         {tr("Small Icon View"), tr("Report View"), tr("Thumbnail View")}},
        {&FoldersInBrowser,
         "FoldersInBrowser",
         tr("Folder Thumbnail :"),
         {tr("4 Sample Thumbnails"), tr("Simple Folder Icon"), tr("Invisible")}},
        {&SingleFileDeletionList,
         "SingleFileDeletionList",
         tr("Single File Deleted to :"),
         {tr("Recycle-Bin, Confirmation"), tr("Recycle-Bin, No Confirmation"), tr("No Recycle-Bin, Confirmation"),
          tr("No Recycle-Bin, No Confirmation")}},
    };
    for (const auto& list : lists) {
        MakeLabel(page, list.caption, 16, y + 4);
        *list.box = MakeList(page, list.name, list.entries);
        (*list.box)->setGeometry(240, y, 260, 24);
        y += 34;
    }
}

// Apart from the database controls, changes on this page end in MarkAppearance(), which redraws
// the preview and notes that the running lists need refreshing.
void TSettingsWindow::BuildThumbnailPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ThumbnailPage"));
    FPages->addTab(page, tr("Thumbnail"));

    ChkUseThumbnailDatabase = MakeCheck(page, "ChkUseThumbnailDatabase", tr("Use Thumbnail Database"));
    ChkUseThumbnailDatabase->setGeometry(12, 10, 200, 22);
    DBPathLabel = MakeLabel(page, tr(" Location:"), 210, 14);
    DBPath = new QLineEdit(page);
    DBPath->setObjectName(QStringLiteral("DBPath"));
    // The path changes through the folder button, Reset or FormShow(), not by typing.
    DBPath->setReadOnly(true);
    DBPath->setToolTip(tr("Click on the \"...\" button to select another database location"));
    DBPath->setGeometry(280, 10, 290, 24);
    BntDBPathSelect = MakeButton(page, "BntDBPathSelect", QStringLiteral("..."), tr("Browse for Database Location"));
    BntDBPathSelect->setGeometry(574, 10, 30, 24);
    connect(ChkUseThumbnailDatabase, &QCheckBox::toggled, this, [this] { DatabaseBoxChange(); });
    connect(BntDBPathSelect, &QPushButton::clicked, this, [this] {
        const QString current = DBPath->text().trimmed();
        // Browsing starts at the folder shown if it still exists, else at the settings folder.
        const QString start = IsFolder(current) ? current : FHost.SettingsFolder();
        const QString chosen = ChooseFolder(tr("Thumbnail database location"), start);
        if (IsFolder(chosen))
            DBPath->setText(WithTrailingSeparator(chosen));
    });

    MakeLabel(page, tr("Thumbnail Size :"), 12, 48);
    ThumbnailSizeListBox = MakeList(page, "ThumbnailSizeListBox", kSizeTexts);
    ThumbnailSizeListBox->setGeometry(170, 44, 110, 24);
    MakeLabel(page, tr("Thumbnail Border Shape :"), 12, 80);
    ThumbNailBorder = MakeList(page, "ThumbNailBorder", {tr("None"), tr("Rectangle"), tr("Round")});
    ThumbNailBorder->setGeometry(170, 76, 110, 24);

    const struct {
        TColorPanel** panel;
        const char* name;
        QString caption;
    } panels[] = {
        {&BrowserBKColor, "BrowserBKColor", tr("Background :")},
        {&BrowserTextColor, "BrowserTextColor", tr("Filename Color :")},
        {&SizeLabelColor, "SizeLabelColor", tr("Size Label Color :")},
        {&BorderColor, "BorderColor", tr("Border Color :")},
        {&SelectedBorderColor, "SelectedBorderColor", tr("Selected Border Color :")},
    };
    int y = 112;
    for (const auto& entry : panels) {
        MakeLabel(page, entry.caption, 12, y + 2);
        *entry.panel = new TColorPanel(page);
        (*entry.panel)->setObjectName(QLatin1String(entry.name));
        (*entry.panel)->setGeometry(170, y, 60, 20);
        y += 28;
    }
    // After five colour panels y is 112 + 5 * 28 = 252; the hint box below follows at 278 and the
    // folder group at 308.
    ChkShowThumbFilename = MakeCheck(page, "ChkShowThumbFilename", tr("Show Filename :"));
    ChkShowThumbFilename->setGeometry(12, y, 250, 22);
    ChkShowFloatingHintBox = MakeCheck(page, "ChkShowFloatingHintBox", tr("Show Floating Hint Box :"));
    ChkShowFloatingHintBox->setGeometry(12, y + 26, 250, 22);

    auto* tree = new QGroupBox(tr("Folder Browser"), page);
    tree->setGeometry(12, y + 56, 270, 90);
    MakeLabel(tree, tr("Background :"), 10, 24);
    FolderTreeBKColor = new TColorPanel(tree);
    FolderTreeBKColor->setObjectName(QStringLiteral("FolderTreeBKColor"));
    FolderTreeBKColor->setGeometry(120, 22, 60, 20);
    MakeLabel(tree, tr("Text color :"), 10, 50);
    FolderTreeTextColor = new TColorPanel(tree);
    FolderTreeTextColor->setObjectName(QStringLiteral("FolderTreeTextColor"));
    FolderTreeTextColor->setGeometry(120, 48, 60, 20);
    HotTrack = MakeCheck(tree, "HotTrack", tr("Hot Track :"));
    HotTrack->setToolTip(tr("Hot Track when mouse moves over Folder Tree"));
    HotTrack->setGeometry(190, 22, 76, 22);

    auto* previewGroup = new QGroupBox(tr("Thumbnail Preview"), page);
    previewGroup->setGeometry(300, 44, 300, 270);
    ThumbnailBox = new TThumbnailPreview(this, previewGroup);
    // The 280 x 238 box has room for the largest preview cell, 218 x 184, with a margin all round.
    ThumbnailBox->setGeometry(10, 22, 280, 238);
    LayoutColorScheme =
        MakeList(page, "LayoutColorScheme",
                 {tr("(Select a preset color scheme)"), tr("White"), tr("Bright"), tr("Gray"), tr("Dark")});
    LayoutColorScheme->setGeometry(300, 322, 300, 24);
    // activated comes from a choice by the user, not from setCurrentIndex(). ApplyColorScheme()
    // can therefore put the list back to entry 0 without calling itself, and picking the same
    // scheme twice works.
    connect(LayoutColorScheme, &QComboBox::activated, this, [this](int index) { ApplyColorScheme(index); });

    for (TColorPanel* panel : {BrowserBKColor, BrowserTextColor, SizeLabelColor, BorderColor, SelectedBorderColor,
                               FolderTreeBKColor, FolderTreeTextColor}) {
        connect(panel, &TColorPanel::Clicked, this, [this, panel] {
            // A cancelled choice leaves both the panel and the appearance flag alone.
            if (const auto chosen = ChooseColor(ToQColor(panel->Color()))) {
                panel->SetColor(FromQColor(*chosen));
                MarkAppearance();
            }
        });
    }
    // These signals also fire while FormShow() fills the controls; FLoading keeps that from
    // counting as an edit.
    for (QComboBox* box : {ThumbnailSizeListBox, ThumbNailBorder})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { MarkAppearance(); });
    for (QCheckBox* box : {ChkShowThumbFilename, ChkShowFloatingHintBox, HotTrack})
        connect(box, &QCheckBox::toggled, this, [this] { MarkAppearance(); });
}

void TSettingsWindow::BuildDualMonitorPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("DualMonitorPage"));
    FPages->addTab(page, tr("Dual Monitor"));
    ChkPreviewOn2ndScreen = MakeCheck(
        page, "ChkPreviewOn2ndScreen",
        tr("Play on the secondary monitor (Display Thumbnail Browser and Full Screen player in two monitors)"));
    ChkPreviewOn2ndScreen->setGeometry(16, 20, 580, 22);
    // Takes the same place as the check box above; FormShow() makes one of the two visible.
    NoSecondMonitor = MakeLabel(page, tr("No secondary monitor found !"), 16, 20);
    NoSecondMonitor->setObjectName(QStringLiteral("NoSecondMonitor"));
    QFont bold = NoSecondMonitor->font();
    bold.setBold(true);
    NoSecondMonitor->setFont(bold);
    SecondMonitorNote = MakeLabel(page,
                                  tr(" With a secondary monitor, you can display Thumbnail Browser and Full Screen "
                                     "player in two monitors simultaneously."),
                                  16, 48);
    SecondMonitorNote->setObjectName(QStringLiteral("SecondMonitorNote"));
    // Wrapping needs a known width, hence the fixed 580 on the next line.
    SecondMonitorNote->setWordWrap(true);
    SecondMonitorNote->setFixedWidth(580);
}

void TSettingsWindow::BuildAssociationsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AssociationsPage"));
    FPages->addTab(page, tr("Associations"));
    // Despite its name this box stands for the *.swf association.
    chkJPGRegister = MakeCheck(page, "chkJPGRegister", tr("Set as the Default Player for Flash files (*.swf)"));
    chkJPGRegister->setGeometry(16, 20, 580, 22);
}

void TSettingsWindow::BuildFavoritesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("FavoritesPage"));
    FPages->addTab(page, tr("Favorites"));
    FavListView = new QTreeWidget(page);
    FavListView->setObjectName(QStringLiteral("FavListView"));
    FavListView->setHeaderLabels({tr("Favorite Folder"), tr("Location")});
    FavListView->setRootIsDecorated(false);
    // A name is edited in place with the edit key or by clicking a row already selected. The row
    // also needs the ItemIsEditable flag, which FormShow() and FavAdd() set.
    FavListView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FavListView->setGeometry(10, 10, 500, 380);
    FavListView->setColumnWidth(0, 160);
    BntFavAdd = MakeButton(page, "BntFavAdd", tr("Add"));
    BntFavRemove = MakeButton(page, "BntFavRemove", tr("Remove"));
    BntFavClear = MakeButton(page, "BntFavClear", tr("Clear"));
    BntFavUp = MakeButton(page, "BntFavUp", QStringLiteral("\u25B2"), tr("Move up"));
    BntFavDown = MakeButton(page, "BntFavDown", QStringLiteral("\u25BC"), tr("Move down"));
    int y = 10;
    for (QPushButton* button : {BntFavAdd, BntFavRemove, BntFavClear, BntFavUp, BntFavDown}) {
        button->setGeometry(520, y, 80, 26);
        y += 34;
    }
    connect(BntFavAdd, &QPushButton::clicked, this, [this] { FavAdd(); });
    connect(BntFavRemove, &QPushButton::clicked, this, [this] { FavRemove(); });
    connect(BntFavClear, &QPushButton::clicked, this, [this] { FavClear(); });
    connect(BntFavUp, &QPushButton::clicked, this, [this] { FavMove(-1); });
    connect(BntFavDown, &QPushButton::clicked, this, [this] { FavMove(1); });
    connect(FavListView, &QTreeWidget::itemSelectionChanged, this, [this] { FavoritesSelectionChange(); });
    // itemChanged reports changes made by code as well, so code that fills or corrects rows blocks
    // the list's signals meanwhile.
    connect(FavListView, &QTreeWidget::itemChanged, this, &TSettingsWindow::FavItemEdited);
}

void TSettingsWindow::BuildProgramsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ProgramsPage"));
    FPages->addTab(page, tr("Programs"));
    ListView = new QTreeWidget(page);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setHeaderLabels({tr("External Program"), tr("Location"), tr("Parameters")});
    ListView->setRootIsDecorated(false);
    // Rows cannot be typed into, so a program's texts pass through ProgEdit(), which refuses an
    // empty name.
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setGeometry(10, 10, 500, 330);
    ListView->setColumnWidth(0, 150);
    ListView->setColumnWidth(1, 220);
    BntProgAdd = MakeButton(page, "BntProgAdd", tr("Add"));
    BntProgEdit = MakeButton(page, "BntProgEdit", tr("Edit"));
    BntProgRemove = MakeButton(page, "BntProgRemove", tr("Remove"));
    BntProgClear = MakeButton(page, "BntProgClear", tr("Clear"));
    BntProgUp = MakeButton(page, "BntProgUp", QStringLiteral("\u25B2"),
                           tr("Move up, the first one is the default external program"));
    BntProgDown = MakeButton(page, "BntProgDown", QStringLiteral("\u25BC"), tr("Move down"));
    int y = 10;
    for (QPushButton* button : {BntProgAdd, BntProgEdit, BntProgRemove, BntProgClear, BntProgUp, BntProgDown}) {
        button->setGeometry(520, y, 80, 26);
        y += 34;
    }
    auto* note = MakeLabel(page,
                           tr("Programs can be used via \"Open with External Program\"  menu.") + QLatin1Char('\n')
                               + tr("Press E key to open the first (top in this list) external program."),
                           10, 350);
    note->setWordWrap(true);
    connect(BntProgAdd, &QPushButton::clicked, this, [this] { ProgAdd(); });
    connect(BntProgEdit, &QPushButton::clicked, this, [this] { ProgEditLater(); });
    connect(BntProgRemove, &QPushButton::clicked, this, [this] { ProgRemove(); });
    connect(BntProgClear, &QPushButton::clicked, this, [this] { ProgClear(); });
    connect(BntProgUp, &QPushButton::clicked, this, [this] { ProgMove(-1); });
    connect(BntProgDown, &QPushButton::clicked, this, [this] { ProgMove(1); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { ProgramsSelectionChange(); });
    // Names of programs are changed through the edit dialog, never in place.
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ProgEditLater(); });
}

// The row moves up by 0, 1 or 2 pixels with the skin. Skin 5 gives 470 - 40 + 7 - 2 = 435, skin 1
// gives 437. FormShow() calls this again because the skin may have changed since the window was
// built.
void TSettingsWindow::PlaceBottomButtons()
{
    int lift = 0;
    switch (FHost.SkinNumber()) {
    case 2:
    case 3:
    case 6:
        lift = 1;
        break;
    case 5:
    case 9:
        lift = 2;
        break;
    default:
        break;
    }
    const int top = kClientHeight - 40 + 7 - lift;
    FBntReset->setGeometry(12, top, 80, 28);
    FBntOK->setGeometry(kClientWidth - 184, top, 80, 28);
    FBntCancel->setGeometry(kClientWidth - 92, top, 80, 28);
}

void TSettingsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reloading at each show drops edits left in the controls by an earlier cancelled run.
    FormShow();
    FBntOK->setFocus();
}

// Loads settings and host state into the controls. FLoading stays true meanwhile, so the change
// signals redraw the preview without marking the appearance as edited.
void TSettingsWindow::FormShow()
{
    try {
        FLoading = true;
        FPreviewSelected = false;
        // Becomes true once BntOKClick() has written the settings.
        FStored = false;
        PlaceBottomButtons();
        TProgramSettings& s = FSettings;
        // 1. Check boxes.
        ChkAutoHideCursor->setChecked(s.AutoHideMouseCursorInFullScreen);
        // This box edits EscToClose; the setting ConfirmOnESCExit, whose name it resembles, is not
        // touched here.
        ChkConfirmOnESCExit->setChecked(s.EscToClose);
        ChkShowHiddenFiles->setChecked(s.ShowHiddenFiles);
        ChkShowWinTaskBar->setChecked(s.ShowWindowTaskBar);
        ChkShowThumbFilename->setChecked(s.ShowFileName);
        ChkShowFloatingHintBox->setChecked(s.ShowFloatingHintBox);
        HotTrack->setChecked(s.HotTrack);
        ChkPreviewOn2ndScreen->setChecked(s.PreviewOn2ndScreen);
        // 2. Out-of-range values are mended in the settings themselves.
        if (s.MouseWheelFunction < 0 || s.MouseWheelFunction > 2)
            s.MouseWheelFunction = 0;
        // The repair goes straight into the live settings, so it holds even if the user cancels: a
        // stored 7 becomes 0.
        if (s.SingleFileDeletion < 0 || s.SingleFileDeletion > 3)
            s.SingleFileDeletion = 0;
        // Falls back to the default round border, not to 0, which would mean no border.
        if (s.ThumbnailBorder < 0 || s.ThumbnailBorder > 2)
            s.ThumbnailBorder = 2;
        SingleFileDeletionList->setCurrentIndex(s.SingleFileDeletion);
        ThumbNailBorder->setCurrentIndex(s.ThumbnailBorder);
        // An unknown value shows no selection (-1), and BntOKClick() then skips it: a stored
        // LaunchMode of 7 stays 7 unless the user picks an entry. BrowserType on the next line
        // works the same way.
        LaunchMode->setCurrentIndex(s.LaunchMode >= 0 && s.LaunchMode <= 2 ? s.LaunchMode : -1);
        DefaultBrowserStyleList->setCurrentIndex(s.BrowserType >= 0 && s.BrowserType <= 2 ? s.BrowserType : -1);
        // Here an unknown value is shown as entry 0. OK then sees a difference, stores 0 and has
        // the folder listed again.
        FoldersInBrowser->setCurrentIndex(s.ShowFolders >= 0 && s.ShowFolders <= 2 ? s.ShowFolders : 0);
        // 3. Start folder.
        const QString start = s.StartUpFolder;
        if (start == QLatin1String("0")) {
            startFolderList->setCurrentIndex(0);
        } else if (start == QLatin1String("1")) {
            startFolderList->setCurrentIndex(1);
        } else if (IsFolder(start.trimmed())) {
            startFolderList->setCurrentIndex(2);
            startupFolderName->setText(start.trimmed());
        } else {
            // A start folder that no longer exists is shown as the system default, and OK would
            // store "0" for it.
            startFolderList->setCurrentIndex(0);
        }
        // Called directly because setCurrentIndex() sends no signal when the index stays the same,
        // and the path field would keep its old visibility.
        StartFolderListChange();
        // 4. Colours.
        BrowserBKColor->SetColor(s.BrowserBKColor);
        BrowserTextColor->SetColor(s.BrowserTextColor);
        SizeLabelColor->SetColor(s.SizeLabelColor);
        BorderColor->SetColor(s.BorderColor);
        SelectedBorderColor->SetColor(s.SelectedBorderColor);
        FolderTreeBKColor->SetColor(s.FolderTreeBKColor);
        FolderTreeTextColor->SetColor(s.FolderTreeTextColor);
        // 5. Association.
        FAssociatedAtShow = FHost.IsAssociated();
        // The state at show is kept so that OK calls SetAssociated() only when the user changed
        // the box.
        chkJPGRegister->setChecked(FAssociatedAtShow);
        // 6. Lists.
        FavListView->blockSignals(true);
        // The list's signals are off while rows are made; setData() and setFlags() on a row
        // already in the list would otherwise run FavItemEdited().
        FavListView->clear();
        for (const TExProgram& favorite : FFavorites) {
            // A favorite whose folder is missing gets no row but stays in FFavorites. Once the
            // user changes the list, OK rebuilds FFavorites from the rows and the entry goes.
            if (!IsFolder(favorite.Location))
                continue;
            auto* item = new QTreeWidgetItem(FavListView, {favorite.Name, favorite.Location});
            // The user role holds the last accepted name, which FavItemEdited() puts back after an
            // empty edit.
            item->setData(0, Qt::UserRole, favorite.Name);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        FavListView->blockSignals(false);
        ListView->clear();
        for (const TExProgram& program : FExPrograms) {
            // Programs follow the same rule as favorites: no row without an existing file.
            if (QFileInfo(program.Location).isFile())
                AppendProgramRow(program.Name, program.Location, program.Parameters);
        }
        FFavoritesChanged = false;
        FProgramsChanged = false;
        FAppearanceChanged = false;
        // Sets the buttons for the fresh rows, as the favorites list was silent while it was
        // filled.
        FavoritesSelectionChange();
        ProgramsSelectionChange();
        // 7. Database.
        const QString redirected = FHost.RedirectedDatabaseFolder();
        // Shows the redirected database folder if there is one, else the settings folder, where
        // the database lies by default.
        DBPath->setText(IsFolder(redirected) ? WithTrailingSeparator(redirected) : FHost.SettingsFolder());
        ChkUseThumbnailDatabase->setChecked(FHost.DatabaseOn());
        // toggled is sent only on a change, so the path controls are brought in line by hand.
        DatabaseBoxChange();
        const int sizeIndex = FHost.ThumbnailSizeIndex();
        // An index outside 0..4 shows entry 2, 120 x 90.
        ThumbnailSizeListBox->setCurrentIndex(sizeIndex >= 0 && sizeIndex <= 4 ? sizeIndex : 2);
        // 8. Monitors.
        const bool second = FHost.MonitorCount() > 1;
        // With one monitor the box is hidden but keeps the loaded value, so OK leaves
        // PreviewOn2ndScreen as it was.
        ChkPreviewOn2ndScreen->setVisible(second);
        NoSecondMonitor->setVisible(!second);
        SecondMonitorNote->setVisible(!second);
        LayoutColorScheme->setCurrentIndex(0);
        FSample = FHost.SamplePicture();
        // 9.
        FDialogShown = true;
        FAppearanceChanged = false;
        // From here on a change to a control counts as an edit by the user.
        FLoading = false;
        ThumbnailBox->update();
    } catch (...) {
        // Cleared here too, or a failed load would leave MarkAppearance() ignoring later edits.
        FLoading = false;
    }
}

// Hiding the field keeps its text, so switching away from the third entry and back brings the path
// back.
void TSettingsWindow::StartFolderListChange()
{
    const bool specified = startFolderList->currentIndex() == 2;
    startupFolderName->setVisible(specified);
    BntFolderSelect->setVisible(specified);
}

// The hidden path is kept as well; while the box is off, DatabaseChoiceChanged() does not look at
// it.
void TSettingsWindow::DatabaseBoxChange()
{
    const bool on = ChkUseThumbnailDatabase->isChecked();
    DBPathLabel->setVisible(on);
    DBPath->setVisible(on);
    BntDBPathSelect->setVisible(on);
}

// Redraws the preview in any case but sets the flag only outside loading; the flag makes OK call
// ApplyAppearance().
void TSettingsWindow::MarkAppearance()
{
    ThumbnailBox->update();
    if (!FLoading)
        FAppearanceChanged = true;
}

// Entry 0 of the list is just a prompt, so scheme n is kSchemes[n - 1]: 2 picks "Bright". For 0
// the colours stay, but the border and file name settings below are still applied.
void TSettingsWindow::ApplyColorScheme(int scheme)
{
    if (scheme >= 1 && scheme <= 4) {
        const TScheme& s = kSchemes[scheme - 1];
        BrowserBKColor->SetColor(s.Background);
        BrowserTextColor->SetColor(s.FileName);
        BorderColor->SetColor(s.Border);
        SelectedBorderColor->SetColor(s.SelectedBorder);
        SizeLabelColor->SetColor(s.SizeLabel);
        FolderTreeBKColor->SetColor(s.TreeBackground);
        FolderTreeTextColor->SetColor(s.TreeText);
        HotTrack->setChecked(s.HotTrack);
    }
    ThumbNailBorder->setCurrentIndex(2);
    ChkShowThumbFilename->setChecked(true);
    // Back to the prompt, since the colours can be changed one by one afterwards and no preset
    // need match.
    LayoutColorScheme->setCurrentIndex(0);
    // The new colours are shown in the running lists at once, not only after the next start.
    MarkAppearance();
}

// Tells whether OK must go through the database step, and fills newPath with the file to use, or
// leaves it empty when the database is to be off. On to off and off to on are changes, off to off
// is not, and on to on is one only when the file path differs.
bool TSettingsWindow::DatabaseChoiceChanged(QString& newPath) const
{
    newPath.clear();
    const QString oldPath = FHost.DatabasePath();
    const bool boxOn = ChkUseThumbnailDatabase->isChecked();
    if (FHost.DatabaseOn() && !boxOn)
        return true;
    if (!boxOn)
        return false;
    const QString folder = DBPath->text().trimmed();
    // A folder that does not exist is replaced by the settings folder, so newPath lies in a real
    // folder as long as the settings folder does.
    newPath = (IsFolder(folder) ? WithTrailingSeparator(folder) : WithTrailingSeparator(FHost.SettingsFolder()))
              + QStringLiteral("VURovid.db");
    // Both paths are cleaned first, so that "/a//VURovid.db" and "/a/VURovid.db" count as the same
    // file.
    return !FHost.DatabaseOn() || QDir::cleanPath(oldPath) != QDir::cleanPath(newPath);
}

// Checks the start folder first, so a refusal leaves the settings untouched. After that each value
// is stored, and the host is told about those that differ from before. Closing comes last, through
// accept() here or inside RunDatabaseStep().
void TSettingsWindow::BntOKClick()
{
    try {
        TProgramSettings& s = FSettings;
        // 1.
        const bool specified = startFolderList->currentIndex() == 2;
        const QString folder = startupFolderName->text().trimmed();
        if (specified && !IsFolder(folder)) {
            // The page is brought to the front first, as the field to correct may be on a hidden
            // tab.
            FPages->setCurrentIndex(ViewerPage);
            startupFolderName->setFocus();
            ShowInformation(Owner(), tr("Specified startup folder does not exist."));
            return;
        }
        // 2.
        QString newDatabase;
        // The old path and the decision are taken before the host calls below and used at the end.
        const QString oldDatabase = FHost.DatabasePath();
        const bool databaseChanged = DatabaseChoiceChanged(newDatabase);
        // 3.
        s.StartUpFolder = specified ? folder : QString::number(qMax(0, startFolderList->currentIndex()));
        // 4.
        if (FoldersInBrowser->currentIndex() != s.ShowFolders) {
            // Stored before the host is called, so a host that reads the settings object finds the
            // new value. The other changes below keep the same order.
            s.ShowFolders = FoldersInBrowser->currentIndex();
            FHost.RelistCurrentFolder();
        }
        // 5.
        s.EscToClose = ChkConfirmOnESCExit->isChecked();
        if (ChkShowHiddenFiles->isChecked() != s.ShowHiddenFiles) {
            s.ShowHiddenFiles = ChkShowHiddenFiles->isChecked();
            FHost.HiddenFilesChanged(s.ShowHiddenFiles);
        }
        // 6.
        s.ShowWindowTaskBar = ChkShowWinTaskBar->isChecked();
        s.AutoHideMouseCursorInFullScreen = ChkAutoHideCursor->isChecked();
        s.SingleFileDeletion = SingleFileDeletionList->currentIndex();
        // 7.
        if (ThumbNailBorder->currentIndex() != s.ThumbnailBorder) {
            s.ThumbnailBorder = ThumbNailBorder->currentIndex();
            FHost.RepaintVisibleList();
        }
        // 8.
        const int sizeIndex = ThumbnailSizeListBox->currentIndex();
        // Only noted here; the request goes out after accept().
        const bool sizeChanged = sizeIndex != FHost.ThumbnailSizeIndex();
        // 9.
        if (ChkShowThumbFilename->isChecked() != s.ShowFileName) {
            s.ShowFileName = ChkShowThumbFilename->isChecked();
            FHost.ApplyShowFileName();
        }
        if (ChkShowFloatingHintBox->isChecked() != s.ShowFloatingHintBox) {
            s.ShowFloatingHintBox = ChkShowFloatingHintBox->isChecked();
            FHost.SetFloatingHints(s.ShowFloatingHintBox);
        }
        // 10.
        s.BrowserBKColor = BrowserBKColor->Color();
        // Colours are stored without comparing them. Whether the running lists are refreshed
        // depends on FAppearanceChanged further down.
        s.BrowserTextColor = BrowserTextColor->Color();
        s.SizeLabelColor = SizeLabelColor->Color();
        s.BorderColor = BorderColor->Color();
        s.SelectedBorderColor = SelectedBorderColor->Color();
        s.FolderTreeBKColor = FolderTreeBKColor->Color();
        s.FolderTreeTextColor = FolderTreeTextColor->Color();
        s.HotTrack = HotTrack->isChecked();
        // -1 means the stored value was unknown and the user picked nothing, so it is kept.
        if (LaunchMode->currentIndex() >= 0)
            s.LaunchMode = LaunchMode->currentIndex();
        // 11.
        if (chkJPGRegister->isChecked() != FAssociatedAtShow) {
            // A failure is shown but does not stop the rest of the settings from being stored.
            const QString problem = FHost.SetAssociated(chkJPGRegister->isChecked());
            if (!problem.isEmpty())
                ShowError(Owner(), problem);
            // Read back from the host, because the change may have failed and the window can stay
            // open for another OK.
            FAssociatedAtShow = FHost.IsAssociated();
        }
        // 12.
        if (FFavoritesChanged) {
            // The rows are the whole new list, in the order shown, so moving a row up or down is
            // stored as well.
            TExProgramList favorites;
            for (int i = 0; i < FavListView->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = FavListView->topLevelItem(i);
                favorites.append(TExProgram{row->text(0), row->text(1), -1, {}});
            }
            FFavorites = favorites;
            // The list in use and its encoded text in the settings are set together so that they
            // cannot disagree.
            s.FavoritesStringText = EncodeFavorites(favorites);
            FHost.FavoritesChanged();
        }
        // 13.
        if (FProgramsChanged) {
            TExProgramList programs;
            for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = ListView->topLevelItem(i);
                // Row order matters here: the top row is the default external program.
                programs.append(TExProgram{row->text(0), row->text(1), -1, row->text(2).trimmed()});
            }
            FExPrograms = programs;
            s.ExProgramsStringText = EncodeExPrograms(programs);
            FHost.ExProgramsChanged();
        }
        // 14.
        if (ChkPreviewOn2ndScreen->isChecked() != s.PreviewOn2ndScreen) {
            s.PreviewOn2ndScreen = ChkPreviewOn2ndScreen->isChecked();
            FHost.SecondScreenChanged(s.PreviewOn2ndScreen);
        }
        // 15.
        if (DefaultBrowserStyleList->currentIndex() >= 0)
            s.BrowserType = DefaultBrowserStyleList->currentIndex();
        // Set before the remaining steps, so it is true even when the database step fails and the
        // window stays open.
        FStored = true;
        // 16.
        if (FAppearanceChanged) {
            FHost.ApplyAppearance();
            FHost.RepaintVisibleList();
        }
        // 17.
        if (databaseChanged) {
            // The result is not needed: on success the step has already accepted the dialog, on
            // failure the window stays open with the other settings stored. In both cases the size
            // request below is skipped.
            RunDatabaseStep(oldDatabase, newDatabase);
            return;
        }
        accept();
        // The size question comes after the dialog has closed, as the size boxes ask it.
        if (sizeChanged)
            FHost.RequestThumbnailSize(sizeIndex);
    } catch (...) {
    }
}

// Switches to the new database file, or to none when newPath is empty, and then shuts the program
// down. The new file comes first because creating it is the one step that returns false; at that
// point the location is not yet written and the old file is still there.
bool TSettingsWindow::RunDatabaseStep(const QString& oldPath, const QString& newPath)
{
    const bool on = ChkUseThumbnailDatabase->isChecked();
    const QString folder = DBPath->text().trimmed();
    // 1.
    if (!newPath.isEmpty() && !QFileInfo::exists(newPath)) {
        // Success is judged by whether the file exists afterwards, not by the return value.
        FHost.CreateDatabaseAt(newPath);
        if (!QFileInfo::exists(newPath)) {
            ShowError(Owner(), tr("Cannot create the database file in the specified location."));
            return false;
        }
    }
    // 2.
    FHost.WriteDatabaseLocation(on, IsFolder(folder) ? WithTrailingSeparator(folder) : QString());
    // 3.
    if (!oldPath.isEmpty() && QFileInfo::exists(oldPath)) {
        // The host must let go of the file before it is removed.
        FHost.CloseDatabase();
        // The old file is deleted unless it is also the new one. Turning the database off leaves
        // newPath empty, which differs from any old path, so the old file is deleted then too.
        if (QDir::cleanPath(oldPath) != QDir::cleanPath(newPath))
            QFile::remove(oldPath);
    }
    // 4.
    ShowInformation(Owner(),
                    tr("Database settings have changed. This application must shut down to have changes take effect."));
    // 5.
    hide();
    // The host saves the settings and ends the program here, so everything BntOKClick() stores
    // must already be in FSettings. The accept() after it still gives the dialog its result.
    FHost.ShutDownForDatabaseChange(on);
    accept();
    return true;
}

// Puts the controls of the current page back to their defaults. The settings stay as they are
// until OK, and pages without a case below are left alone.
void TSettingsWindow::BntResetClick()
{
    try {
        switch (FPages->currentIndex()) {
        case ViewerPage:
            // These values repeat the defaults of TProgramSettings by hand (entry 1 is "last
            // used"), so a changed default must be changed here too.
            startFolderList->setCurrentIndex(1);
            ChkAutoHideCursor->setChecked(true);
            ChkConfirmOnESCExit->setChecked(true);
            SingleFileDeletionList->setCurrentIndex(0);
            ChkShowWinTaskBar->setChecked(false);
            DefaultBrowserStyleList->setCurrentIndex(2);
            FoldersInBrowser->setCurrentIndex(0);
            LaunchMode->setCurrentIndex(1);
            ChkShowHiddenFiles->setChecked(true);
            break;
        case ThumbnailPage: {
            ThumbnailSizeListBox->setCurrentIndex(2);
            ApplyColorScheme(2); // the "Bright" colours are the defaults; also round border, file names
            const QString current = DBPath->text().trimmed();
            const QString settingsFolder = FHost.SettingsFolder();
            // The database location is asked about separately, and only while the database is on
            // and lies outside the settings folder, because OK would then delete the old file and
            // end the program.
            if (ChkUseThumbnailDatabase->isChecked() && !SameFolder(current, settingsFolder)) {
                const QString question = FillPlaceholders(
                    tr("Thumbnail Database Location is different from the default :\r\r     Current location : "
                       "%1%\r\r     Default location : %2%\r\rDo you want to change the Thumbnail Database "
                       "Location back to default ?"),
                    current, settingsFolder);
                if (AskYesNo(Owner(), question))
                    DBPath->setText(settingsFolder);
            }
            break;
        }
        default:
            break;
        }
    } catch (...) {
    }
}

// Esc cancels the dialog whatever EscToClose says. Insert and Delete add and remove rows, and
// other keys go to QDialog, which handles Enter.
void TSettingsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QWidget* focus = focusWidget();
    // Only focus on the list itself counts. While a name is edited in place the focus is in the
    // editor, so Delete there removes text, not the row.
    if (focus == FavListView || focus == ListView) {
        const bool favorites = focus == FavListView;
        if (event->key() == Qt::Key_Insert) {
            favorites ? FavAdd() : ProgAdd();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            favorites ? FavRemove() : ProgRemove();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// ---- Preview ----------------------------------------------------------------------------------

QRect TSettingsWindow::PreviewCell(const QRect& box) const
{
    // No selection (-1) is treated as size 0, which keeps the array index within 0..4.
    const int index = qBound(0, ThumbnailSizeListBox->currentIndex(), 4);
    const QSize cell = kPreviewCells[index];
    // Centres the cell: size 2 in a 280 x 238 box gives left (280 - 138) / 2 = 71 and top (238 -
    // 124) / 2 = 57.
    return QRect(box.left() + (box.width() - cell.width()) / 2, box.top() + (box.height() - cell.height()) / 2,
                 cell.width(), cell.height());
}

// Draws one sample thumbnail from the current state of the controls, not from the settings, so
// choices show before OK.
void TSettingsWindow::PaintPreview(QPainter& painter, const QRect& box)
{
    // Until the first FormShow() the controls hold no loaded values.
    if (!FDialogShown)
        return;
    const int index = qBound(0, ThumbnailSizeListBox->currentIndex(), 4);
    const QSize thumb = kThumbBoxes[index];
    // 1.
    const QImage picture =
        FSample.isNull() ? QImage() : FSample.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // 2.
    painter.fillRect(box, ToQColor(BrowserBKColor->Color()));
    // The frame lies 4 pixels inside the cell, which leaves room for the 5 pixel pen of a selected
    // cell. For size 2 it is 130 x 116, starting at 75, 61.
    const QRect cell = PreviewCell(box).adjusted(4, 4, -4, -4);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const int border = ThumbNailBorder->currentIndex();
    // A selected cell gets its frame even when the border is "None"; corners are then slightly
    // rounded, as with the round border.
    if (FPreviewSelected) {
        painter.setPen(QPen(ToQColor(SelectedBorderColor->Color()), 5));
        if (border == 1)
            painter.drawRect(cell);
        else
            painter.drawRoundedRect(cell, 1.5, 1.5);
    } else if (border != 0) {
        painter.setPen(QPen(ToQColor(BorderColor->Color()), 1));
        if (border == 1)
            painter.drawRect(cell);
        else
            painter.drawRoundedRect(cell, 8, 8);
    }
    // 3.
    if (!picture.isNull()) {
        // The picture was scaled to exactly the thumb size, so the centring terms are 0 and the
        // fixed offsets place it. For size 2 that is x = 75 + 5 = 80, leaving 5 pixels on either
        // side of 120 within the 130 wide frame.
        const int x = cell.left() + (thumb.width() - picture.width()) / 2 + 5;
        const int y = cell.top() + (thumb.height() - picture.height()) / 2 + kPictureTop[index];
        painter.drawImage(x, y, picture);
    }
    // 4. Frame facts under the picture, for boxes of 80 or more.
    QFont small(QStringLiteral("Sans Serif"));
    small.setPointSize(7);
    if (thumb.width() >= 80) {
        painter.setFont(small);
        painter.setPen(ToQColor(SizeLabelColor->Color()));
        const QString facts = QStringLiteral("800x600");
        // Just below the picture: for size 2 the picture spans 69 to 158 and the text starts at 61
        // + 90 + 9 = 160.
        const int y = cell.top() + thumb.height() + 9;
        const int textWidth = painter.fontMetrics().horizontalAdvance(facts);
        // At 80 pixels the text is centred under the picture; larger sizes start it 2 pixels right
        // of the picture's left edge.
        const int x = thumb.width() == 80 ? cell.left() + (80 - (textWidth + 5)) / 2 : cell.left() + 5 + 2;
        painter.drawText(QRect(x, y - (thumb.width() == 80 ? 2 : 0), textWidth + 5, 12), Qt::AlignLeft, facts);
    }
    // 5. File name.
    if (ChkShowThumbFilename->isChecked()) {
        QFont font(QStringLiteral("Verdana"));
        font.setPointSize(8);
        painter.setFont(font);
        painter.setPen(ToQColor(BrowserTextColor->Color()));
        // Starts 2 pixels above the lower edge of the frame, so most of the 25 pixel strip lies
        // below it.
        const QRect caption(cell.left(), cell.bottom() - 4 + 2, cell.width(), 25);
        // Keeps a name wider than the cell from running out at the sides.
        painter.setClipRect(caption);
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Sample.jpg"));
        painter.setClipping(false);
    }
}

void TSettingsWindow::PreviewMouseDown(const QPoint& point)
{
    const QRect cell = PreviewCell(ThumbnailBox->rect());
    // The area starts 4 pixels inside the cell and ends 16 below it, so a click on most of the
    // file name strip selects too. For size 2 it is 130 x 136, starting at 75, 61.
    const QRect hit(cell.left() + 4, cell.top() + 4, cell.width() - 8, cell.height() - 4 + 16);
    // A click elsewhere in the box takes the selection away.
    FPreviewSelected = hit.contains(point);
    ThumbnailBox->update();
}

// ---- Favorites page -------------------------------------------------------------------------

void TSettingsWindow::FavoritesSelectionChange()
{
    QTreeWidgetItem* current = FavListView->currentItem();
    // Qt can have a current item that is not selected, so both are checked before a row counts as
    // chosen.
    const bool selected = current && current->isSelected();
    const int row = selected ? FavListView->indexOfTopLevelItem(current) : -1;
    BntFavRemove->setEnabled(selected);
    // The top row cannot go up nor the last one down: with 3 rows, row 0 has only Down and row 2
    // only Up.
    BntFavUp->setEnabled(selected && row > 0);
    BntFavDown->setEnabled(selected && row < FavListView->topLevelItemCount() - 1);
    BntFavClear->setEnabled(FavListView->topLevelItemCount() > 0);
}

// Asks for a folder, then for a name, and adds the row at the end. Cancelling either question adds
// nothing.
void TSettingsWindow::FavAdd()
{
    const QString chosen = WithoutTrailingSeparator(ChooseFolder(tr("Select a favorite folder"), QString()));
    if (IsFolder(chosen)) {
        QString proposed = QFileInfo(chosen).fileName();
        // The root folder has no last part, so its full path is proposed instead.
        if (proposed.isEmpty())
            proposed = chosen;
        const auto name = EditFavoriteName(chosen, proposed);
        if (name && !name->trimmed().isEmpty()) {
            FavListView->blockSignals(true);
            auto* item = new QTreeWidgetItem(FavListView, {name->trimmed(), chosen});
            item->setData(0, Qt::UserRole, name->trimmed());
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            // Signals are back on before the row is selected, so that the selection change is
            // reported as usual.
            FavListView->blockSignals(false);
            FavListView->setCurrentItem(item);
            FavListView->scrollToItem(item);
            FFavoritesChanged = true;
        }
    }
    // Done after a cancelled choice too, so that Insert and Delete keep working on the list.
    FavListView->setFocus();
    FavoritesSelectionChange();
}

// Shared by both lists. True means a row is gone, and the caller then sets its own changed flag.
bool TSettingsWindow::RemoveSelectedRow(QTreeWidget* list)
{
    QTreeWidgetItem* current = list->currentItem();
    if (!current || !current->isSelected())
        return false;
    if (!AskYesNo(Owner(), tr("Do you want to remove the selected item?")))
        return false;
    const int row = list->indexOfTopLevelItem(current);
    // takeTopLevelItem() hands the item over to the caller, so it must be deleted here.
    delete list->takeTopLevelItem(row);
    const int count = list->topLevelItemCount();
    if (count > 0) {
        // Selects the row that moved into the gap, or the new last one: removing row 4 of 5 gives
        // qMin(4, 3) = 3.
        QTreeWidgetItem* next = list->topLevelItem(qMin(row, count - 1));
        list->setCurrentItem(next);
        next->setSelected(true);
    }
    return true;
}

// An empty list returns false without asking, so it is not marked as changed.
bool TSettingsWindow::ClearRows(QTreeWidget* list)
{
    if (list->topLevelItemCount() == 0)
        return false;
    if (!AskYesNo(Owner(), tr("Do you want to remove all the items?")))
        return false;
    list->clear();
    return true;
}

// Moves the current row by delta (-1 up, 1 down). False when there is none or it would leave the
// list.
bool TSettingsWindow::MoveRow(QTreeWidget* list, int delta)
{
    QTreeWidgetItem* current = list->currentItem();
    if (!current)
        return false;
    const int row = list->indexOfTopLevelItem(current);
    const int other = row + delta;
    if (other < 0 || other >= list->topLevelItemCount())
        return false;
    list->blockSignals(true);
    QTreeWidgetItem* item = list->takeTopLevelItem(row);
    // The index is right in both directions although the row has been taken out: moving B down in
    // A, B, C leaves A, C, and inserting at 2 gives A, C, B.
    list->insertTopLevelItem(other, item);
    list->blockSignals(false);
    // Taking the item out dropped its selection, so it is chosen again and the next click on the
    // same button moves it further.
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
    return true;
}

// The flag is set only when a row went, so a declined question does not make OK rewrite the
// favorites.
void TSettingsWindow::FavRemove()
{
    if (RemoveSelectedRow(FavListView))
        FFavoritesChanged = true;
    FavListView->setFocus();
    FavoritesSelectionChange();
}

void TSettingsWindow::FavClear()
{
    if (ClearRows(FavListView))
        FFavoritesChanged = true;
    FavListView->setFocus();
    FavoritesSelectionChange();
}

void TSettingsWindow::FavMove(int delta)
{
    if (MoveRow(FavListView, delta))
        FFavoritesChanged = true;
    FavListView->setFocus();
    FavoritesSelectionChange();
}

// Runs after a name was edited in place. A blank name is refused and the old one put back; a good
// one is trimmed, remembered in the user role and marked as a change.
void TSettingsWindow::FavItemEdited(QTreeWidgetItem* item, int column)
{
    if (column != 0 || !item)
        return;
    const QString name = item->text(0).trimmed();
    const QString old = item->data(0, Qt::UserRole).toString();
    if (name.isEmpty()) {
        ShowInformation(Owner(), tr("Name cannot be empty!"));
        FavListView->blockSignals(true);
        // The name before the edit: the stored one, else the folder's last part.
        item->setText(0, old.isEmpty() ? QFileInfo(item->text(1)).fileName() : old);
        FavListView->blockSignals(false);
        return;
    }
    // Blocked because setText() and setData() would send itemChanged and enter this method again.
    FavListView->blockSignals(true);
    item->setText(0, name);
    item->setData(0, Qt::UserRole, name);
    FavListView->blockSignals(false);
    FFavoritesChanged = true;
}

// ---- Programs page --------------------------------------------------------------------------

void TSettingsWindow::AppendProgramRow(const QString& name, const QString& path, const QString& parameters)
{
    auto* item = new QTreeWidgetItem(ListView, {name, path, parameters});
    // One icon provider, created at first use, serves all rows.
    static QFileIconProvider icons;
    item->setIcon(0, icons.icon(QFileInfo(path)));
}

// Works like FavoritesSelectionChange(), with the Edit button added.
void TSettingsWindow::ProgramsSelectionChange()
{
    QTreeWidgetItem* current = ListView->currentItem();
    const bool selected = current && current->isSelected();
    const int row = selected ? ListView->indexOfTopLevelItem(current) : -1;
    BntProgRemove->setEnabled(selected);
    BntProgEdit->setEnabled(selected);
    BntProgUp->setEnabled(selected && row > 0);
    BntProgDown->setEnabled(selected && row < ListView->topLevelItemCount() - 1);
    BntProgClear->setEnabled(ListView->topLevelItemCount() > 0);
}

void TSettingsWindow::ProgAdd()
{
    QString start = FSettings.EXEInitialPath;
    // Without a remembered folder, or when it has gone, the file dialog starts in /usr/bin.
    if (!IsFolder(start))
        start = QStringLiteral("/usr/bin");
    const QString chosen = ChooseProgramFile(start);
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile()) {
        // Goes into the settings at once, so the folder is remembered even if the next dialog or
        // the whole window is cancelled.
        FSettings.EXEInitialPath = WithTrailingSeparator(QFileInfo(chosen).absolutePath());
        const auto fields = EditExProgram(chosen, FileBodyName(chosen), QStringLiteral("(filename)"));
        if (fields && !fields->first.trimmed().isEmpty()) {
            // Blank parameters become "(filename)", so that the selected files are still passed
            // on.
            QString parameters = fields->second.trimmed();
            if (parameters.isEmpty())
                parameters = QStringLiteral("(filename)");
            AppendProgramRow(fields->first.trimmed(), chosen, parameters);
            // AppendProgramRow() returns nothing, but it adds at the end, so the last row is the
            // new one.
            QTreeWidgetItem* item = ListView->topLevelItem(ListView->topLevelItemCount() - 1);
            ListView->setCurrentItem(item);
            ListView->scrollToItem(item);
            FProgramsChanged = true;
        }
    }
    ListView->setFocus();
    ProgramsSelectionChange();
}

// start() restarts a timer that is already running, so requests less than 30 ms apart open a
// single dialog.
void TSettingsWindow::ProgEditLater()
{
    if (!FEditTimerBusy)
        FEditTimer->start();
}

// Edits name and parameters of the selected row; the location is shown but stays as it is. A
// cancelled dialog or a blank name changes nothing.
void TSettingsWindow::ProgEdit()
{
    // The edit dialog runs its own event loop, in which the timer could fire again; the flag
    // prevents a second dialog on top of the first.
    if (FEditTimerBusy)
        return;
    FEditTimerBusy = true;
    QTreeWidgetItem* item = ListView->currentItem();
    if (item && item->isSelected()) {
        QString parameters = item->text(2).trimmed();
        if (parameters.isEmpty())
            parameters = QStringLiteral("(filename)");
        const auto fields = EditExProgram(item->text(1), item->text(0).trimmed(), parameters);
        if (fields && !fields->first.trimmed().isEmpty()) {
            item->setText(0, fields->first.trimmed());
            item->setText(2,
                          fields->second.trimmed().isEmpty() ? QStringLiteral("(filename)") : fields->second.trimmed());
            FProgramsChanged = true;
        }
    }
    // Cleared only after the dialog has closed and the row is written, which lets ProgEditLater()
    // start the timer again.
    FEditTimerBusy = false;
    ListView->setFocus();
    ProgramsSelectionChange();
}

void TSettingsWindow::ProgRemove()
{
    if (RemoveSelectedRow(ListView))
        FProgramsChanged = true;
    ListView->setFocus();
    ProgramsSelectionChange();
}

void TSettingsWindow::ProgClear()
{
    if (ClearRows(ListView))
        FProgramsChanged = true;
    ListView->setFocus();
    ProgramsSelectionChange();
}

// Moving a row to or from the top also changes the default external program once OK is pressed.
void TSettingsWindow::ProgMove(int delta)
{
    if (MoveRow(ListView, delta))
        FProgramsChanged = true;
    ListView->setFocus();
    ProgramsSelectionChange();
}
