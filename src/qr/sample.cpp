// Module sampling: one pixel at each module centre through the projective map, thresholded with
// per-row and per-column histogram levels.
#include "qr/TQRDecoder.h"

#include <cstring>

namespace {

// Bins summed at once by the histogram scans: the cut lies in the first group whose sum takes the running
// sum past the share, and only that group is scanned bin by bin.
constexpr int boundGroup = 8;

// lo: the first bin from the dark end holding more than an eighth of the samples below it; hi the same
// from the light end.
void histogramBounds(int n, const int* hist, int& lo, int& hi) {
    lo = 0;
    hi = 0;
    auto groupSum = [hist](int first) {
        int sum = 0;
        for (int k = 0; k < boundGroup; ++k)
            sum += hist[first + k];
        return sum;
    };
    int sum = 0;
    for (int g = 0; g < 256; g += boundGroup) {
        const int group = groupSum(g);
        if (8 * (sum + group) <= n) {
            sum += group;
            continue;
        }
        for (int i = g;; ++i) {
            sum += hist[i];
            if (8 * sum > n) {
                lo = i;
                break;
            }
        }
        break;
    }
    sum = 0;
    for (int g = 256 - boundGroup; g >= 0; g -= boundGroup) {
        const int group = groupSum(g);
        if (8 * (sum + group) <= n) {
            sum += group;
            continue;
        }
        for (int j = g + boundGroup - 1;; --j) {
            sum += hist[j];
            if (8 * sum > n) {
                hi = j;
                break;
            }
        }
        break;
    }
}

} // namespace

void TQRDecoder::makeLevelC(int n, int* hist, int& level) {
    int lo, hi;
    histogramBounds(n, hist, lo, hi);
    level = (lo + hi) / 2;
}

void TQRDecoder::makeLevelA(int n, int* hist, int& level) {
    int lo, hi;
    histogramBounds(n, hist, lo, hi);
    level = (hi > lo + 12 ? hi - lo : 12) / 2;
}

long long TQRDecoder::gridSampleWork(int n) {
    return static_cast<long long>(n) * (n + 2 * gridLineLevelWork);
}

bool TQRDecoder::timingLinesAlternate(int n) {
    if (n < 1 || n > MaxProectionRowCount) return true;
    int mismatches[2] = {0, 0};
    timingLineMismatches(n, mismatches);
    const int cells = n - 16;
    return !(timingRefuseShare * cells < mismatches[0] && timingRefuseShare * cells < mismatches[1]);
}

void TQRDecoder::timingLineMismatches(int n, int* mismatches) {
    const float s = static_cast<float>(1.0 / n);
    // Row 6 and column 6 sampled as the whole grid samples them, each thresholded at its own level.
    uint8_t line[2][MaxProectionRowCount];
    for (int k = 0; k < 2; ++k) {
        mismatches[k] = 0;
        std::memset(greyHist, 0, sizeof greyHist);
        for (int j = 0; j < n; ++j) {
            const float along = (j + 0.5f) * s, across = 6.5f * s;
            int x = 0, y = 0;
            const bool mapped = proector.Calc(k == 0 ? along : across, k == 0 ? across : along, x, y) != 0;
            const bool inside = mapped && x >= 0 && y >= 0 && x <= workCols - 1 && y <= workRows - 1;
            line[k][j] = inside ? image[y][x] : 0;
            ++greyHist[line[k][j]];
        }
        int level = 0;
        makeLevelC(n, greyHist, level);
        for (int j = 8; j <= n - 9; ++j)
            mismatches[k] += (level >= line[k][j]) != (j % 2 == 0);
    }
}

int TQRDecoder::makeProection(float du, float dv) {
    if (checkTimeOutTerminated0(32)) return -1;
    Proection& p = *block;
    const int n = p.Dim;
    if (n < 1 || n > MaxProectionRowCount) return 0;
    sampleWork += gridSampleWork(n);
    const float s = static_cast<float>(1.0 / n);
    int minimum = 255, maximum = 0;
    long sum = 0;
    quality.SymbolContrast = -1.0f;
    for (int r = 0; r < n; ++r) {
        std::memset(greyHist, 0, sizeof greyHist);
        for (int c = 0; c < n; ++c) {
            int x = 0, y = 0;
            // A point the map refuses (its perspective too strong to trust) has no pixel, like a point
            // outside the image: the position it leaves behind, (0, 0), is no pixel of the symbol.
            const bool mapped = proector.Calc((c + du + 0.5f) * s, (r + dv + 0.5f) * s, x, y) != 0;
            uint8_t grey = 0; // outside the image: counts as dark
            if (mapped && x >= 0 && y >= 0 && x <= workCols - 1 && y <= workRows - 1) {
                grey = image[y][x];
                sum += grey;
                p.GrayGrid[r][c] = grey;
                if (grey < minimum) minimum = grey;
                if (grey > maximum) maximum = grey;
            }
            p.Grid[r][c] = grey;
            ++greyHist[grey];
        }
        int level = 0;
        makeLevelC(n, greyHist, level);
        for (int c = 0; c < n; ++c)
            moduleGrid[r][c] = static_cast<uint8_t>(level / 2);
    }
    quality.SymbolContrast = static_cast<float>(maximum - minimum);
    maxModuleSample = static_cast<uint8_t>(maximum);
    minModuleSample = static_cast<uint8_t>(minimum);
    p.MeanGray = static_cast<uint8_t>(sum / (n * n));
    for (int c = 0; c < n; ++c) {
        std::memset(greyHist, 0, sizeof greyHist);
        for (int r = 0; r < n; ++r)
            ++greyHist[p.Grid[r][c]];
        int level = 0;
        makeLevelC(n, greyHist, level);
        for (int r = 0; r < n; ++r)
            moduleGrid[r][c] = static_cast<uint8_t>(moduleGrid[r][c] + level / 2);
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            p.Grid[r][c] = moduleGrid[r][c] >= p.Grid[r][c] ? 1 : 0;
    return 0;
}
