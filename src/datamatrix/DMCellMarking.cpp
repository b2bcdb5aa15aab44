// Cell-map marking: every 3 x 3 pixel cell of the equalised image is classed dark, light or
// mixed (holding both ink and paper, as the inside of a symbol does).

#include <cstddef>

#include "datamatrix/TDMDecoder.h"

namespace {

struct Sample {
    int dr, dc, weight;
};

// Centre and a ring at two to three pixels: catches modules of three pixels and more.
constexpr Sample ringPattern[] = {{0, 0, 3}, {2, -2, 1}, {2, 2, 1},  {-2, -2, 1}, {-2, 2, 1},
                                  {3, 0, 1}, {0, 3, 1},  {-3, 0, 1}, {0, -3, 1}};
// Tolerant marking: a heavier centre and a closer ring.
constexpr Sample knightPattern[] = {{0, 0, 4},  {2, 1, 1},   {2, -1, 1}, {1, 2, 1},  {-1, 2, 1},
                                    {-2, 1, 1}, {-2, -1, 1}, {1, -2, 1}, {-1, -2, 1}};
constexpr Sample crossPattern[] = {{0, 0, 4}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 1}, {0, -1, 1}};

struct Rule {
    int darkMax, lightMin;      // dark and light pixel bands
    int whiteAbove, blackAbove; // flag thresholds on the light and dark sums
    bool tolerant;              // mixed unless nearly wholly one colour
    int tolerantBelow;          // mixed when both sums stay under this
};

template <std::size_t N>
uint8_t MarkCell(uint8_t** rows, int pr, int pc, const Sample (&pattern)[N], const Rule& rule) {
    int dark = 0, light = 0;
    for (const Sample& s : pattern) {
        const int p = rows[pr + s.dr][pc + s.dc];
        if (p <= rule.darkMax)
            dark += s.weight;
        else if (p >= rule.lightMin)
            light += s.weight;
    }
    uint8_t cell = dm::Examined_Flag;
    if (light > rule.whiteAbove) cell |= dm::White_Flag;
    if (dark > rule.blackAbove) cell |= dm::Black_Flag;
    const bool both = dark >= 1 && light >= 1;
    const bool mixed = rule.tolerant ? (light < rule.tolerantBelow && dark < rule.tolerantBelow) || both
                                     : both && dark + light >= 4;
    if (mixed) cell |= dm::Contrast_Flag;
    return cell;
}

} // namespace

namespace {

// Keeps every sample of the marked cells inside the image (patterns reach three pixels).
TDMCellBounds SafeBounds(TDMCellBounds b, int height, int width) {
    if (b.firstRow < 1) b.firstRow = 1;
    if (b.firstCol < 1) b.firstCol = 1;
    if (b.lastRow > (height - 4) / 3) b.lastRow = (height - 4) / 3;
    if (b.lastCol > (width - 4) / 3) b.lastCol = (width - 4) / 3;
    return b;
}

} // namespace

int TDMDecoder::MarkBW_33() {
    const TDMCellBounds b = SafeBounds(CellBounds, WorkHeight, WorkWidth);
    const bool tolerant = OptMode.LocateMode == 1;
    const Rule rule = tolerant ? Rule{0, 255, 3, 3, true, 10} : Rule{0, 255, 3, 3, false, 0};
    for (int r = b.firstRow; r <= b.lastRow; r++)
        for (int c = b.firstCol; c <= b.lastCol; c++)
            CellRows[r][c] = tolerant ? MarkCell(WorkRows, 3 * r, 3 * c, knightPattern, rule)
                                      : MarkCell(WorkRows, 3 * r, 3 * c, ringPattern, rule);
    return 0;
}

int TDMDecoder::MarkBW_33_2() {
    const TDMCellBounds b = SafeBounds(CellBounds, WorkHeight, WorkWidth);
    const bool tolerant = OptMode.LocateMode == 1;
    const int darkMax = dm::KInV - 1, lightMin = 256 - dm::KInV;
    const Rule rule =
        tolerant ? Rule{darkMax, lightMin, 1, 1, true, 7} : Rule{darkMax, lightMin, 4, 4, false, 0};
    for (int r = b.firstRow; r <= b.lastRow; r++)
        for (int c = b.firstCol; c <= b.lastCol; c++) {
            if (CellRows[r][c] == 0) continue;
            CellRows[r][c] = tolerant ? MarkCell(WorkRows, 3 * r, 3 * c, crossPattern, rule)
                                      : MarkCell(WorkRows, 3 * r, 3 * c, ringPattern, rule);
        }
    return 0;
}
