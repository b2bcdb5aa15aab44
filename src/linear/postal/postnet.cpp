// PostNet: bars of one width and pitch, tall or short. Each bar's height is measured by walking along it
// from its edge on the scan line; five bars make a digit, two of them tall.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// Digits 0..9 as five bars, first bar the high bit, tall = 1: weights 7, 4, 2, 1, 0, and 7 + 4 means 0.
constexpr int kDigitPattern[10] = {0b11000, 0b00011, 0b00101, 0b00110, 0b01001,
                                   0b01010, 0b01100, 0b10001, 0b10010, 0b10100};

struct PostNetSize {
    int elements;
    int tallBars;
    int digits;
};
constexpr PostNetSize kSizes[3] = {{63, 14, 6}, {103, 22, 10}, {123, 26, 12}};

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

void T_L_Decoder::searchborder_PN(int x, int y, int yRef, int xRef, bool up, int& outRow, int& outCol) const {
    const int dx = xRef - x, dy = yRef - y;
    const int wc = up ? dy : -dy, wr = up ? -dx : dx;
    if (wc == 0 && wr == 0) return;
    const int uc = 100 * wc, ur = 100 * wr;
    const int M = std::max(std::abs(uc), std::abs(ur));
    const int o2c = 2 * uc / M, o2r = 2 * ur / M, o1c = 3 * uc / (2 * M), o1r = 3 * ur / (2 * M);
    // Neighbours across the bar, one pixel along the scan line's longer axis (both axes on a tie).
    const int nc = std::abs(dx) >= std::abs(dy) ? sign(dx) : 0,
              nr = std::abs(dy) >= std::abs(dx) ? sign(dy) : 0;
    auto sample = [this, o2c, o2r, o1c, o1r](int r, int c) {
        return (pixel(r, c) + pixel(r + o2r, c + o2c) + pixel(r - o2r, c - o2c) + pixel(r + o1r, c + o1c) +
                pixel(r - o1r, c - o1c)) /
               5;
    };
    int qr = y, qc = x, lastR = y, lastC = x;
    int accC = 0, accR = 0, runMax = 0, runRange = 0;
    for (;;) {
        accC += std::abs(uc);
        if (accC > M) {
            accC -= M;
            qc += sign(uc);
        }
        accR += std::abs(ur);
        if (accR > M) {
            accR -= M;
            qr += sign(ur);
        }
        if (qc < 3 || qc >= cols - 3 || qr < 3 || qr >= rows - 3) break;
        const int c = sample(qr, qc), a = sample(qr + nr, qc + nc), b = sample(qr - nr, qc - nc);
        const int lo = std::min(std::min(a, b), c), hi = std::max(std::max(a, b), c);
        lastR = qr;
        lastC = qc;
        runMax = std::max(runMax, hi);
        runRange = std::max(runRange, hi - lo);
        if (lo >= runMax - runRange / 3) break;
        const int r0 = qr, c0 = qc;
        if (c > (5 * hi + 3 * lo) / 8) {
            if (a == lo) {
                qr = r0 + nr;
                qc = c0 + nc;
            } else if (b == lo) {
                qr = r0 - nr;
                qc = c0 - nc;
            }
        }
        // A neighbour as light as the end of a bar is paper: stepping there would end the walk at the
        // bar's side, half way along a bar that a line a degree or two off its perpendicular crosses.
        if (b < runRange / 4 && hi < runMax - runRange / 3) {
            if (b == hi) {
                qr = r0 - nr;
                qc = c0 - nc;
            } else if (a == hi) {
                qr = r0 + nr;
                qc = c0 + nc;
            }
        }
    }
    outRow = lastR;
    outCol = lastC;
}

bool T_L_Decoder::evenPitch() const {
    float smax = 0;
    for (int k = 0; k + 1 < ElemCount; ++k)
        smax = std::max(smax, Widths[k] + Widths[k + 1]);
    if (smax <= 0) return false;
    for (int k = 0; k + 1 < ElemCount; ++k)
        if (static_cast<int>((Widths[k] + Widths[k + 1]) / smax + 0.5f) != 1) return false;
    return true;
}

