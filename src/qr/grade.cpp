// ISO/IEC 15415 print-quality grades of a QR Code or Micro QR symbol, measured on the sampled grid.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qr/TQRDecoder.h"
#include "qr/qr_tables.h"

namespace {

// Stage number passed to the timeout checks while grading.
constexpr int stageGrade = 50;

// Grade as a function of the running count of modules in margin classes 0..j.
using GradeOfCount = int (*)(int count, int scale);

// Margin class 0..4 of a module sample against the global threshold h and the raw contrast S.
int marginClass(int p, int h, int S, bool dark) {
    // The margin is positive when the sample lies on the expected side of h. The steps are 10, 15,
    // 20 and 25 % of S. Example S = 200: a dark module at h - 35 reaches 30 but not 40, so it is
    // class 2. A sample on the wrong side is class 0.
    const int margin = dark ? h - p : p - h;
    if (margin >= 5 * S / 20) return 4;
    if (margin >= 4 * S / 20) return 3;
    if (margin >= 3 * S / 20) return 2;
    if (margin >= 2 * S / 20) return 1;
    return 0;
}

// The grade of a set of modules from the counts of its margin classes: the grade allowed by the number
// of modules in classes up to j, capped at j - 1 once that number no longer earns grade j.
int gradedCount(const int* classes, GradeOfCount grade, int scale) {
    // classes[4] is never added. Example with gradeDamagedFixed: {0,1,0,0} gives grades 4, 3, 3, 3
    // and returns 3. {5,0,0,0} gives 0 at j 0, then 0 < 1 at j 1, and returns 0.
    int c = 0;
    int g = 4;
    for (int j = 0; j < 4; ++j) {
        c += classes[j];
        g = grade(c, scale);
        if (g < j) return j - 1;
    }
    return g;
}

// No module gives 4, each module costs one grade, and four or more give 0.
int gradeDamagedFixed(int c, int) {
    return c < 4 ? 4 - c : 0;
}

// c as a share of span. Example span 5: one module is 20 %, so grade 0.
int gradeTimingQR(int c, int span) {
    if (c == 0) return 4;
    if (100 * c <= 7 * span) return 3;
    if (100 * c <= 11 * span) return 2;
    if (100 * c <= 14 * span) return 1;
    return 0;
}

int gradeTimingMicro(int c, int span) {
    if (c == 0) return 4;
    return 100 * c <= 30 * span ? 2 : 0;
}

} // namespace

// Each grade lowers overall to the smallest so far. The pointer is to the member quality, which
// the next call overwrites. When S is 0 only the contrast fields and the overall grade are
// written. Example: S = 180 gives 70.6 %, grade 4.
TQR_Quality* TQRDecoder::GetQP() {
    TQR_Quality& q = quality;
    const int S = maxModuleSample - minModuleSample;
    const float sc = 100.0f * S / 255;
    float overall = 4;
    auto lower = [&overall](float grade) {
        overall = std::min(overall, grade);
        return grade;
    };
    q.SymbolContrast = sc;
    q.SymbolContrastGrade = lower(sc >= 70 ? 4 : sc >= 55 ? 3 : sc >= 40 ? 2 : sc >= 20 ? 1 : 0);
    if (S == 0) {
        q.OverallGrade = overall;
        return &q;
    }

    // Rounded to hundredths. AxialNU's -1 gives -99, which is negative, so grade 0.
    int n = static_cast<int>(100 * AxialNU() + 0.5f);
    q.AxialNonUniformity = n / 100.0f;
    q.AxialNonUniformityGrade = lower(n < 0 ? 0 : n <= 6 ? 4 : n <= 8 ? 3 : n <= 10 ? 2 : n <= 12 ? 1 : 0);
    q.ModulationGrade = lower(Modulation());
    n = static_cast<int>(100 * UEC() + 0.5f);
    q.UnusedErrorCorrection = n / 100.0f;
    q.UnusedErrorCorrectionGrade = lower(n >= 62 ? 4 : n >= 50 ? 3 : n >= 37 ? 2 : n >= 25 ? 1 : 0);
    checkTimeOutTerminated0(stageGrade);
    q.FixedPatternDamageGrade = lower(FPD());
    checkTimeOutTerminated0(stageGrade);
    const float g = GridNU();
    checkTimeOutTerminated0(stageGrade);
    n = static_cast<int>(100 * g + 0.5f);
    q.GridNonUniformity = n / 100.0f;
    q.GridNonUniformityGrade = lower(n <= 38 ? 4 : n <= 50 ? 3 : n <= 63 ? 2 : n <= 75 ? 1 : 0);
    q.FormatInfoGrade = lower(FrmG());
    q.VersionInfoGrade = lower(VerG());
    q.DecodeGrade = lower(DeG());
    q.OverallGrade = overall;
    return &q;
}

