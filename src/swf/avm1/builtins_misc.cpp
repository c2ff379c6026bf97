// LoadVars, SharedObject, System.capabilities, TextFormat and flash.geom.

#include "swf/avm1/internal.h"

namespace swf::avm1 {

void deliverLoad(Vm&, PendingLoad&) {}

void installMiscBuiltins(Vm&, Object*) {}
void installDateBuiltins(Vm&, Object*) {}
void installXmlBuiltins(Vm&, Object*) {}

} // namespace swf::avm1