int T_L_Decoder::decodePostNet(float& decodability, bool& checkOk) {
    const PostNetSize* size = nullptr;
    for (const PostNetSize& s : kSizes)
        if (ElemCount == s.elements) size = &s;
    if (!size || EdgePosCount != ElemCount + 1) return -1;
    SpanFirst = 0;
    SpanLast = ElemCount;
    decodability = -1;
    checkOk = true;
    float P = 0;
    for (int i = 0; i + 1 < ElemCount; ++i)
        P = std::max(P, Widths[i] + Widths[i + 1]);
    if (P <= 0) return -1;
    for (int i = 0; i + 1 < ElemCount; ++i)
        if (Trunc((Widths[i] + Widths[i + 1]) / P + 0.4f) != 1) return -1;

    auto sampleAt = [this](float e) { return std::min(std::max(Trunc(e + 0.5f), 0), ScanLen - 1); };
    const int s0 = sampleAt(EdgePos[0]), sN = sampleAt(EdgePos[EdgePosCount - 1]);
    const int firstCol = ScanCol[s0], firstRow = ScanRow[s0], lastCol = ScanCol[sN], lastRow = ScanRow[sN];
    const int edges = EdgePosCount, h = edges / 2, bars = (ElemCount + 1) / 2;
    int Lmax = 0;
    for (int j = 0; j < bars; ++j) {
        const int k = 2 * j;
        const bool firstHalf = k < h;
        // The walk starts on the bar's own pixel at its edge: the sample nearest the edge lies in the
        // space half the time, and with bars two pixels apart the darker of its neighbours can be the
        // next bar's.
        const int s = sampleAt(firstHalf ? std::ceil(EdgePos[k]) : std::floor(EdgePos[k + 1]));
        const int x = ScanCol[s], y = ScanRow[s];
        const int xRef = firstHalf ? lastCol : firstCol, yRef = firstHalf ? lastRow : firstRow;
        int* a = barEnds[2 * j];
        int* b = barEnds[2 * j + 1];
        a[0] = b[0] = x;
        a[1] = b[1] = y;
        searchborder_PN(x, y, yRef, xRef, firstHalf, a[1], a[0]);
        searchborder_PN(x, y, yRef, xRef, !firstHalf, b[1], b[0]);
        barLength2[j] = getDistance2(a[0], a[1], b[0], b[1]);
        Lmax = std::max(Lmax, barLength2[j]);
    }
    if (Lmax == 0) return -1;
    bool tall[kMaxEdges / 2 + 1];
    int tallCount = 0;
    for (int j = 0; j < bars; ++j) {
        tall[j] = Trunc(static_cast<float>(barLength2[j]) / static_cast<float>(Lmax) + 0.4f) == 1;
        tallCount += tall[j];
    }
    if (tallCount != size->tallBars || !tall[0] || !tall[bars - 1]) return -1;

    int j = 0;
    while (j < bars - 1 && !(tall[j] && !tall[j + 1]))
        ++j;
    if (j >= bars - 1) return -1;
    const int* e0 = barEnds[2 * j];
    const int* e1 = barEnds[2 * j + 1];
    const int* n0 = barEnds[2 * j + 2];
    const int* n1 = barEnds[2 * j + 3];
    // The ends that the tall and the short bar share lie on the baseline.
    const bool oddBase = getDistance2(e1[0], e1[1], n1[0], n1[1]) <= getDistance2(e0[0], e0[1], n0[0], n0[1]);
    const int base = oddBase ? 1 : 0;
    const int* baseP = barEnds[2 * j + base];
    const int* topP = barEnds[2 * j + 1 - base];
    const int vCol = topP[0] - baseP[0], vRow = topP[1] - baseP[1];
    const int dCol = lastCol - firstCol, dRow = lastRow - firstRow;
    Reversed = dCol * vRow - dRow * vCol >= 1;

    int corners[8];
    const int* pts[4] = {barEnds[1 - base], barEnds[base], barEnds[2 * (bars - 1) + base],
                         barEnds[2 * (bars - 1) + 1 - base]};
    if (Reversed) {
        std::swap(pts[0], pts[3]);
        std::swap(pts[1], pts[2]);
    }
    for (int c = 0; c < 4; ++c) {
        corners[2 * c] = pts[c][1];
        corners[2 * c + 1] = pts[c][0];
    }
    if (Reversed) std::reverse(tall, tall + bars);

    char digits[12];
    int sum = 0;
    for (int d = 0; d < size->digits; ++d) {
        int pattern = 0;
        for (int b = 1 + 5 * d; b <= 5 + 5 * d; ++b)
            pattern = pattern * 2 + tall[b];
        const int* hit = std::find(kDigitPattern, kDigitPattern + 10, pattern);
        if (hit == kDigitPattern + 10) return -1;
        const int digit = static_cast<int>(hit - kDigitPattern);
        digits[d] = static_cast<char>('0' + digit);
        sum += digit;
    }
    checkOk = sum % 10 == 0;
    TextLen = size->digits;
    std::copy(digits, digits + TextLen, Text);
    Text[TextLen] = 0;
    Results[ResCount].setRects(corners);
    return LT_POSTNET;
}
