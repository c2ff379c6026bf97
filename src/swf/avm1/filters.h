#pragma once
// The flash.filters classes and the bridge between a clip's `filters` property and the FILTERLIST
// bytes the renderer draws.

#include "swf/avm1/vm.h"

#include <QByteArray>

#include <memory>

namespace swf::avm1 {

// Installs BitmapFilter and the eight filter classes into `filtersPackage` (flash.filters).
void installFilterClasses(Vm& vm, Object* filtersPackage);

// The FILTERLIST for an array of filter objects (elements that are no filters are left out; no
// filter gives empty bytes). `kept` receives the script's own settings, to be handed back to
// filterListToValue while the clip still shows these bytes.
QByteArray filterListFromValue(Vm& vm, const Value& v, std::shared_ptr<const void>& kept);
// A new array of new filter objects for `bytes` (or for `kept`, when given).
Value filterListToValue(Vm& vm, const QByteArray& bytes, const std::shared_ptr<const void>& kept);

} // namespace swf::avm1
