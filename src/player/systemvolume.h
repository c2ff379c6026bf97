#pragma once

// The speaker volume of the desktop: the default output of the sound server, as 0..100.
// Both calls give up after about 200 ms, so a missing or hung server never holds the UI long.

// 0..100; 0 when there is no server, no default output, or the read fails.
int GetSystemVolume();
// Sets every channel of the default output to `value` (clamped into 0..100); does nothing when
// there is no server.
void SetSystemVolume(int value);

// The mapping between 0..100 and the 16-bit mixer scale the volume is kept in:
// round(v / 100 * 65535) with ties to even, and round(level * 100 / 65535).
unsigned volumeToMixerLevel(int value);
int mixerLevelToVolume(unsigned level);
