// Beyond play, pause and stop: stepping frame by frame, playback speed, looping and saving the
// frame shown as a picture. Speed and looping belong to the movie shown: a new movie starts at
// 1x and looping, as it was made to play.
#include "player/playerpanel.h"

#include "fileops/guarded.h"
#include "player/flashplayercontrol.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QWidget>

#include <cmath>

QList<double> TPlayerPanel::SpeedChoices() { return {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0}; }

QString TPlayerPanel::SpeedText(double speed) { return QLocale().toString(speed, 'g', 3) + u'x'; }

bool TPlayerPanel::HasMovie() const { return FControl && FControl->FrameNum() >= 0; }

void TPlayerPanel::BuildPlaybackMenus(QWidget* parent)
{
    FSpeedMenu = new QMenu(QStringLiteral("Playback Speed"), parent);
    FSpeedMenu->setObjectName(QStringLiteral("SpeedMenu"));
    auto* speeds = new QActionGroup(FSpeedMenu);
    for (double speed : SpeedChoices()) {
        QAction* action = FSpeedMenu->addAction(SpeedText(speed), this, [this, speed] { SetSpeed(speed); });
        action->setObjectName(QStringLiteral("Speed%1").arg(int(std::lround(speed * 100))));
        action->setCheckable(true);
        action->setData(speed);
        speeds->addAction(action);
    }
    connect(FSpeedMenu, &QMenu::aboutToShow, this, [this] { UpdatePlaybackMenus(); });

    // The transport bar's own popup: what changes how the movie plays.
    FTransportMenu = new QMenu(parent);
    FTransportMenu->setObjectName(QStringLiteral("TransportPopupMenu"));
    AddPlaybackItems(FTransportMenu);
    connect(FTransportMenu, &QMenu::aboutToShow, this, [this] { UpdatePlaybackMenus(); });
    FControlPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FControlPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FTransportMenu->popup(FControlPanel->mapToGlobal(at)); });
}

// Step back and forward, loop and the speeds, as the popup menus show them.
void TPlayerPanel::AddPlaybackItems(QMenu* menu)
{
    const bool transport = menu == FTransportMenu;
    const QString suffix = transport ? QStringLiteral("2") : QStringLiteral("1");
    QAction* back = menu->addAction(QStringLiteral("Step Back"), this, [this] { StepFrame(-1); });
    back->setShortcut(QKeySequence(Qt::Key_Comma));
    back->setObjectName(QStringLiteral("StepBack") + suffix);
    QAction* forward = menu->addAction(QStringLiteral("Step Forward"), this, [this] { StepFrame(1); });
    forward->setShortcut(QKeySequence(Qt::Key_Period));
    forward->setObjectName(QStringLiteral("StepForward") + suffix);
    QAction* loop = menu->addAction(QStringLiteral("Loop"));
    loop->setObjectName(QStringLiteral("Loop") + suffix);
    loop->setCheckable(true);
    connect(loop, &QAction::triggered, this, [this](bool on) { SetLooping(on); });
    (transport ? FTransportLoop : FMenuLoop) = loop;
    menu->addMenu(FSpeedMenu);
    // Shown, not bound: the keys reach the player through its own key handling.
    for (QAction* action : {back, forward})
        action->setShortcutContext(Qt::WidgetShortcut);
    FPlaybackActions << back << forward << loop;
}

void TPlayerPanel::UpdatePlaybackMenus()
{
    const bool movie = HasMovie();
    for (QAction* action : std::as_const(FPlaybackActions))
        action->setEnabled(movie);
    FSpeedMenu->menuAction()->setEnabled(movie);
    for (QAction* loop : {FMenuLoop, FTransportLoop})
        if (loop)
            loop->setChecked(Looping());
    const double speed = Speed();
    for (QAction* action : FSpeedMenu->actions())
        action->setChecked(action->data().toDouble() == speed);
}

void TPlayerPanel::StepFrame(int delta)
{
    Guarded([&] {
        if (!HasMovie())
            return;
        FControl->StepFrame(delta);
        UpdatePosition();
    });
}

double TPlayerPanel::Speed() const { return FControl ? FControl->Speed() : 1.0; }

void TPlayerPanel::SetSpeed(double speed)
{
    if (!HasMovie())
        return;
    FControl->SetSpeed(speed);
    UpdatePlaybackMenus();
    UpdatePlayerStatus();
}

bool TPlayerPanel::Looping() const { return !FControl || FControl->Looping(); }

void TPlayerPanel::SetLooping(bool looping)
{
    if (!HasMovie())
        return;
    FControl->SetLooping(looping);
    UpdatePlaybackMenus();
    UpdatePlayerStatus();
}

// What the status line adds while the movie does not play as made: its speed, no looping.
QString TPlayerPanel::PlaybackStatusText() const
{
    if (!HasMovie())
        return {};
    QString text;
    if (Speed() != 1.0)
        text += QStringLiteral("   ") + SpeedText(Speed());
    if (!Looping())
        text += QStringLiteral("   Loop off");
    return text;
}

bool TPlayerPanel::SaveFrame(const QString& path, bool stageSize, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!HasMovie())
        return fail(QStringLiteral("No movie is shown."));
    const QImage frame = stageSize ? FControl->StageSnapshot() : FControl->Snapshot();
    if (frame.isNull())
        return fail(QStringLiteral("The frame could not be drawn."));
    // Written aside and moved into place: a failed save leaves no half-written picture behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(frame)) {
        file.cancelWriting();
        return fail(writer.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

void TPlayerPanel::SaveFrameAs(bool stageSize)
{
    Guarded([&] {
        if (!HasMovie())
            return;
        // The picture is taken now, before the dialog lets the movie run on.
        const int frame = FControl->FrameNum();
        const bool wasPlaying = FControl->IsPlaying();
        FControl->Stop();
        const QFileInfo movie(FCurrentFile);
        const QString suggested =
            QDir(movie.absolutePath())
                .filePath(QStringLiteral("%1 frame %2.png").arg(movie.completeBaseName()).arg(frame + 1));
        QWidget* owner = FImagePanel ? FImagePanel->window() : nullptr;
        const QString path = QFileDialog::getSaveFileName(owner, QStringLiteral("Save Frame as PNG"), suggested,
                                                          QStringLiteral("PNG pictures (*.png)"));
        if (!path.isEmpty() && HasMovie()) {
            QString error;
            if (!SaveFrame(path, stageSize, &error))
                QMessageBox::warning(owner, QStringLiteral("Lumenkite Flash Player"),
                                     QStringLiteral("The frame could not be saved to \"%1\": %2").arg(path, error));
        }
        if (wasPlaying && HasMovie())
            FControl->Play();
        UpdatePosition();
    });
}
