#pragma once

namespace swf {
// Highest SWF version the engine reads fully; later versions load with what it understands.
constexpr int kHighestKnownVersion = 10;
const char* engineName();
} // namespace swf
