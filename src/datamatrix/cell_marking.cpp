// Cell-map marking: every 3 x 3 pixel cell of the equalised image is classed dark, light or
// mixed (holding both ink and paper, as the inside of a symbol does).

#include <cstddef>
#include <cstdint>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/prep_wide.h"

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

// Both lookups of a marking rule. A pixel counts 1 when dark and 16 when light, so one weighted sum
// over a cell's samples carries both counts (the weights add up to 12 at most) and indexes the cell's
// flags directly.
struct Marking {
    int darkMax, lightMin;
    uint8_t classOf[256];
    uint8_t flagsOf[13 * 17];

    explicit Marking(const Rule& rule) : darkMax(rule.darkMax), lightMin(rule.lightMin) {
        for (int p = 0; p < 256; p++)
            classOf[p] = p <= rule.darkMax ? 1 : p >= rule.lightMin ? 16 : 0;
        for (int sum = 0; sum < 13 * 17; sum++) {
            const int dark = sum % 16, light = sum / 16;
            uint8_t cell = dm::Examined_Flag;
            if (light > rule.whiteAbove) cell |= dm::White_Flag;
            if (dark > rule.blackAbove) cell |= dm::Black_Flag;
            const bool both = dark >= 1 && light >= 1;
            const bool mixed = rule.tolerant
                                   ? (light < rule.tolerantBelow && dark < rule.tolerantBelow) || both
                                   : both && dark + light >= 4;
            if (mixed) cell |= dm::Contrast_Flag;
            flagsOf[sum] = cell;
        }
    }
};

// Marks the cells firstCol..lastCol of cell row r (rows `width` pixels wide). The rows of every sample
// are looked up once per cell row; a cell holding 0 is left alone when keepZero is set.
template <std::size_t N>
void MarkRow(uint8_t** rows, int width, uint8_t* cells, int r, int firstCol, int lastCol,
             const Sample (&pattern)[N], const Marking& marking, bool keepZero) {
    const uint8_t* sampleRows[N];
    for (std::size_t i = 0; i < N; i++)
        sampleRows[i] = rows[3 * r + pattern[i].dr];
    int c = firstCol;
    if (HasWideVectors()) {
        dm::CellSample samples[N];
        for (std::size_t i = 0; i < N; i++)
            samples[i] = {sampleRows[i], pattern[i].dc, pattern[i].weight};
        c = dm::MarkCellsWide(samples, static_cast<int>(N), marking.darkMax, marking.lightMin,
                              marking.flagsOf, keepZero, c, lastCol, width, cells);
    }
    for (; c <= lastCol; c++) {
        if (keepZero && cells[c] == 0) continue;
        const int pc = 3 * c;
        int sum = 0;
        for (std::size_t i = 0; i < N; i++)
            sum += pattern[i].weight * marking.classOf[sampleRows[i][pc + pattern[i].dc]];
        cells[c] = marking.flagsOf[sum];
    }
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
    const Marking marking(rule);
    for (int r = b.firstRow; r <= b.lastRow; r++) {
        if (tolerant)
            MarkRow(WorkRows, WorkWidth, CellRows[r], r, b.firstCol, b.lastCol, knightPattern, marking,
                    false);
        else
            MarkRow(WorkRows, WorkWidth, CellRows[r], r, b.firstCol, b.lastCol, ringPattern, marking, false);
    }
    return 0;
}

int TDMDecoder::MarkBW_33_2() {
    const TDMCellBounds b = SafeBounds(CellBounds, WorkHeight, WorkWidth);
    const bool tolerant = OptMode.LocateMode == 1;
    const int darkMax = dm::KInV - 1, lightMin = 256 - dm::KInV;
    const Rule rule =
        tolerant ? Rule{darkMax, lightMin, 1, 1, true, 7} : Rule{darkMax, lightMin, 4, 4, false, 0};
    const Marking marking(rule);
    for (int r = b.firstRow; r <= b.lastRow; r++) {
        if (tolerant)
            MarkRow(WorkRows, WorkWidth, CellRows[r], r, b.firstCol, b.lastCol, crossPattern, marking, true);
        else
            MarkRow(WorkRows, WorkWidth, CellRows[r], r, b.firstCol, b.lastCol, ringPattern, marking, true);
    }
    return 0;
}
