/*
 * Fixes the byte layout of component streams for both writing and reading. Expected streams are
 * assembled by hand: the TPF0 signature, the class name, the component name, then property records
 * of name, tag and payload, and two closing zeros. On the writing side, Begin comes first, then
 * the properties, then End, after which Bytes gives the result. Read returns an empty optional
 * when it refuses a stream.
 */
#include "settings/componentstream.h"

#include <gtest/gtest.h>

namespace cs = componentstream;

namespace {

// The list holds ints so that values such as 0xFF can stand in braces without a narrowing error;
// each is then cut to one byte.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// Names are stored as one length byte followed by the characters, with no closing zero, so this
// form can hold at most 255 bytes.
QByteArray shortName(const char* name) { return char(qstrlen(name)) + QByteArray(name); }

// The values sit on both sides of each size limit. Tag 0x02 carries one signed byte, 0x03 two and
// 0x04 four, low byte first: 1000 is 0x03E8 and is stored as E8 03. 128 already needs two bytes,
// because a single 0x80 reads back as -128.
TEST(ComponentStream, IntegersUseTheSmallestTag)
{
    const struct {
        std::int32_t value;
        QByteArray payload;
    } cases[] = {
        {0, bytes({0x02, 0x00})},
        {127, bytes({0x02, 0x7F})},
        {-128, bytes({0x02, 0x80})},
        {128, bytes({0x03, 0x80, 0x00})},
        {-129, bytes({0x03, 0x7F, 0xFF})},
        {1000, bytes({0x03, 0xE8, 0x03})},
        {32767, bytes({0x03, 0xFF, 0x7F})},
        {-32768, bytes({0x03, 0x00, 0x80})},
        {32768, bytes({0x04, 0x00, 0x80, 0x00, 0x00})},
        {15461355, bytes({0x04, 0xEB, 0xEB, 0xEB, 0x00})},
        {INT32_MIN, bytes({0x04, 0x00, 0x00, 0x00, 0x80})},
    };
    for (const auto& c : cases) {
        cs::Writer w;
        w.Begin(QStringLiteral("T"));
        w.WriteInteger(QStringLiteral("V"), c.value);
        w.End();
        const QByteArray expected =
            QByteArray("TPF0") + shortName("T") + bytes({0}) + shortName("V") + c.payload + bytes({0, 0});
        // Comparing hex text makes a mismatch readable byte by byte in the failure message.
        EXPECT_EQ(w.Bytes().toHex(' '), expected.toHex(' ')) << c.value;

        const auto read = cs::Read(w.Bytes());
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->properties.size(), 1);
        EXPECT_EQ(read->properties[0].value.integer, c.value);
    }
}

// Plain ASCII takes the short tag up to 255 characters and the long one from 256. Other text is
// stored as UTF-8 only if that is strictly shorter than two bytes per UTF-16 unit; a tie goes to
// the wide form, as with "é", where both need 2 bytes.
TEST(ComponentStream, TextTagFollowsTheEncodedLength)
{
    const struct {
        QString value;
        std::uint8_t tag;
    } cases[] = {
        {QStringLiteral("1"), cs::TagString},
        {QString(255, QLatin1Char('a')), cs::TagString},
        {QString(256, QLatin1Char('a')), cs::TagLString},
        {QStringLiteral("/home/jörg/Filme"), cs::TagUtf8String},
        {QStringLiteral("/home/me/映画"), cs::TagUtf8String}, // 15 UTF-8 bytes < 2 x 11 units
        {QStringLiteral("/映画/動画"), cs::TagWString},       // 14 bytes >= 2 x 6 units
        {QStringLiteral("映画"), cs::TagWString},
        {QStringLiteral("😀"), cs::TagWString}, // 4 bytes, 2 units
        {QStringLiteral("é"), cs::TagWString}, // 2 bytes, 1 unit
    };
    for (const auto& c : cases)
        EXPECT_EQ(cs::TextTagFor(c.value), c.tag) << c.value.toStdString();
}

