// Fixed pattern damage and modulation: the finder sides, their quiet zones and the alternating
// borders graded module by module, and every codeword's modulation against the symbol's
// error-correction capacity.
#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"

namespace {

// Bit of OptMode.QualityMask that enables the grid measurements; GetInstantCells and GetCellDesc
// return early when it is clear.
constexpr int kGridMask = 8;

// Grade of one module at grey distance d from its ideal value.
int moduleGrade(int d) {
    // Smaller distances grade higher: d = 70 is past 65 but under 77 and grades 3, and any d above
    // 101 grades 0.
    if (d < 65) return 4;
    if (d < 77) return 3;
    if (d < 90) return 2;
    if (d <= 101) return 1;
    return 0;
}

// Damage grades of n modules: the share graded below each level, the level capping the grade.
struct SegmentCounter {
    // below[k] counts the added modules whose grade is under k; index 0 is never filled.
    int below[5] = {};
    int n = 0;

    void add(int grade) {
        ++n;
        for (int k = 1; k <= 4; ++k)
            if (grade < k) ++below[k];
    }
    // For each level k, the damage is 4 when no module is below k, else 3, 2 or 1 while that count
    // stays within 9, 13 or 17 percent of n, else 0; the result is the best min(k, damage).
    // Example: n = 100 with 5 modules below 4 and none below 3 gives min(3, 4) = 3 at k = 3 and
    // min(4, 3) = 3 at k = 4, so 3. An empty counter grades 4.
    int grade() const {
        int best = 0;
        for (int k = 1; k <= 4; ++k) {
            const int c = below[k];
            int damage = 0;
            if (c == 0)
                damage = 4;
            else if (c <= 0.09 * n)
                damage = 3;
            else if (c <= 0.13 * n)
                damage = 2;
            else if (c <= 0.17 * n)
                damage = 1;
            best = std::max(best, std::min(k, damage));
        }
        return best;
    }
};

// 50 and up grades 4, 40 to 49 grades 3, 30 to 39 grades 2, 20 to 29 grades 1 and under 20 grades
// 0.
int codewordGrade(int modulation) {
    if (modulation > 49) return 4;
    if (modulation > 39) return 3;
    if (modulation > 29) return 2;
    if (modulation < 20) return 0;
    return 1;
}

struct FPt {
    float row;
    float col;
};

// Projects symbol coordinates (u, v) through Homography, dividing by the w built from h[2], h[5]
// and h[8]; it fails on w of zero or a result outside float range.
bool mapChecked(const TDMDecoder& d, float u, float v, FPt& out) {
    const float* h = d.Homography;
    const float w = h[2] * u + h[5] * v + h[8];
    if (w == 0.0f) return false;
    out = {(h[0] * u + h[3] * v + h[6]) / w, (h[1] * u + h[4] * v + h[7]) / w};
    return CheckFloatMaxMin(out.row) && CheckFloatMaxMin(out.col);
}

// Symbol coordinates of a module centre and of the point half a module back in u and forward in v.
void moduleCoordinates(const TDMDecoder& d, int row, int column, float& u, float& v, float& u2, float& v2) {
    // When Mirrored, u runs along rows and v along columns, so the divisors and indices swap.
    const float uDiv = static_cast<float>(d.Mirrored ? d.SymbolRows : d.SymbolCols);
    const float vDiv = static_cast<float>(d.Mirrored ? d.SymbolCols : d.SymbolRows);
    const int uIndex = d.Mirrored ? row : column;
    const int vIndex = d.Mirrored ? column : row;
    u = (uIndex + 0.5f) / uDiv + d.SampleShift[0];
    // v counts down from 1, so index 0 sits nearest v = 1; SampleShift offsets both axes.
    v = 1 + d.SampleShift[1] - (vIndex + 0.5f) / vDiv;
    // Example: 10 columns, column 0 and no shift give u = 0.05 and u2 = 0.
    u2 = u - 0.5f / uDiv;
    v2 = v + 0.5f / vDiv;
}

} // namespace

bool CheckFloatMaxMin(double x) {
    return -static_cast<double>(FLT_MAX) < x && x <= static_cast<double>(FLT_MAX);
}

