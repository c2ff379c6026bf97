#pragma once

#include <stdexcept>
#include <string>

// Every failure of the table store (SQLite errors, bad filters, unknown fields, misuse of a
// cursor) is thrown as this. Callers catch it at their boundary; it never reaches the event loop.
class TTinyDbError : public std::runtime_error {
public:
    explicit TTinyDbError(const std::string& message) : std::runtime_error(message) {}
};
