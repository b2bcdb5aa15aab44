// Version search: the estimate from the finder geometry and its neighbours, each checked against the
// timing lines, the version information and the expected function patterns.
#include "qr/TQRDecoder.h"

#include "qr/qr_tables.h"

#include <cmath>
#include <utility>

using namespace qr_tables;

namespace {

float distance(const cr_item_float& a, const cr_item_float& b) {
    return std::hypot(a.col - b.col, a.row - b.row);
}

float distance(const cr_item& a, const cr_item& b) {
    return std::hypot(static_cast<float>(a.col - b.col), static_cast<float>(a.row - b.row));
}

// Module of bit k of the 18-bit version information in the top-right block (0) or the bottom-left one
// (1, its transpose).
void versionCell(int n, int blockIndex, int k, int& row, int& col) {
    row = k / 3;
    col = n - 11 + k % 3;
    if (blockIndex == 1) std::swap(row, col);
}

void readVersionBlock(const Proection& p, int blockIndex, unsigned char* bits) {
    for (int k = 0; k < 18; ++k) {
        int row, col;
        versionCell(p.Dim, blockIndex, k, row, col);
        bits[k] = p.Grid[row][col];
    }
}

} // namespace

int ConfirmVersion(unsigned char* bits, unsigned char& version, int& code) {
    int best = 19;
    for (int i = 0; i < 34; ++i) {
        int differing = 0;
        for (int k = 0; k < 18; ++k)
            differing += (bits[k] & 1) != ((versions[i] >> k) & 1);
        if (differing < best) {
            best = differing;
            version = static_cast<unsigned char>(i + 7);
            code = versions[i];
        }
    }
    return best < 7 ? best : -1;
}

int TQRDecoder::checkTimingPatterns() {
    const Proection& p = *block;
    const int n = p.Dim;
    if (n < QRdim(1) || n > MaxProectionRowCount) return 3;
    int rowMismatch = 0, colMismatch = 0;
    for (int j = 8; j <= n - 9; ++j) {
        const int dark = j % 2 == 0;
        rowMismatch += p.Grid[6][j] != dark;
        colMismatch += p.Grid[j][6] != dark;
    }
    const bool rowFails = 4 * rowMismatch > n - 16, colFails = 4 * colMismatch > n - 16;
    return rowFails && colFails ? 3 : 0;
}

int TQRDecoder::checkVersionInformation() {
    Proection& p = *block;
    unsigned char bits[18], v1 = 0, v2 = 0;
    int code1 = 0, code2 = 0;
    p.VersionSource = 0;
    if (p.Dim < QRdim(7) || p.Dim > MaxProectionRowCount) return 3;
    readVersionBlock(p, 0, bits);
    const int r1 = ConfirmVersion(bits, v1, code1);
    p.VersionCode[0] = code1;
    int taken = -1;
    if (r1 >= 0) {
        taken = v1;
        p.VersionSource = 1;
    }
    if (r1 != 0) {
        readVersionBlock(p, 1, bits);
        const int r2 = ConfirmVersion(bits, v2, code2);
        p.VersionCode[1] = code2;
        if (r1 < 0 || (r2 >= 0 && r2 < r1)) {
            taken = v2;
            p.VersionSource = 2;
        }
    }
    return taken == p.Version ? 0 : 3;
}

int TQRDecoder::makeStandard() {
    Proection& p = *block;
    const int n = p.Dim, v = p.Version;
    if (v < 1 || v > 40 || n != QRdim(v)) return 0;
    p.Micro = 0;
    int count = 0;
    auto list = [&](int row, int col, uint8_t value) {
        p.Standard[row][col] = value;
        if (count < MaxModelRowCount) p.PatternCells[count++] = {col, row};
    };
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            list(r, c, Pattern[r][c]);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            list(n - 8 + r, c, Pattern[7 - r][c]);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            list(r, n - 8 + c, Pattern[r][7 - c]);
    for (int j = 8; j <= n - 9; ++j) {
        const uint8_t dark = j % 2 == 0;
        list(j, 6, dark);
        list(6, j, dark);
    }
    const int32_t* centres = alignPattern[v - 1];
    if (centres[0] > 0) {
        const int k = static_cast<int>(std::sqrt(static_cast<float>(centres[0] + 3)));
        for (int i = 1; i <= k; ++i)
            for (int j = 1; j <= k; ++j) {
                if ((i == 1 && j == 1) || (i == 1 && j == k) || (i == k && j == 1)) continue;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c)
                        list(centres[j] - 2 + r, centres[i] - 2 + c, alpatt[r][c]);
            }
    }
    if (v >= 7) {
        const int code = versions[v - 7];
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < 18; ++k) {
                int row, col;
                versionCell(n, b, k, row, col);
                list(row, col, static_cast<uint8_t>((code >> k) & 1));
            }
    }
    p.PatternCellCount = count;
    return checkTimeOutTerminated0(31) ? -1 : 0;
}

