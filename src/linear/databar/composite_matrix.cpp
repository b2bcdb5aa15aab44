// The composite matrix decode: the size the rows voted for, the codeword votes gathered into a
// sequence with erasures, Reed-Solomon correction and conversion, and the component's text appended to
// the DataBar data after "|"; when that fails, a second gathering along lines between the component's
// corners.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

constexpr int kMissingAll = 176;  // codewords of the largest component
constexpr int kMinCornerEdge = 8; // pixels: a shorter component edge gives no second gathering
constexpr int kMinReLines = 30;   // lines laid between the corners, two per pixel of edge within these
constexpr int kMaxReLines = 300;
constexpr int kTextCapacity = 256; // the engine's text buffer with its terminator

// The sequence of `variant` from the votes, row by row (codewords below 0 missing); the number missing.
int ViToTari_Micro(int* codewords, const T_ViM& votes, int variant) {
    if (variant < 0 || variant >= M_Count) return kMissingAll;
    const int n = Table_1[variant][T1_CODEWORDS], c = Table_1[variant][T1_COLUMNS];
    for (int i = 0; i <= n; ++i)
        codewords[i] = -2;
    for (int r = 0; r < 52; ++r)
        for (int k = 1; k <= c; ++k) {
            const int code = votes.GetCode(r, k);
            const int at = r * c + k - 1;
            if (code >= 0 && at < n) codewords[at] = code;
        }
    int present = 0;
    for (int i = 0; i < n; ++i)
        present += codewords[i] >= 0;
    return n - present;
}

// The missing codewords become erasures at their power positions and 0; their count.
int ViToTarin_Micro(T_RS& rs, int* codewords, const T_ViM& votes, int variant) {
    ViToTari_Micro(codewords, votes, variant);
    rs.ClearErasures();
    if (variant < 0 || variant >= M_Count) return kMissingAll;
    const int n = Table_1[variant][T1_CODEWORDS];
    for (int i = 0; i < n; ++i)
        if (codewords[i] < 0) {
            rs.AddErasure(n - 1 - i);
            codewords[i] = 0;
        }
    return rs.GetErasureCount();
}

} // namespace

void T_L_Decoder::ClearPDFStructure() {
    CompositeState = 1;
    CompositeVotes.Clear();
    CompositeColumns = CompositeRows = CompositeVariant = -1;
    std::fill(VariantVotes, VariantVotes + M_Count, 0);
    DirectionCounter = 0;
    for (TSav& s : MSav)
        s.Clear();
}

int T_L_Decoder::PDF417_CheckMatrixType() {
    int best = -1;
    for (int m = 0; m < M_Count; ++m)
        if (VariantVotes[m] > 0 && (best < 0 || VariantVotes[m] > VariantVotes[best])) best = m;
    if (best < 0) return -1;
    CompositeColumns = Table_1[best][T1_COLUMNS];
    CompositeRows = Table_1[best][T1_ROWS];
    CompositeVariant = best;
    return best;
}

int T_L_Decoder::PDF417_Decode_Matrix() {
    const int v = CompositeVariant;
    if (v < 0 || v >= M_Count) return -1;
    const int n = Table_1[v][T1_CODEWORDS], k = Table_1[v][T1_EC], d = Table_1[v][T1_DATA];
    int* codewords = CompositeConvert.Codewords;
    if (ViToTarin_Micro(CompositeRS, codewords, CompositeVotes, v) >= k) return -1;
    CompositeConvert.SwapPDFWords(n - 1);
    int result = 0;
    CompositeRS.DeCode_Berlecamp_Erasure_PDF(d, k, codewords, result);
    CompositeConvert.SwapPDFWords(n - 1);
    if (result < 0) return -1;
    const int converted = v < M_FirstVariant ? CompositeConvert.ConvertPDFArrayMicro(d)
                                             : CompositeConvert.ConvertPDFArrayMicroVariant(d);
    if (converted != 1) return -1;
    if (TextLen < kTextCapacity - 1) Text[TextLen++] = '|';
    CompositeConvert.Decodation(Text, TextLen, kTextCapacity);
    return 32;
}

int T_L_Decoder::PDF417_GetRC_on_Corners(const AbsPos* p) {
    ReLineCount = 0;
    const int L =
        Trunc(Norma(static_cast<float>(p[0].row - p[1].row), static_cast<float>(p[0].col - p[1].col)));
    if (L < kMinCornerEdge) return 0;
    const int N = std::min(std::max(2 * L, kMinReLines), kMaxReLines);
    for (int i = 0; i < N; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(N);
        const int line[4] = {
            Lin_Round(static_cast<float>(p[0].row) + f * static_cast<float>(p[1].row - p[0].row)),
            Lin_Round(static_cast<float>(p[0].col) + f * static_cast<float>(p[1].col - p[0].col)),
            Lin_Round(static_cast<float>(p[3].row) + f * static_cast<float>(p[2].row - p[3].row)),
            Lin_Round(static_cast<float>(p[3].col) + f * static_cast<float>(p[2].col - p[3].col))};
        if (ReLineCount > 0 && std::equal(line, line + 4, ReLines[ReLineCount - 1])) continue;
        std::copy(line, line + 4, ReLines[ReLineCount++]);
    }
    return 0;
}

int T_L_Decoder::PDF417_Get_LineLimits(int i, int j) {
    if (i < 0 || j < 0 || i >= ReLineCount || j >= ReLineCount) return 0;
    const int r1 = ReLines[i][0], c1 = ReLines[i][1], r2 = ReLines[j][2], c2 = ReLines[j][3];
    const int dr = (r2 - r1) / 10, dc = (c2 - c1) / 10;
    LineBeg = {r1 - dr, c1 - dc};
    LineEnd = {r2 + dr, c2 + dc};
    return 1;
}

void T_L_Decoder::PDF417_ReDecode_QLines() {
    const int noise = StackedCorners.noise[std::min(StackedCorners.crossIndex, kStackedRows - 1)];
    for (int i = 0; i < ReLineCount; ++i) {
        PDF417_Get_LineLimits(i, i);
        const int L = std::max(std::abs(LineEnd.row - LineBeg.row), std::abs(LineEnd.col - LineBeg.col));
        int length = 0;
        ScanLen = getScanLine_oth(LineBeg.col, LineBeg.row, LineEnd.col, LineEnd.row, 0, 0, length);
        if (noise <= 0 || L <= 0) continue;
        if (!searchborders(noise * L * 10, L)) continue;
        StackedMode = 1;
        float decodability = -1;
        bool quietZoneOk = false, checkOk = false;
        int limit = noise * 10 * L;
        makelin(limit, L, decodability, quietZoneOk, checkOk);
        StackedMode = 0;
    }
}
