#pragma once

// Every QR Code version with every error-correction level, for the tests that sweep them all.

#include <ostream>
#include <vector>

namespace qrt {

inline constexpr char levelLetter[4] = {'L', 'M', 'Q', 'H'};

struct VersionLevel {
    int version;
    int level; // zint option_1: 1 L .. 4 H
};

inline void PrintTo(const VersionLevel& c, std::ostream* os) {
    *os << "V" << c.version << levelLetter[c.level - 1];
}

// Versions 1 to 40, each with L, M, Q and H.
inline std::vector<VersionLevel> allVersionLevels() {
    std::vector<VersionLevel> all;
    for (int v = 1; v <= 40; ++v)
        for (int l = 1; l <= 4; ++l)
            all.push_back({v, l});
    return all;
}

} // namespace qrt
