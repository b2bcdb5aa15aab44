// CC-C components above GS1-128 symbols: rows of PDF417 structure (start pattern, left row indicator,
// data columns, right row indicator, stop pattern). Each line across a row votes for its codewords at
// the row its indicators give and for the symbol size the indicators carry; the codewords then go
// through Reed-Solomon correction and conversion like those of a PDF417 symbol.
#include <algorithm>
#include <cmath>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

constexpr int kStartModules[8] = {8, 1, 1, 1, 1, 1, 1, 3};
constexpr int kStopModules[9] = {7, 1, 1, 3, 1, 1, 1, 2, 1};
// Tolerance of a start or stop element, in modules: blur and ink spread move edges by up to a third of
// a module; more lets data codewords pass for the patterns.
constexpr float kPatternTolerance = 0.4f;
constexpr int kMaxEcLevel = 8;

void vote(int& code, int& count, int value) {
    if (count == 0) {
        code = value;
        count = 1;
    } else if (code == value) {
        ++count;
    } else if (count == 1) {
        code = value;
    } else {
        --count;
    }
}

int majority(const int* counts, int n) {
    int best = -1;
    for (int i = 0; i < n; ++i)
        if (counts[i] > 0 && (best < 0 || counts[i] > counts[best])) best = i;
    return best;
}

} // namespace

bool T_L_Decoder::matchModules(int first, const int* modules, int count, int total) const {
    if (first < 0 || first + count > ElemCount) return false;
    const float width = DeltaWid(first, count);
    if (width <= 0) return false;
    const float scale = static_cast<float>(total) / width;
    for (int e = 0; e < count; ++e)
        if (std::fabs(Widths[first + e] * scale - static_cast<float>(modules[e])) > kPatternTolerance)
            return false;
    return true;
}

void T_L_Decoder::ClearCCC() {
    std::fill(&CccCount[0][0], &CccCount[0][0] + kCccRows * kCccColumns, 0);
    std::fill(CccRowsVotes, CccRowsVotes + 30, 0);
    std::fill(CccEcVotes, CccEcVotes + 30, 0);
    std::fill(CccColumnVotes, CccColumnVotes + 30, 0);
}

int T_L_Decoder::decodeCCC_() {
    if (!matchModules(0, kStartModules, 8, 17)) return -1;
    int values[kCccColumns + 1], clusters[kCccColumns + 1];
    int m = 0;
    bool stop = false;
    for (int at = 8; at + 7 < ElemCount && m <= kCccColumns; at += 8) {
        if (matchModules(at, kStopModules, 9, 18)) {
            stop = true;
            break;
        }
        PDF417_CodeWord_17(at, clusters[m], values[m]);
        ++m;
    }
    // The left indicator and at least one data codeword; with the stop pattern the last is the right
    // indicator.
    if (m < 2 || values[0] < 0) return -1;
    const int cluster = clusters[0];
    const int row = 3 * (values[0] / 30) + cluster / 3;
    if (row >= kCccRows) return -1;
    auto indicator = [&](int value, int kind) {
        const int f = value % 30;
        if (kind == 0) ++CccRowsVotes[f];
        if (kind == 1) ++CccEcVotes[f];
        if (kind == 2) ++CccColumnVotes[f];
    };
    // Left indicator: cluster 0 carries (rows - 1) / 3, cluster 3 the level and (rows - 1) mod 3,
    // cluster 6 columns - 1; the right indicator carries in cluster 0 what the left one carries in 6, in
    // cluster 3 what the left one carries in 0, in cluster 6 what it carries in 3.
    indicator(values[0], cluster / 3);
    int last = m;
    if (stop && values[m - 1] >= 0 && clusters[m - 1] == cluster && values[m - 1] / 30 == values[0] / 30) {
        indicator(values[m - 1], (cluster / 3 + 2) % 3);
        last = m - 1;
    } else if (stop) {
        last = m - 1;
    }
    for (int j = 1; j < last && j < kCccColumns - 1; ++j)
        if (values[j] >= 0 && clusters[j] == cluster) vote(CccCode[row][j], CccCount[row][j], values[j]);
    SpanFirst = 0;
    SpanLast = 8 * (m + 1) + (stop ? 9 : 0) - 1;
    ++CccLines;
    return 32;
}

int T_L_Decoder::decodeCCCMatrix() {
    const int rowsHi = majority(CccRowsVotes, 30), ec = majority(CccEcVotes, 30),
              columns = majority(CccColumnVotes, 30) + 1;
    if (rowsHi < 0 || ec < 0 || columns < 1 || ec / 3 > kMaxEcLevel || columns > kCccColumns - 2) return -1;
    const int rowCount = 3 * rowsHi + ec % 3 + 1;
    const int n = rowCount * columns;
    const int k = 2 << (ec / 3);
    if (rowCount < 3 || rowCount > kCccRows || n > 928 || k >= n) return -1;
    const int d = n - k;
    int* codewords = CompositeConvert.Codewords;
    CompositeRS.ClearErasures();
    for (int r = 0; r < rowCount; ++r)
        for (int j = 1; j <= columns; ++j) {
            const int i = r * columns + j - 1;
            if (CccCount[r][j] > 0) {
                codewords[i] = CccCode[r][j];
            } else {
                codewords[i] = 0;
                CompositeRS.AddErasure(n - 1 - i);
            }
        }
    if (CompositeRS.GetErasureCount() >= k) return -1;
    CompositeConvert.SwapPDFWords(n - 1);
    int result = 0;
    CompositeRS.DeCode_Berlecamp_Erasure_PDF(d, k, codewords, result);
    CompositeConvert.SwapPDFWords(n - 1);
    if (result < 0 || codewords[0] < 1 || codewords[0] > d) return -1;
    if (CompositeConvert.ConvertPDFArray() != 1) return -1;
    if (TextLen < 255) Text[TextLen++] = '|';
    CompositeConvert.Decodation(Text, TextLen, 256);
    return 32;
}
