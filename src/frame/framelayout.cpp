// Building the frame's widgets and keeping them placed when sizes change.
#include "frame/mainframe_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// Runs a callback after its widget was resized.
class TResizeWatcher : public QObject {
public:
    TResizeWatcher(QWidget* watched, std::function<void()> onResize)
        : QObject(watched), FOnResize(std::move(onResize))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            FOnResize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnResize;
};

QToolButton* MakeButton(QWidget* parent, const QIcon& icon, const QString& hint, bool autoRaise = true)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setAutoRaise(autoRaise);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, QWidget* w)
{
    return QIcon::fromTheme(QString::fromLatin1(name), w->style()->standardIcon(fallback));
}

QLabel* MakeNotice(QWidget* parent, const QString& text)
{
    auto* notice = new QLabel(text, parent);
    notice->setAlignment(Qt::AlignCenter);
    notice->setFrameShape(QFrame::Box);
    notice->setAutoFillBackground(true);
    notice->resize(300, 25);
    notice->hide();
    return notice;
}

} // namespace

void TMainFrame::Impl::BuildTransportBar()
{
    controlPanel = new QFrame(q);
    static_cast<QFrame*>(controlPanel)->setFrameShape(QFrame::StyledPanel);
    controlPanel->setFixedHeight(28);
    controlPanel->setObjectName(QStringLiteral("ImageControlPanel"));
    QWidget* p = controlPanel;
    bntPlay = MakeButton(p, ThemeIcon("media-playback-start", QStyle::SP_MediaPlay, p), QStringLiteral("Play"));
    bntPause = MakeButton(p, ThemeIcon("media-playback-pause", QStyle::SP_MediaPause, p), QStringLiteral("Pause"));
    bntStop = MakeButton(p, ThemeIcon("media-playback-stop", QStyle::SP_MediaStop, p), QStringLiteral("Stop"));
    bntPrevious = MakeButton(p, ThemeIcon("media-skip-backward", QStyle::SP_MediaSkipBackward, p),
                             QStringLiteral("Previous File"));
    bntNext = MakeButton(p, ThemeIcon("media-skip-forward", QStyle::SP_MediaSkipForward, p),
                         QStringLiteral("Next File"));
    for (QToolButton* b : {bntPlay, bntPause, bntStop, bntPrevious, bntNext})
        b->setFixedSize(22, 22);
    bntPlay->setEnabled(false);
    bntPause->setEnabled(false);
    bntStop->setEnabled(false);

    posSlider = new QSlider(Qt::Horizontal, p);
    posSlider->setToolTip(QStringLiteral("Seek"));
    posSlider->setEnabled(false);
    posSlider->setFocusPolicy(Qt::NoFocus);
    posLabel = new QLabel(QStringLiteral("0 / 0"), p);
    posLabel->setAlignment(Qt::AlignCenter);
    posLabel->setFixedWidth(90);

    speakerOn = new QLabel(p);
    speakerOn->setPixmap(ThemeIcon("audio-volume-high", QStyle::SP_MediaVolume, p).pixmap(16, 16));
    speakerOff = new QLabel(p);
    speakerOff->setPixmap(ThemeIcon("audio-volume-muted", QStyle::SP_MediaVolumeMuted, p).pixmap(16, 16));
    speakerOff->hide();
    chkAudio = new QCheckBox(p);
    chkAudio->setToolTip(QStringLiteral("Audio On / Off"));
    chkAudio->setChecked(true);
    chkAudio->setFocusPolicy(Qt::NoFocus);
    soundLevel = new QSlider(Qt::Horizontal, p);
    soundLevel->setToolTip(QStringLiteral("Audio Volume"));
    soundLevel->setRange(0, 100);
    soundLevel->setValue(85);
    soundLevel->setFixedWidth(85);
    soundLevel->setFocusPolicy(Qt::NoFocus);
    checkOriginalSize = new QCheckBox(QStringLiteral("1:1"), p);
    checkOriginalSize->setToolTip(QStringLiteral("Original Size"));
    checkOriginalSize->setFocusPolicy(Qt::NoFocus);
    bntTree = MakeButton(p, ThemeIcon("view-split-left-right", QStyle::SP_FileDialogDetailedView, p),
                         QStringLiteral("Switch to Windowed View"));
    bntTree->setCheckable(true);
    bntTree->setChecked(true);
    bntTree->setFixedSize(22, 22);
    bntFullScreen2 = MakeButton(p, ThemeIcon("view-fullscreen", QStyle::SP_TitleBarMaxButton, p),
                                QStringLiteral("Full Screen"));
    bntFullScreen2->setFixedSize(18, 22);
    bntFullScreen2->setEnabled(false); // full screen comes with its own window

    new TResizeWatcher(controlPanel, [this] { LayoutTransportBar(); });
}