int TQRDecoder::checkProection() {
    const Proection& p = *block;
    int mismatches = 0;
    for (int k = 0; k < p.PatternCellCount && k < MaxModelRowCount; ++k) {
        const ProectionCell& cell = p.PatternCells[k];
        mismatches += p.Standard[cell.row][cell.col] != p.Grid[cell.row][cell.col];
    }
    return mismatches;
}

int TQRDecoder::buildProection() {
    Proection& p = *block;
    const cr_item_float* outer = geom.outerCorners;
    const cr_item* centres = geom.finderCentres;
    // The outline lines pass through the centres of the outermost dark pixels, half a pixel inside the
    // symbol's edge on each side: the symbol is one pixel longer than its outline. On a large symbol
    // that pixel moves the estimate by a version or more.
    const float a = (distance(outer[1], outer[2]) + distance(outer[1], outer[0])) / 2 + 1;
    const float b = (distance(centres[1], centres[2]) + distance(centres[1], centres[0])) / 2;
    p.ECLevel = '?';
    p.Mask = -1;
    p.PatternMismatch = 0;
    // A flat or inverted outline gives no module size; such a candidate is refused, never cast.
    const float moduleSize = (a - b) / 7;
    if (!(moduleSize > 0) || !std::isfinite(moduleSize)) return 3;
    const float estimate = (b / moduleSize - 10) / 4 + 0.5f;
    if (!std::isfinite(estimate) || estimate >= 43) return 3;
    geom.moduleSize = moduleSize;
    int v = estimate < 1 ? 1 : static_cast<int>(estimate);
    if (v > 40) v = 40;
    // The whole grid of one version: its timing lines, version information and function patterns.
    auto tryVersion = [this, &p](int version) {
        p.Version = version;
        p.Dim = QRdim(version);
        if (makeProection(0, 0) < 0) return -1;
        int r = checkTimingPatterns();
        if (r == 0 && version >= 7) r = checkVersionInformation();
        if (r == 0) {
            if (makeStandard() < 0) return -1;
            p.PatternMismatch = checkProection();
            if (3 * p.PatternMismatch > patt[version - 1]) r = 3;
        }
        return r;
    };
    int r = 3;
    // A version whose timing lines, sampled alone, plainly do not alternate is not sampled whole; its
    // grid is still charged to the sampling bound, so that the bound stops the search where it would
    // have. When the last version tried was refused so and this failure may become the decode's
    // diagnosis (nothing read and no candidate got as far yet), that version is sampled whole after
    // all, so that the diagnosis describes the grid a full search leaves.
    const bool diagnosed = status != 0 && status < 3;
    int refused = 0;
    static constexpr int steps[7] = {0, -1, 1, -2, 2, -3, 3};
    for (int step : steps) {
        const int version = v + step;
        if (version < 1 || version > 40) continue;
        // A false triple's grid can hold far more modules than the image has pixels: once the decode's
        // sampling is spent, no further version is sampled.
        if (step != 0 && sampleWork > sampleBudget) break;
        const int n = QRdim(version);
        if (!timingLinesAlternate(n)) {
            sampleWork += gridSampleWork(n);
            refused = version;
            r = 3;
            continue;
        }
        refused = 0;
        r = tryVersion(version);
        if (r <= 0) return r;
    }
    if (refused != 0 && diagnosed) {
        sampleWork -= gridSampleWork(QRdim(refused));
        r = tryVersion(refused);
    }
    return r;
}
