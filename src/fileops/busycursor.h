#pragma once
// The busy cursor for the length of a scope (listing a folder, opening a movie).
// Thread: UI thread only.

class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