// Lefts follow the bar's width; `a` makes room when the view toggle is hidden.
void TMainFrame::Impl::LayoutTransportBar()
{
    const int w = controlPanel->width();
    const int a = bntTree->isVisible() ? 15 : 65;
    auto place = [](QWidget* widget, int left) {
        widget->move(left, (28 - widget->height()) / 2);
    };
    place(bntPlay, 10);
    place(bntPause, 34);
    place(bntStop, 59);
    place(bntPrevious, 84);
    place(bntNext, 107);
    place(bntTree, w - 44);
    place(bntFullScreen2, w - 20);
    checkOriginalSize->adjustSize();
    place(checkOriginalSize, w + a - 110);
    place(soundLevel, w + a - 202);
    place(speakerOn, w + a - 213);
    place(speakerOff, w + a - 213);
    chkAudio->adjustSize();
    place(chkAudio, w + a - 235);
    place(posLabel, w + a - 330);
    posSlider->resize(std::max(20, w + a - 131 - 320), 22);
    place(posSlider, 131);
    speakerOn->resize(16, 16);
    speakerOff->resize(16, 16);
}

void TMainFrame::Impl::LayoutToolBar()
{
    const int limit = toolBar->width() - 30;
    for (QToolButton* b : hidingToolButtons)
        b->setVisible(b->x() <= limit);
}

void TMainFrame::Impl::CentreNotices()
{
    const int width = std::max(100, std::min(shellPanel->width() - 30, 300));
    for (QLabel* notice : {retrievingNotice, emptyNotice}) {
        notice->resize(width, 25);
        notice->move((shellPanel->width() - width) / 2, (shellPanel->height() - 25) / 2);
    }
}

