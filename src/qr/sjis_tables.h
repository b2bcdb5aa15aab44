#pragma once

// Shift JIS (JIS X 0208) to Unicode, one table per code range, indexed by the code minus the
// range start; U+FFFD for codes the character set leaves undefined.

#include <cstdint>

extern const uint16_t recode8140_83D6[0x83D6 - 0x8140 + 1];
extern const uint16_t recode8440_84BE[0x84BE - 0x8440 + 1];
extern const uint16_t recode889F_8FFC[0x8FFC - 0x889F + 1];
extern const uint16_t recode9040_9FFC[0x9FFC - 0x9040 + 1];
extern const uint16_t recodeE040_EAA4[0xEAA4 - 0xE040 + 1];
