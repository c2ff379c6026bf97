#pragma once
// Dynamic and input text fields (DefineEditText).

#include "swf/format/types.h"
#include "swf/model/font.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace swf {

struct
    EditTextDef; // bounds, flags, font id/height/colour, max length, layout (align, margins, indent, leading), variable name, initial text
std::shared_ptr<EditTextDef> parseDefineEditText(const uint8_t* body, size_t len, int swfVersion); // tag 37, with id
TwipsRect editTextBounds(const EditTextDef&);

} // namespace swf
