#pragma once
// Buttons (DefineButton/DefineButton2): characters per state, and their actions kept raw for a
// later edition. This edition draws the up state.

#include "swf/format/bitreader.h"
#include "swf/format/types.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace swf {

struct ButtonRecord {
    bool up = false, over = false, down = false, hitTest = false;
    uint16_t characterId = 0;
    uint16_t depth = 0;
    Matrix matrix;
    ColorTransform colorTransform;
    uint8_t blendMode = 0;
    QByteArray filters;
};

struct ButtonDef {
    uint16_t id = 0;
    int version = 1;
    bool trackAsMenu = false;
    std::vector<ButtonRecord> records; // in stored order
    QByteArray actions;                // ACTIONRECORDs (v1) or BUTTONCONDACTIONs (v2), raw
    bool hasActions = false;
};

std::shared_ptr<ButtonDef> parseDefineButton(int tagCode, const uint8_t* body, size_t len);
// DefineButtonCxform: the colour transform of a DefineButton's characters.
void applyButtonCxform(ButtonDef& button, BitReader& r);

} // namespace swf
