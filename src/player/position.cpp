/*
 * Turns player state, clicks and wheel notches into values for the seek and volume sliders. The
 * functions keep no state of their own; the event filter in transportbar.cpp passes in a slider's
 * value and applies the result with setValue.
 */
#include "player/position.h"

#include <algorithm>
#include <cmath>

namespace transport {

TPositionView positionView(bool movieExists, int frameNum, int totalFrames, bool isPlaying)
{
    TPositionView view;
    if (!movieExists || frameNum < 0)
        return view;
    view.playEnabled = !isPlaying;
    view.pauseEnabled = isPlaying;
    view.stopEnabled = totalFrames > 0;
    view.sliderMaximum = std::max(0, totalFrames);
    view.sliderValue = frameNum;
    view.label = frameCounterText(frameNum, totalFrames);
    view.sliderEnabled = true;
    return view;
}

QString frameCounterText(int frame, int total) { return QStringLiteral("%1 / %2").arg(frame).arg(total); }

int sliderValueAtClick(int maximum, int x, int sliderWidth)
{
    const int track = sliderWidth - 20;
    if (track <= 0 || maximum <= 0)
        return 0;
    // With maximum 100 and width 220, x = 110 gives 100 * 100 / 200 = 50; x = 5 gives -3, clamped
    // to 0.
    const double raw = std::floor(double(maximum) * (x - 10) / track);
    return int(std::clamp(raw, 0.0, double(maximum)));
}

bool isSeekableFrame(int value, int totalFrames) { return totalFrames > 0 && value >= 0 && value < totalFrames; }

int seekWheelStep(int maximum) { return std::max(1, maximum / 50); }

int seekWheelValue(int value, int maximum, bool wheelDown)
{
    const int step = seekWheelStep(maximum);
    return wheelDown ? std::min(maximum, value + step) : std::max(0, value - step);
}

int volumeWheelValue(int value, bool wheelDown)
{
    // Integer division drops the units first: 85 becomes 90, and 90 becomes 100.
    if (wheelDown)
        return std::min(100, (std::max(0, value) / 10 + 1) * 10);
    if (value <= 10)
        return 0;
    if (value > 100)
        return 90;
    // 85 becomes 80, and 80 becomes 70.
    return value % 10 == 0 ? value - 10 : value / 10 * 10;
}

} // namespace transport
