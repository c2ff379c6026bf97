#pragma once

// System queries. This program runs on Linux only, so the version of the other desktop system
// the program was first written for is always "any other" (-1).

int WindowsVersionCode(); // always -1
bool IsModernWindows();   // always true: the branches for current systems apply
bool IsWindowsXPFamily(); // always true, for the same reason

// Font character set for a language identifier (primary language in its low nine bits).
// Kept for the font choices that depend on the user's language.
int CharsetForLanguage(int language);