// Compares the distances from outer corners 0 and 2 to corner 1. Example: 100 and 110 give 10 /
// 105, n = 10, grade 2. Either distance below 1 or NaN returns -1.
float TQRDecoder::AxialNU() {
    const cr_item_float* c = geom.outerCorners;
    const float d1 = getDistance(&c[0].col, &c[1].col);
    const float d2 = getDistance(&c[2].col, &c[1].col);
    if (!(d1 >= 1 && d2 >= 1)) return -1;
    return std::fabs(d1 - d2) / ((d1 + d2) / 2);
}

// Example: capacity 8 with 3 corrections gives 0.625, n = 63, grade 4. A capacity below 1 or
// negative corrections gives 0.
float TQRDecoder::UEC() {
    const int t = block->BlockCapacity;
    const int e = block->MaxBlockCorrections;
    if (t < 1 || e < 0) return 0;
    return 1 - static_cast<float>(e) / t;
}

// Grey value of module (row, col) of the symbol, also outside the grid (quiet zone): the pixel at the
// module centre through the projective map. False when the map refuses the point or it lies outside.
static bool moduleSample(const TQRDecoder& d, int row, int col, int& p) {
    // Modules inside the grid come from GrayGrid. Outside it, the module centre in unit-square
    // coordinates, (col + 0.5) / N, goes through proector to an image pixel.
    const int N = d.block->Dim;
    if (row >= 0 && row < N && col >= 0 && col < N) {
        p = d.block->GrayGrid[row][col];
        return true;
    }
    int x = 0, y = 0;
    if (d.proector.Calc((col + 0.5f) / N, (row + 0.5f) / N, x, y) == 0) return false;
    if (x < 0 || y < 0 || x >= d.workCols || y >= d.workRows) return false;
    p = d.image[y][x];
    return true;
}

// Each codeword is judged by its weakest bit module, least |gray - h|, scaled by 2/S. Example S =
// 200, least 45: m = 0.45, class 3. A QR Code symbol has B1 + B2 blocks from the table; Micro QR
// has one.
float TQRDecoder::Modulation() {
    const Proection& b = *block;
    const int t = b.BlockCapacity;
    const int S = maxModuleSample - minModuleSample;
    if (t < 1 || S <= 0 || b.Dim <= 0 || b.Dim > MaxProectionRowCount) return 0;
    int blocks = 1;
    if (b.Micro == 0) {
        if (b.Version < 1 || b.Version > 40 || b.ECIndex < 0 || b.ECIndex > 3) return 0;
        const qr_tables::BlockLayout& layout = qr_tables::numerr[b.Version - 1][b.ECIndex];
        blocks = layout.B1 + layout.B2;
    }
    const int h = b.MeanGray;
    const int codewords = std::clamp(b.TotalCodewords, 0, MaxDataCapacity);
    int result = 4;
    for (int blockNo = 1; blockNo <= blocks; ++blockNo) {
        checkTimeOutTerminated0(stageGrade);
        int classes[5] = {};
        for (int i = 0; i < codewords; ++i) {
            // Block numbers start at 1; codewords marked with any other block number are skipped.
            if (b.CodewordBlock[i] != blockNo) continue;
            int least = 256;
            for (int bit = 0; bit < 8; ++bit) {
                const ModuleCell& cell = b.BitCells[8 * i + bit];
                // Bit modules outside the grid are skipped. A codeword with none keeps 256 and
                // lands in class 4.
                if (cell.row >= b.Dim || cell.col >= b.Dim) continue;
                least = std::min(least, std::abs(b.GrayGrid[cell.row][cell.col] - h));
            }
            const float m = 2.0f * least / S;
            ++classes[m >= 0.5f ? 4 : m >= 0.4f ? 3 : m >= 0.3f ? 2 : m >= 0.2f ? 1 : 0];
        }
        int g = 0;
        // For each k, codewords in classes below k count as lost against capacity t. The remaining
        // share gives grade j, and the block takes the best min(k, j). Example t = 10, classes
        // {2,0,3,…}: k 1 and 2 leave 80 %, so g = 2; k 3 leaves 50 %, so g = 3.
        int c = classes[0];
        for (int k = 1; k <= 4; ++k) {
            const int remaining = t - c;
            // More codewords lost than the capacity ends the search with the best grade so far.
            if (remaining < 0) break;
            const int percent = 100 * remaining / t;
            const int j = percent >= 62 ? 4 : percent >= 50 ? 3 : percent >= 37 ? 2 : percent >= 25 ? 1 : 0;
            g = std::max(g, std::min(k, j));
            c += classes[k];
        }
        result = std::min(result, g);
    }
    return static_cast<float>(result);
}