// Averages five image pixels: the module centre, two points a quarter of the way toward and away
// from the half-module offset point, and that step turned a quarter turn either way. It fails if
// either mapping fails or any probe leaves the image bounds.
bool TDMDecoder::GetCellBright(int row, int column, int& grey) {
    if (SymbolRows <= 0 || SymbolCols <= 0) return false;
    float u, v, u2, v2;
    moduleCoordinates(*this, row, column, u, v, u2, v2);
    FPt centre, second;
    if (!mapChecked(*this, u, v, centre) || !mapChecked(*this, u2, v2, second)) return false;
    // Swapping this vector's components and one sign gives the rotated step used by the last two
    // probes.
    const FPt d = {(second.row - centre.row) / 4, (second.col - centre.col) / 4};
    const FPt probes[5] = {centre,
                           {centre.row + d.row, centre.col + d.col},
                           {centre.row - d.row, centre.col - d.col},
                           {centre.row + d.col, centre.col - d.row},
                           {centre.row - d.col, centre.col + d.row}};
    int sum = 0;
    for (const FPt& p : probes) {
        // A coarse float bound comes before the int cast; the truncated indices are then passed to
        // rowcolInside with margin 1 + FrameMargin.
        if (!(p.row > -2.0f && p.col > -2.0f && p.row < static_cast<float>(WorkHeight) + 2.0f &&
              p.col < static_cast<float>(WorkWidth) + 2.0f))
            return false;
        const int r = static_cast<int>(p.row);
        const int c = static_cast<int>(p.col);
        if (!rowcolInside(r, c, 1 + FrameMargin)) return false;
        sum += WorkRows[r][c];
    }
    // The mean is truncated: probes 10, 10, 11, 11, 11 sum to 53 and give 10.
    grey = sum / 5;
    return true;
}

// Fills InstantCells with each module's ideal value and grades the fixed patterns into
// SegmentGrades (0 and 1 the solid sides, 2 and 3 their quiet zones, 4 the clock test) and the
// codewords into ModulationGrade. It returns 0 whether or not it ran.
int TDMDecoder::GetInstantCells() {
    const int rows = SymbolRows;
    const int cols = SymbolCols;
    // Without the grid bit, or with a side under 7 or above dm::maxSymbolSide, nothing is written.
    if (!(OptMode.QualityMask & kGridMask) || rows < 7 || cols < 7 || rows > dm::maxSymbolSide ||
        cols > dm::maxSymbolSide)
        return 0;
    // Cells that no later step writes keep 127.
    std::memset(InstantCells, 127, static_cast<size_t>(rows) * cols);
    const TDMSymbolDef* def = FindECC200Def(rows, cols);
    const int RR = def ? def->regionRows : 0;
    const int RC = def ? def->regionCols : 0;
    // E is half of all error-correction codewords; an unknown size gives E = 0 and region sizes of
    // 0.
    const int E = def ? def->blocks * (def->eccPerBlock / 2) : 0;
    auto cell = [&](int r, int c) -> uint8_t& { return InstantCells[r * cols + c]; };
    auto grey = [&](int r, int c) { return static_cast<int>(CellGrey[r * cols + c]); };

    // Quiet zones beside the two solid sides; a probe that cannot be made counts as ink.
    for (int side = 0; side < 2; ++side) {
        SegmentCounter quiet;
        // Side 0 probes column -1 beside each row, and side 1 probes row -1 above each column.
        const int n = side == 0 ? rows : cols;
        for (int i = 0; i < n; ++i) {
            int g = InkLevel;
            // A failed probe is graded at InkLevel's distance from PaperLevel.
            if (!(side == 0 ? GetCellBright(i, -1, g) : GetCellBright(-1, i, g))) g = InkLevel;
            quiet.add(moduleGrade(std::abs(g - PaperLevel)));
        }
        SegmentGrades[2 + side] = quiet.grade();
    }

    // The clock test: along every alternating line, five modules in a row mostly match the
    // pattern.
    bool clock = true;
    // Checks the module at (r0, c0) and the four before it on the line against its ideal value e:
    // even steps must lie within 127 of e and odd steps at least 128 away. Fewer than 3 matches
    // clear clock for both passes.
    auto clockTest = [&](int r0, int c0, int dr, int dc) {
        const int e = cell(r0, c0);
        int agree = 0;
        for (int i = 0; i < 5; ++i) {
            const int diff = std::abs(grey(r0 - i * dr, c0 - i * dc) - e);
            if (i % 2 == 0 ? diff <= 127 : diff >= 128) ++agree;
        }
        if (agree < 3) clock = false;
    };

    for (int pass = 0; pass < 2; ++pass) {
        const bool rowsPass = pass == 0;
        const int lines = rowsPass ? rows : cols;
        const int length = rowsPass ? cols : rows;
        // The solid and alternating lines repeat every region size plus 2 modules.
        const int pitch = (rowsPass ? RR : RC) + 2;
        SegmentCounter solid;
        bool damaged = false;
        int lastZero = -100;
        for (int line = 0; line <= lines; line += pitch) {
            for (int i = 0; i < length; ++i) {
                const int r = rowsPass ? line : i;
                const int c = rowsPass ? i : line;
                if (line < lines) {
                    cell(r, c) = InkLevel;
                    // Only the first solid line is graded. Two grade-0 modules within 4 of each
                    // other mark the side damaged and force its grade to 0; lastZero = -100 keeps
                    // the first zero from matching.
                    if (line == 0) {
                        const int g = moduleGrade(std::abs(grey(r, c) - InkLevel));
                        solid.add(g);
                        if (g == 0) {
                            if (i - lastZero < 4) damaged = true;
                            lastZero = i;
                        }
                    }
                }
                if (line >= 1) {
                    const int ar = rowsPass ? line - 1 : i;
                    const int ac = rowsPass ? i : line - 1;
                    // Even positions are ink and odd ones paper; the clock test starts at i = 4,
                    // once five modules exist.
                    cell(ar, ac) = i % 2 == 1 ? PaperLevel : InkLevel;
                    if (i > 3 && clock) clockTest(ar, ac, rowsPass ? 0 : 1, rowsPass ? 1 : 0);
                }
            }
        }
        // The row pass grades SegmentGrades[1] and the column pass grades [0].
        SegmentGrades[rowsPass ? 1 : 0] = damaged ? 0 : solid.grade();
    }
    SegmentGrades[4] = clock ? 4 : 0;

    // Modulation of every codeword: its weakest module's distance from the mid grey.
    int errors[5] = {};
    // With no Parser, no codewords are graded; codewords beyond OriginCapacity or CodewordCapacity
    // are skipped.
    const int count = Parser ? std::min(Parser->CodewordCount, TDMParser::OriginCapacity) : 0;
    for (int k = 0; k < count && k < TDMParser::CodewordCapacity; ++k) {
        // Starting at 64 caps a codeword's modulation at 64 * 100 / 128 = 50, which already grades
        // 4.
        int least = 64;
        for (int b = 0; b < 8; ++b) {
            const int r = Parser->ModuleOrigin[k][b][0];
            const int c = Parser->ModuleOrigin[k][b][1];
            // Origins outside the symbol are skipped; a codeword with none keeps least = 64.
            if (r >= rows || c >= cols) continue;
            // Bits are taken most significant first, in the same order as ModuleOrigin's b.
            const bool one = (Parser->Codewords[k] >> (7 - b)) & 1;
            cell(r, c) = one ? InkLevel : PaperLevel;
            least = std::min(least, std::abs(grey(r, c) - 128));
        }
        // Example: a weakest module at grey 100 gives least 28, and 2800 / 128 = 21, which is
        // grade 1 and is counted in errors[2], [3] and [4].
        const int grade = codewordGrade(least * 100 / 128);
        for (int level = 1; level <= 4; ++level)
            if (grade < level) ++errors[level];
    }
    static constexpr int kThreshold[5] = {0, 25, 37, 50, 62};
    int modulation = 0;
    // Each level scores min(level, j) for the highest j whose kThreshold percentage of E the
    // capacity left still reaches; the first level whose errors exceed E ends the scan. Example: E
    // = 10 with 3 errors leaves 7, and 700 >= 620 gives j = 4.
    for (int level = 1; level <= 4; ++level) {
        const int left = E - errors[level];
        if (left < 0) break;
        for (int j = 4; j >= 0; --j) {
            if (left * 100 >= kThreshold[j] * E) {
                modulation = std::max(modulation, std::min(level, j));
                break;
            }
        }
    }
    ModulationGrade = static_cast<uint8_t>(modulation);
    return 0;
}

