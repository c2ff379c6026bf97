/*
 * Pins down how TMimeAppsList edits a mimeapps.list without disturbing it. Parse takes the raw
 * bytes and judges them Ok or Damaged, SetValue, RemoveKey and RemoveGroup then change single
 * lines, and ToBytes returns the text. Whatever was not edited must come back byte for byte, so
 * the tests compare complete outputs and not just values.
 */
#include "integration/mimeappslist.h"

#include <gtest/gtest.h>

namespace {

TEST(MimeAppsList, UnchangedListKeepsEveryByte)
{
    // Each non-empty sample holds something that a rebuild from keys and values would lose: mixed
    // blank lines, a missing final line break, spaces around the equals sign, a trailing comment
    // or a non-ASCII name.
    const QByteArray samples[] = {
        "",
        "[Default Applications]\ntext/plain=gedit.desktop;\n",
        "# comment\r\n\r\n[Added Associations]\r\nimage/png=eog.desktop;\r\n  \r\n[Default Applications]\r\nx=y",
        "[A]\nkey = spaced value \n\n\n# trailing comment",
        "[Default Applications]\ntext/html=fire\xc3\xa9.desktop;\n",
    };
    for (const QByteArray& bytes : samples) {
        TMimeAppsList list;
        ASSERT_EQ(list.Parse(bytes), TMimeAppsList::Status::Ok) << bytes.constData();
        EXPECT_EQ(list.ToBytes(), bytes);
    }
}

TEST(MimeAppsList, DamagedTextIsRecognised)
{
    // The last sample needs an explicit length because a plain C string would end at the NUL. The
    // header line takes 23 bytes and "text/plain=a" 12, so the NUL is byte 36, the last one kept.
    const QByteArray damaged[] = {
        QByteArray("[Default Applications]\ntext/plain=\xff\xfe.desktop;\n"), // not UTF-8
        QByteArray("key=value\n[Default Applications]\n"),                    // key outside a group
        QByteArray("[Default Applications\ntext/plain=a.desktop;\n"),         // header not closed
        QByteArray("[Default Applications]\njust some words\n"),              // neither key nor comment
        QByteArray("[Default Applications]\n=a.desktop;\n"),                  // empty key
        QByteArray("[Default Applications]\ntext/plain=a\0b\n", 36),          // NUL byte
    };
    for (const QByteArray& bytes : damaged) {
        TMimeAppsList list;
        // Printed as hex, since invalid UTF-8 or a NUL would garble or cut the message.
        EXPECT_EQ(list.Parse(bytes), TMimeAppsList::Status::Damaged) << bytes.toHex().constData();
    }
}

TEST(MimeAppsList, EditsTouchOnlyTheirLines)
{
    const QByteArray original = "# mine\r\n[Default Applications]\r\ntext/plain=gedit.desktop;\r\n\r\n"
                                "[Added Associations]\r\nimage/png=eog.desktop;";
    TMimeAppsList list;
    ASSERT_EQ(list.Parse(original), TMimeAppsList::Status::Ok);

    // The four edits cover the four cases: an existing key is replaced in place, a new key goes
    // after the last key of its group and before the blank line, a key after an unterminated last
    // line first gets a line break, and an unknown group is appended.
    list.SetValue("Default Applications", "text/plain", "kate.desktop;");
    list.SetValue("Default Applications", "video/mp4", "mpv.desktop;");
    list.SetValue("Added Associations", "image/gif", "eog.desktop;");
    list.SetValue("X-New", "k", "v");
    EXPECT_EQ(
        list.ToBytes(),
        QByteArray("# mine\r\n[Default Applications]\r\ntext/plain=kate.desktop;\r\nvideo/mp4=mpv.desktop;\r\n\r\n"
                   "[Added Associations]\r\nimage/png=eog.desktop;\r\nimage/gif=eog.desktop;\r\n"
                   "[X-New]\r\nk=v\r\n"));
    EXPECT_EQ(list.Value("Default Applications", "video/mp4").value_or(""), "mpv.desktop;");
    EXPECT_FALSE(list.Value("Default Applications", "image/png").has_value());

    EXPECT_TRUE(list.RemoveGroup("X-New"));
    EXPECT_TRUE(list.RemoveKey("Default Applications", "video/mp4"));
    // The second removal finds no key and reports false.
    EXPECT_FALSE(list.RemoveKey("Default Applications", "video/mp4"));
    list.SetValue("Default Applications", "text/plain", "gedit.desktop;");
    EXPECT_TRUE(list.RemoveKey("Added Associations", "image/gif"));
    // Only the missing final line break that an insertion needed stays added.
    EXPECT_EQ(list.ToBytes(), original + "\r\n");
}

TEST(MimeAppsList, FirstEntryOfAList)
{
    EXPECT_EQ(TMimeAppsList::FirstEntry("a.desktop;b.desktop;"), "a.desktop");
    // The piece before the semicolon is blank after trimming and is skipped, and the next one
    // loses its leading space.
    EXPECT_EQ(TMimeAppsList::FirstEntry(" ; b.desktop"), "b.desktop");
    EXPECT_EQ(TMimeAppsList::FirstEntry(""), "");
}

} // namespace
