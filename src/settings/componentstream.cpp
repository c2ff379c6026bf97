/*
 * Converts between property values and the TPF0 byte layout: signature, class name, component
 * name, then records of name, tag and payload up to a zero byte, and a second zero for the empty
 * child list. Writer appends to one buffer, so Begin, which clears it, must come first and End
 * last. Read walks the same layout through a Cursor and gives up at the first record it cannot
 * decode. Numbers are little-endian in both directions. Names carry a one-byte length, which is
 * why a zero length can end the property list.
 */
#include "settings/componentstream.h"

namespace componentstream {

namespace {

// The array also holds a terminating zero, so its users pass the length 4 explicitly.
constexpr char kSignature[] = "TPF0";

bool isPureAscii(const QString& s)
{
    for (QChar c : s) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// Sequential reader over the stream bytes; every read fails once the data runs out.
class Cursor {
public:
    // Only a reference is kept, so the byte array must outlive the cursor.
    explicit Cursor(const QByteArray& bytes) : data_(bytes) {}

    bool u8(std::uint8_t& v)
    {
        if (remaining() < 1)
            return false;
        v = std::uint8_t(data_[pos_++]);
        return true;
    }
    bool le16(std::uint16_t& v)
    {
        if (remaining() < 2)
            return false;
        // byteAt yields unsigned values, so the bytes 0x34 0x12 give 0x1234 and a high byte is not
        // sign-extended.
        v = std::uint16_t(byteAt(0) | byteAt(1) << 8);
        pos_ += 2;
        return true;
    }
    bool le32(std::uint32_t& v)
    {
        if (remaining() < 4)
            return false;
        v = std::uint32_t(byteAt(0)) | std::uint32_t(byteAt(1)) << 8 | std::uint32_t(byteAt(2)) << 16
            | std::uint32_t(byteAt(3)) << 24;
        pos_ += 4;
        return true;
    }
    bool bytes(qsizetype n, QByteArray& out)
    {
        // The whole length is checked before anything moves, so a failed read leaves the position
        // and out as they were.
        if (n < 0 || remaining() < n)
            return false;
        out = data_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    bool shortString(QByteArray& out)
    {
        std::uint8_t n = 0;
        return u8(n) && bytes(n, out);
    }

private:
    qsizetype remaining() const { return data_.size() - pos_; }
    std::uint32_t byteAt(qsizetype off) const { return std::uint8_t(data_[pos_ + off]); }

    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// Fills only the field that belongs to the kind and leaves the others at their defaults, so users
// of a Value must look at kind first.
bool readValue(Cursor& in, std::uint8_t tag, Value& v)
{
    v.tag = tag;
    switch (tag) {
    case TagInt8: {
        std::uint8_t b = 0;
        if (!in.u8(b))
            return false;
        v.kind = Value::Kind::Integer;
        // The signed cast restores negative numbers: 0xFE becomes -2.
        v.integer = std::int8_t(b);
        return true;
    }
    case TagInt16: {
        std::uint16_t w = 0;
        if (!in.le16(w))
            return false;
        v.kind = Value::Kind::Integer;
        v.integer = std::int16_t(w);
        return true;
    }
    case TagInt32: {
        std::uint32_t d = 0;
        if (!in.le32(d))
            return false;
        v.kind = Value::Kind::Integer;
        v.integer = std::int32_t(d);
        return true;
    }
    case TagFalse:
    case TagTrue:
        v.kind = Value::Kind::Boolean;
        v.boolean = tag == TagTrue;
        return true;
    case TagIdent: {
        QByteArray raw;
        if (!in.shortString(raw))
            return false;
        v.kind = Value::Kind::Identifier;
        v.text = QString::fromLatin1(raw);
        return true;
    }
    case TagString: {
        QByteArray raw;
        if (!in.shortString(raw))
            return false;
        v.kind = Value::Kind::Text;
        v.text = QString::fromUtf8(raw);
        return true;
    }
    case TagLString:
    case TagUtf8String: {
        std::uint32_t n = 0;
        QByteArray raw;
        // The bound keeps the length positive even where qsizetype has 32 bits.
        if (!in.le32(n) || n > 0x7FFFFFFFu || !in.bytes(qsizetype(n), raw))
            return false;
        v.kind = Value::Kind::Text;
        v.text = QString::fromUtf8(raw);
        return true;
    }
    case TagWString: {
        std::uint32_t units = 0;
        QByteArray raw;
        // The count is in UTF-16 units of two bytes, and the limit keeps the doubled value within
        // 31 bits. Reading the bytes first means a count larger than the data fails before the
        // string is allocated.
        if (!in.le32(units) || units > 0x3FFFFFFFu || !in.bytes(qsizetype(units) * 2, raw))
            return false;
        QString text(qsizetype(units), Qt::Uninitialized);
        for (qsizetype i = 0; i < qsizetype(units); ++i) {
            const auto lo = std::uint8_t(raw[2 * i]);
            const auto hi = std::uint8_t(raw[2 * i + 1]);
            text[i] = QChar(char16_t(lo | hi << 8));
        }
        v.kind = Value::Kind::Text;
        v.text = text;
        return true;
    }
    // The payload length of an unknown tag cannot be told, so the record cannot be skipped and the
    // read fails.
    default:
        return false;
    }
}

} // namespace

std::uint8_t TextTagFor(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // UTF-8 is taken only when strictly shorter than UTF-16. "abc" needs 3 bytes against 6 and
    // becomes TagString; two Cyrillic letters need 4 against 4 and go out as wide text.
    if (utf8.size() < 2 * value.size()) {
        if (isPureAscii(value))
            return utf8.size() <= 255 ? TagString : TagLString;
        return TagUtf8String;
    }
    return TagWString;
}

void Writer::le16(std::uint16_t v)
{
    u8(std::uint8_t(v));
    u8(std::uint8_t(v >> 8));
}

void Writer::le32(std::uint32_t v)
{
    le16(std::uint16_t(v));
    le16(std::uint16_t(v >> 16));
}

void Writer::name(const QString& n)
{
    // Cut to 255 so that the length fits its byte. An empty name is a single zero byte, fine for
    // the component name, but as a property name it would read back as the end of the list.
    const QByteArray ascii = n.toLatin1().left(255);
    u8(std::uint8_t(ascii.size()));
    bytes_.append(ascii);
}

void Writer::Begin(const QString& className, const QString& componentName)
{
    bytes_.clear();
    bytes_.append(kSignature, 4);
    name(className);
    name(componentName);
}

void Writer::WriteInteger(const QString& propName, std::int32_t value)
{
    name(propName);
    // 100 takes one byte, 200 is past the Int8 range and takes two, 40000 takes four.
    if (value >= -128 && value <= 127) {
        u8(TagInt8);
        u8(std::uint8_t(value));
    } else if (value >= -32768 && value <= 32767) {
        u8(TagInt16);
        le16(std::uint16_t(value));
    } else {
        u8(TagInt32);
        le32(std::uint32_t(value));
    }
}

void Writer::WriteBoolean(const QString& propName, bool value)
{
    name(propName);
    u8(value ? TagTrue : TagFalse);
}

void Writer::WriteIdentifier(const QString& propName, const QString& identifier)
{
    name(propName);
    u8(TagIdent);
    name(identifier);
}

void Writer::WriteText(const QString& propName, const QString& value)
{
    if (value.isEmpty())
        return;
    name(propName);
    const std::uint8_t tag = TextTagFor(value);
    u8(tag);
    switch (tag) {
    case TagString: {
        // This tag is chosen only for ASCII, so Latin-1 loses nothing and the reader's UTF-8
        // decoding gives the same text.
        const QByteArray ascii = value.toLatin1();
        u8(std::uint8_t(ascii.size()));
        bytes_.append(ascii);
        break;
    }
    case TagLString: {
        const QByteArray ascii = value.toLatin1();
        le32(std::uint32_t(ascii.size()));
        bytes_.append(ascii);
        break;
    }
    case TagUtf8String: {
        const QByteArray utf8 = value.toUtf8();
        le32(std::uint32_t(utf8.size()));
        bytes_.append(utf8);
        break;
    }
    default: // wide text
        // The length counts UTF-16 units, not bytes, as the reader expects; a surrogate pair
        // counts as two.
        le32(std::uint32_t(value.size()));
        for (QChar c : value)
            le16(c.unicode());
        break;
    }
}

void Writer::End()
{
    u8(TagNull); // end of the property list
    u8(TagNull); // end of the (empty) list of owned components
}

std::optional<Component> Read(const QByteArray& bytes)
{
    if (!bytes.startsWith(QByteArrayView(kSignature, 4)))
        return std::nullopt;
    Cursor in(bytes);
    QByteArray skip;
    in.bytes(4, skip);

    Component c;
    QByteArray raw;
    if (!in.shortString(raw))
        return std::nullopt;
    c.className = QString::fromLatin1(raw);
    if (!in.shortString(raw))
        return std::nullopt;
    c.name = QString::fromLatin1(raw);

    for (;;) {
        std::uint8_t nameLength = 0;
        if (!in.u8(nameLength))
            return std::nullopt;
        if (nameLength == 0)
            break; // end of the property list
        Property p;
        std::uint8_t tag = 0;
        // raw keeps the property name while readValue runs, because readValue reads into buffers
        // of its own.
        if (!in.bytes(nameLength, raw) || !in.u8(tag) || !readValue(in, tag, p.value))
            return std::nullopt;
        p.name = QString::fromLatin1(raw);
        c.properties.append(std::move(p));
    }
    // The settings component owns no components: its child list must be empty.
    std::uint8_t childEnd = 0xFF;
    if (!in.u8(childEnd) || childEnd != TagNull)
        return std::nullopt;
    return c;
}

} // namespace componentstream
