#pragma once

// Reader and writer of the binary component stream ("TPF0") in which the settings are stored:
// one root component with a class name, an (empty) component name and a list of property records.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace componentstream {

enum Tag : std::uint8_t {
    TagNull = 0x00,
    TagInt8 = 0x02,
    TagInt16 = 0x03,
    TagInt32 = 0x04,
    TagString = 0x06,
    TagIdent = 0x07,
    TagFalse = 0x08,
    TagTrue = 0x09,
    TagLString = 0x0C,
    TagWString = 0x12,
    TagUtf8String = 0x14,
};

// One decoded property value.
struct Value {
    enum class Kind { Integer, Boolean, Identifier, Text };
    Kind kind = Kind::Integer;
    std::uint8_t tag = 0; // the tag it was read with
    std::int32_t integer = 0;
    bool boolean = false;
    QString text; // identifier or text
};

struct Property {
    QString name;
    Value value;
};

struct Component {
    QString className;
    QString name;
    QList<Property> properties;
};

// Writes one root component. Call the Write* functions between Begin and End.
class Writer {
public:
    void Begin(const QString& className, const QString& componentName = QString());
    void WriteInteger(const QString& name, std::int32_t value); // smallest tag that holds it
    void WriteBoolean(const QString& name, bool value);
    void WriteIdentifier(const QString& name, const QString& identifier);
    // Empty text writes nothing. Otherwise picks short, long, UTF-8 or wide text by content.
    void WriteText(const QString& name, const QString& value);
    void End();

    const QByteArray& Bytes() const { return bytes_; }

private:
    void name(const QString& n);
    void u8(std::uint8_t v) { bytes_.append(char(v)); }
    void le16(std::uint16_t v);
    void le32(std::uint32_t v);

    QByteArray bytes_;
};

// Which tag WriteText chooses for a non-empty value.
std::uint8_t TextTagFor(const QString& value);

// Reads one root component: signature, class and component names, property records and the two
// end-of-list markers. Nothing when the bytes are not a complete, well-formed stream (unknown
// tag, truncation, bad signature). Bytes after the component are ignored.
std::optional<Component> Read(const QByteArray& bytes);

} // namespace componentstream
