#pragma once

#include <QString>

// The arithmetic of the transport bar's seek and volume sliders, kept free of widgets so that the
// player panel's handlers stay thin.
namespace transport {

// What the position timer shows for the control's current state.
struct TPositionView {
    bool playEnabled = false;
    bool pauseEnabled = false;
    bool stopEnabled = false;
    bool sliderEnabled = false;
    int sliderMaximum = 0;
    int sliderValue = 0;
    QString label = QStringLiteral("0 / 0");
};

// movieExists: the control's movie names an existing file. frameNum is -1 with no movie.
TPositionView positionView(bool movieExists, int frameNum, int totalFrames, bool isPlaying);

// "frame / total"; the first frame reads 0.
QString frameCounterText(int frame, int total);

// Slider value under a click at x: floor(maximum * (x - 10) / (width - 20)), clamped into
// 0..maximum (10 pixels of margin at each end). A slider too narrow for the margins gives 0.
int sliderValueAtClick(int maximum, int x, int sliderWidth);

// Whether a slider value names a frame that can be sought (a value equal to the frame count is
// the slider's end, not a frame).
bool isSeekableFrame(int value, int totalFrames);

// One wheel notch over the seek slider moves max(1, maximum div 50) frames, forward for wheel down.
int seekWheelStep(int maximum);
int seekWheelValue(int value, int maximum, bool wheelDown);

// Volume wheel: down raises to the next multiple of 10 above (at most 100), up lowers to the next
// multiple of 10 below (at least 0).
int volumeWheelValue(int value, bool wheelDown);

} // namespace transport
