/*
 * Supplies the engine's display name as a string literal with static lifetime.
 */
#include "swf/format/version.h"

namespace swf {
const char* engineName() { return "Lumenkite SWF engine"; }
} // namespace swf
