#pragma once

#include <QByteArray>
#include <QString>

// Natural order of names: runs of digits compare by value (CLIP2 before CLIP10), leading zeros
// of a run are skipped (A01 equals A1), white space counts like any other byte, and "_" orders
// before every other byte (but after the end of a name). Bytes compare as unsigned values and the
// texts end at their first NUL byte. Letter case is not folded: callers pass upper-cased copies.
// Returns -1, 0 or +1.
int NaturalCompare(const QByteArray& a, const QByteArray& b);

// The same on the UTF-8 bytes of both texts.
int NaturalCompare(const QString& a, const QString& b);
