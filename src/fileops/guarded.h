#pragma once
// The one catch-all wrapper of the shell. Handlers of user events, timers and the worker's
// hand-overs run their work through it: whatever fails leaves the state as far as it got, and
// nothing reaches the event loop (an exception escaping into Qt's loop ends the program).

#include <utility>

// Runs `work`; true when it returned normally, false when it threw.
template <typename Work>
bool Guarded(Work&& work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        return false;
    }
}