// Returns one module's ideal value, sampled grey and image position in the single CellDesc member,
// which each call overwrites. It returns nullptr when the grid bit is off or the module is outside
// the symbol.
const TDMCellDesc* TDMDecoder::GetCellDesc(int row, int column) {
    if (!(OptMode.QualityMask & kGridMask) || row < 0 || column < 0 || row >= SymbolRows ||
        column >= SymbolCols || SymbolRows > dm::maxSymbolSide || SymbolCols > dm::maxSymbolSide)
        return nullptr;
    float u, v, u2, v2;
    moduleCoordinates(*this, row, column, u, v, u2, v2);
    FPt centre{0, 0};
    // A failed mapping reports position (0, 0).
    if (!mapChecked(*this, u, v, centre)) centre = {0, 0};
    // Beyond any image: the cell lies under the map's horizon.
    constexpr float kFar = 1.0e8f;
    // The clamp keeps the float-to-int cast within int range.
    int r = static_cast<int>(std::clamp(centre.row, -kFar, kFar));
    int c = static_cast<int>(std::clamp(centre.col, -kFar, kFar));
    // Example: with both dot-peen and search effort 1 active, r = 5 becomes 11 and then 22.
    if (DotPeenActive) {
        r = 2 * r + 1;
        c = 2 * c + 1;
    }
    if (OptMode.SearchEffort == 1) {
        r *= 2;
        c *= 2;
    }
    CellDesc.ideal = InstantCells[row * SymbolCols + column];
    CellDesc.grey = CellGrey[row * SymbolCols + column];
    CellDesc.row = r;
    CellDesc.col = c;
    return &CellDesc;
}