// Takes the lowest grade of the finder, timing and alignment checks. Two wrong modules among any
// five in a row of a timing pattern end the whole grade at 0.
float TQRDecoder::FPD() {
    const Proection& b = *block;
    const int N = b.Dim;
    const int S = maxModuleSample - minModuleSample;
    if (b.BlockCapacity < 1 || N <= 0 || N > MaxProectionRowCount) return 0;
    const int h = b.MeanGray;
    const bool micro = b.Micro != 0;
    int result = 4;

    // Finder patterns with their separators and quiet zones.
    const int margin = micro ? 2 : 4;
    const int side = 7 + 2 * margin; // 15 x 15 cells, Micro QR 11 x 11
    auto finderDark = [](int r, int c) {
        const bool ring = r == 0 || r == 6 || c == 0 || c == 6;
        const bool centre = r >= 2 && r <= 4 && c >= 2 && c <= 4;
        return r >= 0 && r <= 6 && c >= 0 && c <= 6 && (ring || centre);
    };
    const int finders = micro ? 1 : 3;
    for (int f = 0; f < finders; ++f) {
        int damaged = 0;
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                const int orow = r - margin, ocol = c - margin;
                // Only the quiet-zone rows and columns and the 8 x 8 finder-plus-separator square
                // are checked. Cells past 7 on one axis that are not in the quiet zone on the
                // other are skipped.
                if (!(orow < 0 || ocol < 0 || (orow <= 7 && ocol <= 7))) continue;
                // Finder 2 is mirrored in rows and finder 1 in columns. Example r = margin = 4
                // gives row N - 1, outer row 0.
                const int mr = f == 2 ? N + 3 - r : r - margin;
                const int mc = f == 1 ? N + 3 - c : c - margin;
                int p = 0;
                if (!moduleSample(*this, mr, mc, p)) continue;
                const bool dark = finderDark(orow, ocol);
                if (dark ? p >= h : p <= h) ++damaged;
            }
        }
        result = std::min(result, 4 - std::min(damaged, 4));
    }

    // Timing patterns.
    const int line = micro ? 0 : 6;
    // QR Code timing runs along row and column 6 from 8 to N-9, which is N-16 modules. Micro QR
    // uses row and column 0 up to N-1, which is N-8 modules. Example N = 21: modules 8..12, span
    // 5.
    const int last = micro ? N - 1 : N - 9;
    const int span = micro ? N - 8 : N - 16;
    for (int pattern = 0; pattern < 2; ++pattern) {
        int classes[5] = {};
        int recent = 0; // error flags of the last five modules, one bit each
        for (int k = 8; k <= last; ++k) {
            const int p = pattern == 0 ? b.GrayGrid[line][k] : b.GrayGrid[k][line];
            // Even positions are expected dark.
            const bool dark = k % 2 == 0;
            const bool wrong = dark ? p >= h : p <= h;
            recent = ((recent << 1) | (wrong ? 1 : 0)) & 0x1F;
            if (__builtin_popcount(recent) >= 2) return 0;
            ++classes[marginClass(p, h, S, dark)];
        }
        result = std::min(result, gradedCount(classes, micro ? gradeTimingMicro : gradeTimingQR, span));
    }

    // Alignment patterns.
    if (!micro && b.Version >= 2 && b.Version <= 40) {
        const int32_t* positions = qr_tables::alignPattern[b.Version - 1];
        // positions[0] + 3 is taken as k * k, with centre coordinates in positions[1..k]. Example:
        // positions[0] = 6 gives k = 3.
        const int k = static_cast<int>(std::sqrt(static_cast<float>(positions[0] + 3)));
        int classes[5] = {};
        int patterns = 0;
        for (int i = 1; i <= k; ++i) {
            for (int j = 1; j <= k; ++j) {
                // The three corner positions are not visited.
                if ((i == 1 && j == 1) || (i == 1 && j == k) || (i == k && j == 1)) continue;
                ++patterns;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c) {
                        int p = 0;
                        if (!moduleSample(*this, positions[j] - 2 + r, positions[i] - 2 + c, p)) continue;
                        ++classes[marginClass(p, h, S, qr_tables::alpatt[r][c] != 0)];
                    }
            }
        }
        // Each pattern counts as 25 modules.
        result = std::min(result, gradedCount(classes, gradeTimingQR, 25 * patterns));
    }
    return static_cast<float>(result);
}

