#pragma once

// Symbol geometry of ISO/IEC 24778 (2008), table 1: data-region bits, codewords and half sides per
// layer count, derived from the standard's rules rather than typed out.

namespace az {

namespace tables {

constexpr int CodewordSize(int layers) {
    return layers <= 2 ? 6 : (layers <= 8 ? 8 : (layers <= 22 ? 10 : 12));
}

template <int Count, bool Compact> struct Geometry {
    int bits[Count + 1] = {};
    int blocks[Count + 1] = {};
    int half[Count] = {};
    constexpr Geometry() {
        for (int l = 1; l <= Count; ++l) {
            bits[l] = ((Compact ? 88 : 112) + 16 * l) * l;
            blocks[l] = bits[l] / CodewordSize(l);
            // Full-range sides include a reference grid line every 16 modules from the centre.
            half[l - 1] = Compact ? 5 + 2 * l : 7 + 2 * l + (6 + 2 * l) / 15;
        }
    }
};

inline constexpr Geometry<32, false> full{};
inline constexpr Geometry<4, true> compact{};

} // namespace tables

inline constexpr const int (&NB_BITS)[33] = tables::full.bits;
inline constexpr const int (&NB_DATABLOCK)[33] = tables::full.blocks;
inline constexpr const int (&NB_LayerQ)[32] = tables::full.half;
inline constexpr const int (&NB_BITS_COMPACT)[5] = tables::compact.bits;
inline constexpr const int (&NB_DATABLOCK_COMPACT)[5] = tables::compact.blocks;
inline constexpr const int (&NB_LayerCompactQ)[4] = tables::compact.half;

} // namespace az
