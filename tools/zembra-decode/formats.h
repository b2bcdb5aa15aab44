#pragma once

#include <cstdio>
#include <string>

#include "family.h"

namespace zembra_tools {

// What the program reads without --formats: every family's default set.
constexpr Selection DefaultSelection =
    symbology::LinearDefault | symbology::Qr | symbology::DataMatrix | symbology::Pdf417 | symbology::Aztec;

// Adds the symbologies of a comma-separated list of family and symbology names to `selection`. A family
// name stands for what the family reads by default, a symbology name for that symbology; the list reads
// their union. Names are case-insensitive, and '-', '_' and spaces in them are ignored ("EAN-13" is
// "ean13"). False with a message in `error` for an unknown or empty name.
bool parseFormats(const std::string& list, Selection& selection, std::string& error);

// Lists every name --formats takes, with what it reads.
void printFormats(FILE* out);

} // namespace zembra_tools
