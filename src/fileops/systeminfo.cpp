/*
 * Answers version questions with constants and maps a language identifier to a character set
 * number.
 */
#include "fileops/systeminfo.h"

int WindowsVersionCode() { return -1; }

bool IsModernWindows()
{
    const int code = WindowsVersionCode();
    return code == -1 || code > 4;
}

bool IsWindowsXPFamily() { return true; }

int CharsetForLanguage(int language)
{
    // 0x0419 & 0x1FF is 0x19, or 25, so it gives 204.
    switch (language & 0x1FF) {
    case 1:
        return 178; // Arabic
    case 2:
    case 25:
    case 34:
    case 35:
        return 204; // Cyrillic
    case 5:
    case 14:
    case 21:
    case 24:
    case 26:
    case 27:
    case 36:
        return 238; // Eastern Europe
    case 13:
        return 177; // Hebrew
    case 17:
        return 128; // Japanese
    case 30:
        return 222; // Thai
    default:
        break;
    }
    // The variants here need the whole identifier: 0x0804 and 0x0404 share the low bits 4 yet
    // differ in result.
    switch (language) {
    case 0x0804:
        return 134; // Chinese, simplified
    case 0x0404:
    case 0x0C04:
    case 0x1004:
        return 136; // Chinese, traditional
    case 0x0412:
        return 129; // Korean
    case 0x0812:
        return 130; // Korean Johab
    default:
        return 1;
    }
}