// Each timing module from 7 to last is probed at 8 steps along and 3 offsets across. A step counts
// when all three samples show the opposite of the module's expected shade. Any point that cannot
// be mapped returns 1.
float TQRDecoder::GridNU() {
    const Proection& b = *block;
    const int N = b.Dim;
    if (N <= 0) return 1;
    const bool micro = b.Micro != 0;
    const float L = micro ? 0.0f : 6.0f;
    const int last = micro ? N - 1 : N - 8;
    const int h = b.MeanGray;
    int histogram[9] = {};
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int k = 7; k <= last; ++k) {
            checkTimeOutTerminated0(stageGrade);
            int other = 0;
            for (int s = 0; s < 8; ++s) {
                const float along = (k + s / 8.0f) / N;
                bool flipped = true;
                for (const float offset : {0.3f, 0.5f, 0.7f}) {
                    const float across = (L + offset) / N;
                    int x = 0, y = 0;
                    const float u = pattern == 0 ? along : across;
                    const float v = pattern == 0 ? across : along;
                    if (proector.Calc(u, v, x, y) == 0 || x < 0 || y < 0 || x >= workCols || y >= workRows)
                        return 1;
                    const int p = image[y][x];
                    flipped = flipped && (k % 2 == 0 ? p > h : p < h);
                }
                if (flipped) ++other;
            }
            ++histogram[other];
        }
    }
    int modules = 0, sum = 0;
    // Averages the flip counts of the five or more modules with the most flips, over 8. Example:
    // two modules with 3 and four with 2 give 14 / 6 / 8, about 0.29.
    for (int v = 8; v >= 0; --v) {
        modules += histogram[v];
        sum += v * histogram[v];
        if (modules > 4) return static_cast<float>(sum) / modules / 8;
    }
    return 0;
}

// Grade of one copy of the format information, or of a version information block: the margin classes
// of its modules against the bits that the corrected codeword says they should show.
static int gradeCodewordModules(const TQRDecoder& d, int count, const int* rows, const int* cols,
                                int codeword) {
    const Proection& b = *d.block;
    const int S = d.maxModuleSample - d.minModuleSample;
    int classes[5] = {};
    for (int i = 0; i < count; ++i) {
        if (rows[i] < 0 || cols[i] < 0 || rows[i] >= b.Dim || cols[i] >= b.Dim) continue;
        // Bit i of codeword is the expected darkness of module i. Modules outside the grid are not
        // counted.
        const bool dark = ((codeword >> i) & 1) != 0;
        ++classes[marginClass(b.GrayGrid[rows[i]][cols[i]], b.MeanGray, S, dark)];
    }
    return gradedCount(classes, gradeDamagedFixed, 0);
}

// Returns 0 unless some copy decoded with at most 4 corrections. A copy with more than 3 keeps
// grade 0. Two copies average rounding up: 4 and 3 give 4.
float TQRDecoder::FrmG() {
    const Proection& b = *block;
    auto decoded = [&b](int copy, int most) {
        return b.FormatErrors[copy] >= 0 && b.FormatErrors[copy] <= most;
    };
    // Micro QR has one copy; the second slot still holds an earlier QR Code symbol's values.
    const int copies = b.Micro != 0 ? 1 : 2;
    if (!decoded(0, 4) && (copies == 1 || !decoded(1, 4))) return 0;
    int grades[2] = {0, 0};
    for (int copy = 0; copy < copies; ++copy) {
        if (!decoded(copy, 3)) continue;
        int rows[15], cols[15];
        int codeword = 0;
        for (int i = 0; i < 15; ++i) {
            // On a mirrored symbol each stored row and column are swapped.
            const bool swapped = b.Mirrored != 0;
            rows[i] = swapped ? b.FormatCols[copy][i] : b.FormatRows[copy][i];
            cols[i] = swapped ? b.FormatRows[copy][i] : b.FormatCols[copy][i];
            // Module i carries bit 14 - i.
            codeword |= ((b.FormatWord[copy] >> (14 - i)) & 1) << i;
        }
        grades[copy] = gradeCodewordModules(*this, 15, rows, cols, codeword);
    }
    return static_cast<float>(copies == 1 ? grades[0] : (grades[0] + grades[1] + 1) / 2);
}

float TQRDecoder::VerG() {
    const Proection& b = *block;
    // Versions up to 6 score 4. A VersionSource other than 1 or 2 scores 0.
    if (b.Version <= 6) return 4;
    if (b.VersionSource != 1 && b.VersionSource != 2) return 0;
    const int N = b.Dim;
    int rows[18], cols[18];
    for (int i = 0; i < 18; ++i) {
        // Source 1 reads rows 0..5 in columns N-11..N-9; source 2 is the transposed block. Example
        // i = 4: along N-10, across 1.
        const int along = N - 11 + i % 3;
        const int across = i / 3;
        rows[i] = b.VersionSource == 1 ? across : along;
        cols[i] = b.VersionSource == 1 ? along : across;
    }
    return static_cast<float>(
        gradeCodewordModules(*this, 18, rows, cols, b.VersionCode[b.VersionSource - 1]));
}

float TQRDecoder::DeG() {
    // A negative Corrected gives 0; anything else gives 4.
    return block->Corrected < 0 ? 0.0f : 4.0f;
}
