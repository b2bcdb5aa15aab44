#pragma once

#include <cstdint>

// Narrow/wide patterns, one bit per element, the first element in the highest bit, 1 for wide.
namespace narrowwide {

// Code 39 characters in value order, ISO/IEC 16388:2007 Table 1.
inline constexpr char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
inline constexpr uint16_t kCode39[43] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, 0x109, 0x049, 0x148, 0x019, 0x118,
    0x058, 0x00D, 0x10C, 0x04C, 0x01C, 0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A};
constexpr int kCode39StartStop = 148; // '*'
constexpr int kCode39Backward = 82;   // '*' read from its last element

// Codabar (AIM USS-Codabar): 16 data characters, the start/stop characters A to D, and A to D read
// backwards.
inline constexpr char kCodabarChars[] = "0123456789-$:/.+ABCDABCD";
inline constexpr uint8_t kCodabar[24] = {0x03, 0x06, 0x09, 0x60, 0x12, 0x42, 0x21, 0x24,
                                         0x30, 0x48, 0x0C, 0x18, 0x45, 0x51, 0x54, 0x15,
                                         0x1A, 0x29, 0x0B, 0x0E, 0x2C, 0x4A, 0x68, 0x38};

// Code 39 full ASCII (ISO/IEC 16388:2007 Annex A): what a letter A..Z means after $, % and / (after + it
// is the lower-case letter).
inline constexpr uint8_t kAfterDollar[26] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                             14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
inline constexpr uint8_t kAfterPercent[26] = {27,  28,  29,   30,  31,  ';', '<', '=', '>',
                                              '?', '[', '\\', ']', '^', '_', '{', '|', '}',
                                              '~', 127, 0,    '@', '`', 127, 127, 127};
inline constexpr uint8_t kAfterSlash[26] = {'!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-',
                                            '.', '/', '0', '1', '2', '3', '4',  '5', '6', '7', '8', '9', ':'};

} // namespace narrowwide
