/*
 * Checks the charset number given for a language identifier against fixed pairs, among them
 * languages that fall back to 1.
 */
#include "fileops/systeminfo.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, CharsetForLanguageByTable)
{
    const struct {
        int language;
        int charset;
    } cases[] = {
        {0x0401, 178}, {0x0419, 204}, {0x0422, 204}, {0x0402, 204}, {0x0423, 204}, {0x0405, 238},
        {0x0415, 238}, {0x041A, 238}, {0x081A, 238}, {0x0424, 238}, {0x040D, 177}, {0x0411, 128},
        {0x041E, 222}, {0x0804, 134}, {0x0404, 136}, {0x0C04, 136}, {0x1004, 136}, {0x0412, 129},
        {0x0812, 130}, {0x0409, 1},   {0x0407, 1},   {0x1404, 1}, // Chinese, Macao: not in the table
        {0x0211, 128},                                            // primary language is the low nine bits
    };
    // For 0x0211 the low nine bits are 0x011, the same as in 0x0411, so both expect 128. A failing
    // row prints its identifier in hex.
    for (const auto& c : cases)
        EXPECT_EQ(CharsetForLanguage(c.language), c.charset) << std::hex << c.language;
}

} // namespace
