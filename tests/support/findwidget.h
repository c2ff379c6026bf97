#pragma once
// Tests reach the program's widgets the way a user sees them: by their object names.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// The child of `root` called `name`; a missing widget fails the test (GoogleTest reports the
// exception) instead of crashing it.
template <typename T>
T* FindWidget(const QObject* root, const char* name)
{
    T* found = root ? root->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!found)
        throw std::runtime_error(std::string("no widget called ") + name);
    return found;
}
