// Image pre-filter: measures how sharp the image is and sharpens a soft one in place. The result is
// written two rows and two columns behind the point being computed, so no input is read after it was
// overwritten: the filtered image ends up moved two pixels up and two pixels left.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qr/TQRDecoder.h"

namespace {

constexpr int stageFilter = 40;

// The bin, going down from `from`, at which the running count first reaches `count` (exceeds it when
// `strictly`); 0 when it never does.
int binFromTop(const int* histogram, int from, int count, bool strictly) {
    int running = 0;
    for (int bin = from; bin >= 0; --bin) {
        running += histogram[bin];
        if (strictly ? running > count : running >= count) return bin;
    }
    return 0;
}

} // namespace

int TQRDecoder::AutoFilter(unsigned char** rows, int R, int C, int) {
    if (R < 20 || C < 20) return 0;
    int* H1 = filterHist[0]; // gradient magnitudes at local extrema
    int* H2 = filterHist[1]; // every gradient magnitude
    int* H3 = filterHist[2]; // differences across 10 pixels
    std::memset(filterHist, 0, sizeof filterHist);
    auto p = [rows](int r, int c) -> int { return rows[r][c]; };
    for (int r = R / 4; r < 3 * R / 4; r += 2) {
        for (int c = C / 4; c < 3 * C / 4; c += 2) {
            for (int axis = 0; axis < 2; ++axis) {
                const int d1 = axis == 0 ? p(r - 1, c) - p(r, c) : p(r, c - 1) - p(r, c);
                const int d2 = axis == 0 ? p(r, c) - p(r + 1, c) : p(r, c) - p(r, c + 1);
                const int g = std::max(std::abs(d1), std::abs(d2));
                ++H2[g];
                if ((d1 < 0) != (d2 < 0)) ++H1[g];
            }
            ++H3[std::max(std::abs(p(r, c - 5) - p(r, c + 5)), std::abs(p(r - 5, c) - p(r + 5, c)))];
        }
    }
    const int T = binFromTop(H3, 255, 5, false);
    if (T < 12) return 0;
    const int a = binFromTop(H1, T, 9, true);
    const int b = binFromTop(H2, T, 5, false);
    if (a >= T / 3) return 0;
    const bool mild = 1.44 * a <= b && b >= T / 3;

    for (int r = 2; r <= R - 3; ++r) {
        for (int c = 2; c <= C - 3; ++c) {
            int v;
            if (mild) {
                const int ring = p(r - 1, c - 1) + p(r - 1, c) + p(r - 1, c + 1) + p(r, c - 1) + p(r, c + 1) +
                                 p(r + 1, c - 1) + p(r + 1, c) + p(r + 1, c + 1);
                v = (16 * p(r, c) - ring) / 8;
            } else {
                const int diagonal = p(r - 1, c - 1) + p(r - 1, c + 1) + p(r + 1, c - 1) + p(r + 1, c + 1);
                const int outer = p(r, c - 2) + p(r, c + 2) + p(r - 2, c) + p(r + 2, c) + p(r - 2, c - 1) +
                                  p(r - 2, c + 1) + p(r + 2, c - 1) + p(r + 2, c + 1) + p(r - 1, c - 2) +
                                  p(r - 1, c + 2) + p(r + 1, c - 2) + p(r + 1, c + 2);
                v = (36 * p(r, c) - diagonal - 2 * outer) / 8;
            }
            rows[r - 2][c - 2] = static_cast<unsigned char>(std::clamp(v, 0, 249));
        }
        if (checkTimeOutTerminated(stageFilter, C, 4096) != 0) return -1;
    }
    return 0;
}