TEST(ComponentStream, TextPayloads)
{
    cs::Writer w;
    w.Begin(QStringLiteral("T"));
    w.WriteText(QStringLiteral("E"), QString()); // leaves no record
    w.WriteText(QStringLiteral("S"), QStringLiteral("ab"));
    w.WriteText(QStringLiteral("U"), QStringLiteral("ö"
                                                    "x"));
    w.WriteText(QStringLiteral("W"), QStringLiteral("映"));
    w.End();
    // The length counts differ by tag: UTF-8 counts bytes, so "öx" has length 3, while the wide
    // form counts 16-bit units, so "映" has length 1 although two bytes follow. Its unit 0x6620 is
    // stored low byte first.
    const QByteArray expected = QByteArray("TPF0") + shortName("T") + bytes({0}) + shortName("S")
                                + bytes({0x06, 2, 'a', 'b'}) + shortName("U")
                                + bytes({0x14, 3, 0, 0, 0, 0xC3, 0xB6, 'x'}) + shortName("W")
                                + bytes({0x12, 1, 0, 0, 0, 0x20, 0x66}) + bytes({0, 0});
    EXPECT_EQ(w.Bytes().toHex(' '), expected.toHex(' '));
}

TEST(ComponentStream, ReadsEveryTextTag)
{
    const QByteArray stream = QByteArray("TPF0") + shortName("T") + shortName("name") + shortName("A")
                              + bytes({0x06, 1, 'x'}) + shortName("B") + bytes({0x0C, 2, 0, 0, 0, 'y', 'z'})
                              + shortName("C") + bytes({0x12, 2, 0, 0, 0, 0x20, 0x66, 0x3B, 0x75}) + shortName("D")
                              + bytes({0x14, 2, 0, 0, 0, 0xC3, 0xA4}) + shortName("E") + bytes({0x07, 7}) + "clBlack"
                              + shortName("F") + bytes({0x09}) + bytes({0, 0});
    const auto read = cs::Read(stream);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->className, QStringLiteral("T"));
    EXPECT_EQ(read->name, QStringLiteral("name"));
    ASSERT_EQ(read->properties.size(), 6);
    EXPECT_EQ(read->properties[0].value.text, QStringLiteral("x"));
    EXPECT_EQ(read->properties[1].value.text, QStringLiteral("yz"));
    EXPECT_EQ(read->properties[2].value.text, QStringLiteral("映画"));
    EXPECT_EQ(read->properties[3].value.text, QStringLiteral("ä"));
    EXPECT_EQ(read->properties[4].value.kind, cs::Value::Kind::Identifier);
    EXPECT_EQ(read->properties[4].value.text, QStringLiteral("clBlack"));
    // Tag 0x09 has no payload; the tag itself is the value true.
    EXPECT_TRUE(read->properties[5].value.boolean);
}

TEST(ComponentStream, RejectsDamagedStreams)
{
    const QByteArray good = QByteArray("TPF0") + shortName("T") + bytes({0}) + shortName("A")
                            + bytes({0x04, 1, 2, 3, 4}) + shortName("B") + bytes({0x12, 1, 0, 0, 0, 0x20, 0x66})
                            + bytes({0, 0});
    // The intact stream must be accepted first, or the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(cs::Read(good).has_value());
    // Tries each proper prefix, from the empty stream to the one lacking only the last closing
    // zero.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(cs::Read(good.left(n)).has_value()) << "truncated to " << n << " bytes";

    QByteArray foreign = good;
    foreign[3] = '1';
    EXPECT_FALSE(cs::Read(foreign).has_value());

    // Apart from its tag this stream is complete. A reader that does not know a tag cannot tell
    // how long its payload is, so it cannot skip to the next record.
    const QByteArray unknownTag = QByteArray("TPF0") + shortName("T") + bytes({0}) + shortName("A")
                                  + bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + bytes({0, 0});
    EXPECT_FALSE(cs::Read(unknownTag).has_value());

    // Huge declared lengths must fail cleanly, not allocate or read past the end.
    const QByteArray hugeLength = QByteArray("TPF0") + shortName("T") + bytes({0}) + shortName("A")
                                  + bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFF}) + bytes({0, 0});
    // As a signed 32-bit number this count is -1, and doubling it to get bytes overflows 32 bits,
    // so a careless bounds check could let it through.
    EXPECT_FALSE(cs::Read(hugeLength).has_value());

    // The last zero closes the list of child components; replacing it with a class name starts a
    // child there, which the reader refuses.
    const QByteArray withChild = good.left(good.size() - 1) + shortName("TChild");
    EXPECT_FALSE(cs::Read(withChild).has_value());
}

} // namespace