void TMainFrame::Impl::BuildLayout()
{
    auto* outer = new QVBoxLayout(q);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    BuildTransportBar();
    outer->addWidget(controlPanel);

    mainSplitter = new QSplitter(Qt::Horizontal, q);
    mainSplitter->setHandleWidth(10);
    mainSplitter->setChildrenCollapsible(false);
    outer->addWidget(mainSplitter, 1);

    // Left panel: the tree over the preview.
    leftPanel = new QWidget(mainSplitter);
    auto* leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftSplitter = new QSplitter(Qt::Vertical, leftPanel);
    leftSplitter->setChildrenCollapsible(false);
    leftLayout->addWidget(leftSplitter);
    tree = new TFolderTree(leftSplitter);
    tree->setObjectName(QStringLiteral("DirTree"));

    imageMainPanel = new QWidget(leftSplitter);
    imageMainPanel->setObjectName(QStringLiteral("ImageMainPanel"));
    imageMainPanel->setMinimumHeight(5);
    auto* previewLayout = new QVBoxLayout(imageMainPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    imageMainPanel1 = new QWidget(imageMainPanel);
    imageMainPanel1->setAutoFillBackground(true);
    auto* panel1Layout = new QStackedLayout(imageMainPanel1);
    panel1Layout->setStackingMode(QStackedLayout::StackAll);
    imagePanel = new QWidget(imageMainPanel1);
    imagePanel->setObjectName(QStringLiteral("ImagePanel"));
    imagePanel->setAutoFillBackground(true);
    QPalette grey = imagePanel->palette();
    grey.setColor(QPalette::Window, QColor(200, 200, 200));
    imagePanel->setPalette(grey);
    auto* imageLayout = new QVBoxLayout(imagePanel);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    secondMonitorCaption = new QLabel(QStringLiteral("Player on secondary monitor"), imageMainPanel1);
    secondMonitorCaption->setAlignment(Qt::AlignCenter);
    panel1Layout->addWidget(imagePanel);
    panel1Layout->addWidget(secondMonitorCaption);
    secondMonitorCaption->hide();
    previewLayout->addWidget(imageMainPanel1, 1);

    auto* imageStatusBar = new QFrame(imageMainPanel);
    imageStatusBar->setFrameShape(QFrame::StyledPanel);
    imageStatusBar->setFixedHeight(19);
    auto* statusLayout = new QHBoxLayout(imageStatusBar);
    statusLayout->setContentsMargins(4, 0, 0, 0);
    statusLayout->setSpacing(2);
    imageStatusText = new QLabel(imageStatusBar);
    imageStatusText->setObjectName(QStringLiteral("ImageStatusText"));
    statusLayout->addWidget(imageStatusText, 1);
    bntFullScreen3 = MakeButton(imageStatusBar, ThemeIcon("view-fullscreen", QStyle::SP_TitleBarMaxButton, q),
                                QStringLiteral("Full Screen"));
    bntFullScreen3->setFixedSize(17, 17);
    bntFullScreen3->setEnabled(false);
    statusLayout->addWidget(bntFullScreen3);
    previewLayout->addWidget(imageStatusBar);

    // Shell panel: tool bar, location bar, the list and its status bar.
    shellPanel = new QWidget(mainSplitter);
    shellPanel->setObjectName(QStringLiteral("ShellPanel"));
    auto* shellLayout = new QVBoxLayout(shellPanel);
    shellLayout->setContentsMargins(0, 0, 0, 0);
    shellLayout->setSpacing(1);

    toolBar = new QWidget(shellPanel);
    toolBar->setFixedHeight(25);
    int x = 2;
    auto addTool = [&](const QIcon& icon, const QString& hint, bool enabled) {
        QToolButton* b = MakeButton(toolBar, icon, hint);
        b->setFixedSize(23, 23);
        b->move(x, 1);
        b->setEnabled(enabled);
        x += 24;
        return b;
    };
    // Favorites and the file operations are wired by their owners; until then they stay disabled.
    addTool(ThemeIcon("bookmarks", QStyle::SP_DirLinkIcon, q), QStringLiteral("Favorites"), false);
    addTool(ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder, q), QStringLiteral("New Folder"), false);
    addTool(ThemeIcon("edit-copy", QStyle::SP_DialogSaveButton, q), QStringLiteral("Copy to Folder..."), false);
    addTool(ThemeIcon("edit-cut", QStyle::SP_ArrowForward, q), QStringLiteral("Move to Folder..."), false);
    addTool(ThemeIcon("edit-delete", QStyle::SP_TrashIcon, q), QStringLiteral("Delete"), false);
    x += 6;
    auto* sortLabel = new QLabel(QStringLiteral("Order:"), toolBar);
    sortLabel->adjustSize();
    sortLabel->move(x, (25 - sortLabel->height()) / 2);
    x += sortLabel->width() + 4;
    sortCombo = new QComboBox(toolBar);
    sortCombo->setObjectName(QStringLiteral("SortCombo"));
    sortCombo->setToolTip(QStringLiteral("Thumbnail Order"));
    sortCombo->addItems({QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Date"),
                         QStringLiteral("Frames"), QStringLiteral("Type"), QStringLiteral("(Filename)"),
                         QStringLiteral("(Size)"), QStringLiteral("(Date)"), QStringLiteral("(Frames)"),
                         QStringLiteral("(Type)")});
    sortCombo->setFocusPolicy(Qt::NoFocus);
    sortCombo->setFixedSize(100, 23);
    sortCombo->move(x, 1);
    x += 106;
    sizeCombo = new QComboBox(toolBar);
    sizeCombo->setToolTip(QStringLiteral("Thumbnail Size"));
    sizeCombo->addItems({QStringLiteral("60 x 45"), QStringLiteral("80 x 60"), QStringLiteral("120 x 90"),
                         QStringLiteral("160 x 120"), QStringLiteral("200 x 150")});
    sizeCombo->hide();
    bntSmallIcons = addTool(ThemeIcon("view-list-details", QStyle::SP_FileDialogListView, q),
                            QStringLiteral("Small Icon View"), true);
    bntReport = addTool(ThemeIcon("view-list-text", QStyle::SP_FileDialogDetailedView, q),
                        QStringLiteral("Report View"), true);
    bntThumbnails = addTool(ThemeIcon("view-list-icons", QStyle::SP_FileDialogContentsView, q),
                            QStringLiteral("Thumbnail View"), true);
    bntRefresh = addTool(ThemeIcon("view-refresh", QStyle::SP_BrowserReload, q), QStringLiteral("Refresh"), true);
    for (QToolButton* b : {bntSmallIcons, bntReport, bntThumbnails})
        b->setCheckable(true);
    hidingToolButtons = {bntSmallIcons, bntReport, bntThumbnails, bntRefresh};
    toolBar->setMinimumWidth(0);
    new TResizeWatcher(toolBar, [this] { LayoutToolBar(); });
    shellLayout->addWidget(toolBar);

    auto* locationBar = new QWidget(shellPanel);
    locationBar->setFixedHeight(27);
    auto* locationLayout = new QHBoxLayout(locationBar);
    locationLayout->setContentsMargins(2, 1, 2, 1);
    locationLayout->setSpacing(2);
    locationBox = new QComboBox(locationBar);
    locationBox->setObjectName(QStringLiteral("LocationBox"));
    locationBox->setEditable(true);
    locationBox->setInsertPolicy(QComboBox::NoInsert);
    locationBox->setMaxVisibleItems(30);
    locationBox->setMinimumWidth(40);
    locationBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    locationLayout->addWidget(locationBox, 1);
    auto* bntBack = MakeButton(locationBar, ThemeIcon("go-previous", QStyle::SP_ArrowBack, q), QStringLiteral("Back"));
    auto* bntForward = MakeButton(locationBar, ThemeIcon("go-next", QStyle::SP_ArrowForward, q), QStringLiteral("Forward"));
    bntUp = MakeButton(locationBar, ThemeIcon("go-up", QStyle::SP_FileDialogToParent, q), QStringLiteral("Up"));
    auto* bntClear = MakeButton(locationBar, ThemeIcon("edit-clear-history", QStyle::SP_DialogResetButton, q),
                                QStringLiteral("Clear History List"));
    // The history buttons belong to the navigation history, which wires them.
    bntBack->setEnabled(false);
    bntForward->setEnabled(false);
    bntClear->setEnabled(false);
    for (QToolButton* b : {bntBack, bntForward, bntUp, bntClear})
        locationLayout->addWidget(b);
    shellLayout->addWidget(locationBar);

    model = new TFileListModel(q);
    listStack = new QStackedWidget(shellPanel);
    listView = new QListView(listStack);
    listView->setObjectName(QStringLiteral("ListView"));
    listView->setModel(model);
    listView->setUniformItemSizes(true);
    listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setMovement(QListView::Static);
    listView->setResizeMode(QListView::Adjust);
    listView->setLayoutMode(QListView::SinglePass);
    listView->setTextElideMode(Qt::ElideMiddle);
    selection = listView->selectionModel();
    reportView = new QTreeView(listStack);
    reportView->setObjectName(QStringLiteral("ReportView"));
    reportView->setModel(model);
    reportView->setSelectionModel(selection); // one selection for every style
    reportView->setRootIsDecorated(false);
    reportView->setItemsExpandable(false);
    reportView->setUniformRowHeights(true);
    reportView->setAllColumnsShowFocus(true);
    reportView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    reportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportView->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = reportView->header();
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(TFileListModel::ColName, QHeaderView::Stretch);
    header->resizeSection(TFileListModel::ColType, 60);
    header->resizeSection(TFileListModel::ColFrames, 85);
    header->resizeSection(TFileListModel::ColSize, 60);
    header->resizeSection(TFileListModel::ColDate, 135);
    listStack->addWidget(listView);
    listStack->addWidget(reportView);
    shellLayout->addWidget(listStack, 1);

    auto* statusBar = new QWidget(shellPanel);
    statusBar->setFixedHeight(19);
    auto* statusBarLayout = new QHBoxLayout(statusBar);
    statusBarLayout->setContentsMargins(2, 0, 2, 0);
    statusBarLayout->setSpacing(4);
    auto makePanel = [&](int width) {
        auto* label = new QLabel(statusBar);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        if (width > 0) {
            // The panels give way when the shell panel gets narrow.
            label->setMaximumWidth(width);
            label->setMinimumWidth(1);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            label->resize(width, 17);
        }
        statusBarLayout->addWidget(label);
        return label;
    };
    countsPanel = makePanel(190);
    countsPanel->setObjectName(QStringLiteral("CountsPanel"));
    selectionPanel = makePanel(90);
    taggedPanel = makePanel(90);
    taggedPanel->hide();
    thumbGauge = new QProgressBar(statusBar);
    thumbGauge->setTextVisible(false);
    thumbGauge->setMaximumHeight(14);
    thumbGauge->setMinimumWidth(1);
    thumbGauge->setValue(0);
    statusBarLayout->addWidget(thumbGauge, 1);
    shellLayout->addWidget(statusBar);

    retrievingNotice = MakeNotice(shellPanel, QStringLiteral("Retrieving information..."));
    emptyNotice = MakeNotice(shellPanel, QStringLiteral("No supported files in the selected folder"));
    new TResizeWatcher(shellPanel, [this] { CentreNotices(); });

    mainSplitter->addWidget(leftPanel);
    mainSplitter->addWidget(shellPanel);
    mainSplitter->setStretchFactor(0, 0);
    mainSplitter->setStretchFactor(1, 1);
    leftSplitter->setStretchFactor(0, 1);
    leftSplitter->setStretchFactor(1, 0);
    mainSplitter->setSizes({401, 531});
    leftSplitter->setSizes({244, 301});
}
