// The "Windows Classic" skin, built in so that the program is never left unskinned. Keep it the
// same as data/Skins/5.skn.
#include "app/skins.h"

namespace {
// Holds a whole skin as text in the executable and hands it out as bytes, so no file has to be
// read for it. The text has three sections: the name, palette colours called after QPalette roles,
// and a Qt style sheet. The style sheet repeats the colours as literals, so a new Highlight, for
// one, must also replace #0a246a in the rules below. Gradients whose two stops are equal paint a
// flat colour. Names after a #, such as MenuPanel and LinkPanel, match a widget's objectName, so
// renaming the widget silently drops the rule.
const char kBuiltInSkin5[] = R"SKIN(; Lumenkite Flash Player skin 5: Windows Classic
[Skin]
Name=Windows Classic

[Palette]
Window=#d4d0c8
WindowText=#000000
Base=#ffffff
AlternateBase=#f0f0f0
Text=#000000
Button=#d4d0c8
ButtonText=#000000
Highlight=#0a246a
HighlightedText=#ffffff
Light=#ffffff
Midlight=#b5b1a9
Mid=#b5b1a9
Dark=#808080
Shadow=#404040
ToolTipBase=#ffffe1
ToolTipText=#000000
Link=#0000ee
PlaceholderText=#808080

[StyleSheet]
QMainWindow, QDialog { background: #d4d0c8; }
QFrame#MenuPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d4d0c8, stop:1 #d4d0c8); }
QMenuBar { background: transparent; color: #000000; spacing: 2px; }
QMenuBar::item { background: transparent; padding: 3px 9px; border-radius: 0px; }
QMenuBar::item:selected { background: #0a246a; color: #ffffff; }
QMenuBar::item:pressed { background: #0a246a; color: #ffffff; }
QMenu { background: #ffffff; color: #000000; border: 1px solid #808080; padding: 2px; }
QMenu::item { padding: 4px 28px 4px 24px; border-radius: 0px; }
QMenu::item:selected { background: #0a246a; color: #ffffff; }
QMenu::item:disabled { color: #808080; }
QMenu::separator { height: 1px; background: #b5b1a9; margin: 3px 6px; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d4d0c8, stop:1 #d4d0c8); color: #000000; border-top: 1px solid #808080; }
QStatusBar::item { border: none; }
QStatusBar QLabel { color: #000000; padding: 0px 6px; }
QLabel#LinkPanel { color: #000000; text-decoration: underline; border-right: 1px solid #808080; }
QProgressBar { background: #ffffff; color: #000000; border: 1px solid #808080; border-radius: 0px; text-align: center; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0a246a, stop:1 #0a246a); border-radius: 0px; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d4d0c8); color: #000000; border: 1px solid #808080; border-radius: 0px; padding: 3px 12px; min-height: 17px; }
QPushButton:hover { border-color: #0a246a; }
QPushButton:pressed { background: #b5b1a9; }
QPushButton:default { border: 2px solid #0a246a; }
QPushButton:disabled { color: #808080; }
QToolTip { background: #ffffe1; color: #000000; border: 1px solid #808080; }
QSplitter::handle { background: #b5b1a9; }
QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d4d0c8); color: #000000; border: none; border-right: 1px solid #b5b1a9; border-bottom: 1px solid #b5b1a9; padding: 2px 6px; }
QScrollBar:vertical { background: #f0f0f0; width: 14px; margin: 0; }
QScrollBar::handle:vertical { background: #d4d0c8; border: 1px solid #808080; border-radius: 0px; min-height: 24px; }
QScrollBar:horizontal { background: #f0f0f0; height: 14px; margin: 0; }
QScrollBar::handle:horizontal { background: #d4d0c8; border: 1px solid #808080; border-radius: 0px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QCheckBox { color: #000000; }
)SKIN";
}

// The array is private to this file, so other code gets the text through this function. QByteArray
// copies the characters up to the terminating zero, which means each call returns bytes the caller
// may change freely, and that a zero byte inside the skin text would cut it short.
QByteArray BuiltInSkinText() { return QByteArray(kBuiltInSkin5); }
