// The frame joined to the thumbnail worker and drawing, and the transport bar's seek and volume
// handling.
#include "frame/thumbshost.h"

#include "frame/mainframe_p.h"
#include "fileops/filetests.h"
#include "fileops/windowhelpers.h"
#include "player/flashplayercontrol.h"
#include "player/position.h"
#include "player/systemvolume.h"
#include "thumbs/thumbcelllayout.h"
#include "thumbs/thumbdrawing.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QWheelEvent>

// ---- What the worker asks of the frame ----

TThumbWorkerFlags& TFrameThumbsHost::WorkerFlags() { return p.workerFlags; }
bool TFrameThumbsHost::MainWindowReady() const { return p.Ready(); }
TThumbnailDatabase* TFrameThumbsHost::ThumbDatabase() { return p.databaseOn ? &p.db : nullptr; }

std::vector<TMyMCThumbnailPtr> TFrameThumbsHost::ListItems() const { return p.model->Items(); }
const NameMap& TFrameThumbsHost::ListNameMap() const { return p.nameMap; }
void TFrameThumbsHost::ClearNameMap() { p.nameMap.clear(); }

TThumbListingFacts TFrameThumbsHost::ListingFacts() const
{
    TThumbListingFacts facts;
    facts.thumbSize = QSize(p.thumbWidth, p.thumbHeight);
    facts.showFolders = p.settings->ShowFolders;
    facts.browserContent = p.settings->BrowserContent;
    facts.showHiddenFiles = p.settings->ShowHiddenFiles;
    facts.extensions.clear();
    for (const QString& extension : p.supportedExtensions)
        facts.extensions << extension.toUpper();
    return facts;
}

int TFrameThumbsHost::FirstVisibleIndex() const { return p.q->FirstVisibleIndex(); }
bool TFrameThumbsHost::ListOnScreen() const { return true; }
void TFrameThumbsHost::RepaintVisibleList() { p.CurrentView()->viewport()->update(); }
void TFrameThumbsHost::DrawProducedItem(int index) { p.model->ItemChanged(index); }

void TFrameThumbsHost::SetThumbGauge(int maximum, int value)
{
    p.thumbGauge->setMaximum(std::max(maximum, 0));
    p.thumbGauge->setValue(std::clamp(value, 0, std::max(maximum, 0)));
}

// ---- Frame helpers ----

void TMainFrame::Impl::StartThumbWorker(bool skipCachePhase)
{
    if (virtualListing || model->Count() == 0 || !thumbsHost)
        return;
    TUpdateThumbsThread::Start(*thumbsHost, skipCachePhase);
}

// The thumbnail view's cells and colours for the current size and settings; the delegate stays
// installed in every view style and draws thumbnails only in icon mode.
void TMainFrame::Impl::ApplyThumbDrawing()
{
    if (!thumbDelegate) {
        thumbDelegate = new TThumbnailDelegate(TThumbList::Main, listView);
        listView->setItemDelegate(thumbDelegate);
    }
    const TThumbCellLayout layout = thumbCellLayout(thumbWidth, fileNamesHidden);
    thumbDelegate->setCellLayout(layout);
    TThumbAppearance appearance = TThumbAppearance::fromSettings(*settings);
    appearance.fileNamesHidden = fileNamesHidden;
    appearance.typeNames = typeNames;
    thumbDelegate->setAppearance(appearance);
    if (style == Thumbnails) {
        applyThumbCellLayout(listView, layout);
        applyThumbAppearance(listView, appearance);
    }
}

void TMainFrame::Impl::ConnectTransport()
{
    auto* filter = new TFrameInputFilter(*this, q);
    for (QObject* watched : {static_cast<QObject*>(listView), static_cast<QObject*>(posSlider),
                             static_cast<QObject*>(soundLevel)})
        watched->installEventFilter(filter);
    QObject::connect(posSlider, &QSlider::valueChanged, q, [this](int value) { SeekSliderChange(value); });
    QObject::connect(soundLevel, &QSlider::valueChanged, q, [](int value) { SetSystemVolume(value); });
}

// A change of the seek slider seeks only while the user holds it; the timer's own updates pass.
void TMainFrame::Impl::SeekSliderChange(int value)
{
    if (!seeking || !fpc)
        return;
    try {
        if (transport::isSeekableFrame(value, fpc->TotalFrames())) {
            posLabel->setText(transport::frameCounterText(value, posSlider->maximum()));
            fpc->SetFrameNum(value);
        }
    } catch (...) {
    }
}

void TMainFrame::Impl::SeekToFrame(int value, bool play)
{
    if (!fpc || !transport::isSeekableFrame(value, fpc->TotalFrames()))
        return;
    posLabel->setText(transport::frameCounterText(value, posSlider->maximum()));
    fpc->SetFrameNum(value);
    if (play)
        fpc->Play();
}

// ---- Input of the list and the transport bar ----

bool TFrameInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    try {
        if (watched == p.listView)
            return ListKey(event);
        if (watched == p.posSlider)
            return SeekSliderEvent(event);
        if (watched == p.soundLevel)
            return VolumeSliderEvent(event);
    } catch (...) {
        return true;
    }
    return false;
}

bool TFrameInputFilter::ListKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress || p.style != TMainFrame::Thumbnails)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Right)
        return thumbMoveRight(p.listView, key->modifiers());
    if (key->key() == Qt::Key_Left)
        return thumbMoveLeft(p.listView, key->modifiers());
    return false;
}

namespace {
// The wheel reaches the sliders through the focus, which follows the mouse while the program is
// the active one.
bool FocusFollowsMouse(QEvent* event, QWidget* slider, QWidget* list)
{
    FocusIfActive(event->type() == QEvent::Enter ? slider : list);
    return false;
}
} // namespace

bool TFrameInputFilter::SeekSliderEvent(QEvent* event)
{
    QSlider* slider = p.posSlider;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        return FocusFollowsMouse(event, slider, p.CurrentView());
    case QEvent::MouseButtonPress: {
        p.seeking = true;
        const int x = int(static_cast<QMouseEvent*>(event)->position().x());
        slider->setValue(transport::sliderValueAtClick(slider->maximum(), x, slider->width()));
        return false; // the slider goes on to drag its thumb, now under the mouse
    }
    case QEvent::MouseButtonRelease:
        p.seeking = false;
        if (p.fpc && IsExistingFile(p.fpc->Movie()) && !p.fpc->IsPlaying())
            p.fpc->Play();
        return false;
    case QEvent::Wheel: {
        const int total = p.fpc ? p.fpc->TotalFrames() : 0;
        if (total > 0) {
            const bool down = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0;
            const int value = transport::seekWheelValue(slider->value(), slider->maximum(), down);
            slider->setValue(value);
            p.SeekToFrame(value, true);
        }
        return true;
    }
    default:
        return false;
    }
}

bool TFrameInputFilter::VolumeSliderEvent(QEvent* event)
{
    QSlider* slider = p.soundLevel;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        return FocusFollowsMouse(event, slider, p.CurrentView());
    case QEvent::MouseButtonPress: {
        const int x = int(static_cast<QMouseEvent*>(event)->position().x());
        slider->setValue(transport::sliderValueAtClick(slider->maximum(), x, slider->width()));
        return false;
    }
    case QEvent::Wheel: {
        const bool down = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0;
        slider->setValue(transport::volumeWheelValue(slider->value(), down));
        return true;
    }
    default:
        return false;
    }
}
