// The pre-filters of the working image and the decoder operations that select and run them.

#include "datamatrix/filters.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "datamatrix/TDMDecoder.h"

namespace {

inline unsigned char clampByte(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Weighted 5 x 5 neighbourhood sums around (r, c), read before any write of the same sweep reaches them.
struct Ring5 {
    int corners;  // (+-2, +-2)
    int knights;  // (+-2, +-1) and (+-1, +-2)
    int farAxis;  // (+-2, 0) and (0, +-2)
    int nearAxis; // (+-1, 0) and (0, +-1)
    int diagonal; // (+-1, +-1)
};

// Reads the full 5 x 5 window, so callers keep 2 <= r <= height-3 and 2 <= c <= width-3; the
// diagonal ring (+-1, +-1) is summed separately, so each kernel can weight it on its own.
Ring5 ring5(unsigned char** rows, int r, int c) {
    const unsigned char* m2 = rows[r - 2];
    const unsigned char* m1 = rows[r - 1];
    const unsigned char* z0 = rows[r];
    const unsigned char* p1 = rows[r + 1];
    const unsigned char* p2 = rows[r + 2];
    Ring5 s;
    s.corners = m2[c - 2] + m2[c + 2] + p2[c - 2] + p2[c + 2];
    s.knights = m2[c - 1] + m2[c + 1] + p2[c - 1] + p2[c + 1] + m1[c - 2] + m1[c + 2] + p1[c - 2] + p1[c + 2];
    s.farAxis = m2[c] + p2[c] + z0[c - 2] + z0[c + 2];
    s.nearAxis = m1[c] + p1[c] + z0[c - 1] + z0[c + 1];
    s.diagonal = m1[c - 1] + m1[c + 1] + p1[c - 1] + p1[c + 1];
    return s;
}

void sharpen3x3(unsigned char** rows, int height, int width) {
    for (int r = 1; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c) {
            const unsigned char* up = rows[r - 1];
            const unsigned char* mid = rows[r];
            const unsigned char* down = rows[r + 1];
            int around =
                up[c - 1] + up[c] + up[c + 1] + mid[c - 1] + mid[c + 1] + down[c - 1] + down[c] + down[c + 1];
            // The weights sum to 16 - 8 = 8, so dividing by 8 gives unit gain: a flat 100 stays
            // 100, while a centre of 120 among 100s becomes (1920 - 800) / 8 = 140. The write
            // lands one row up and one column left, on a pixel that no later window of this sweep
            // reads.
            rows[r - 1][c - 1] = clampByte((16 * mid[c] - around) / 8);
        }
}

void sharpenStrong(unsigned char** rows, int height, int width) {
    for (int r = 2; r <= height - 3; ++r)
        for (int c = 2; c <= width - 3; ++c) {
            Ring5 s = ring5(rows, r, c);
            // The weights are 36 - 16 - 8 - 4 = 8, so the division by 8 again leaves flat areas
            // unchanged; the 2-pixel offset of the write keeps it out of every later window.
            int v = 36 * rows[r][c] - 2 * s.knights - 2 * s.farAxis - s.diagonal;
            rows[r - 2][c - 2] = clampByte(v / 8);
        }
}

// One 5 x 5 speck-removal sweep in the direction (dir, dir); results land 2 pixels behind the window.
// The column sums of the window are kept in a ring so that the sliding sum never reads a written pixel.
void removeSpecks(unsigned char** rows, int height, int width, int dir, int bound) {
    // With dir = 1 the sweep starts at the top-left and moves down and right; with dir = -1 it
    // starts at the bottom-right and moves up and left.
    const int firstC = dir > 0 ? 2 : width - 3;
    const int firstR = dir > 0 ? 2 : height - 3;
    for (int c = firstC; c >= 2 && c <= width - 3; c += dir) {
        int rowSums[5];
        int sum = 0;
        for (int k = 0; k < 5; ++k) {
            // Primes the five row sums from firstR - 2*dir to firstR + 2*dir, which are the rows
            // of the first window in sweep order.
            const unsigned char* row = rows[firstR - 2 * dir + k * dir];
            rowSums[k] = row[c - 2] + row[c - 1] + row[c] + row[c + 1] + row[c + 2];
            sum += rowSums[k];
        }
        int oldest = 0;
        for (int r = firstR; r >= 2 && r <= height - 3; r += dir) {
            if (r != firstR) {
                // The row entering the window is still unwritten, because writes only reach 2 rows
                // behind the current one; its sum replaces the oldest row sum in the ring.
                const unsigned char* row = rows[r + 2 * dir];
                int next = row[c - 2] + row[c - 1] + row[c] + row[c + 1] + row[c + 2];
                sum += next - rowSums[oldest];
                rowSums[oldest] = next;
                oldest = (oldest + 1) % 5;
            }
            int p = rows[r][c];
            // sum includes p, so 25p - sum compares p with the window mean. For example, 255 among
            // 24 zeros gives 6120 - 255 = 5865, which is at least 4335, so the pixel becomes 255 /
            // 25 = 10.
            rows[r - 2 * dir][c - 2 * dir] =
                static_cast<unsigned char>(std::abs(25 * p - sum) < bound ? p : sum / 25);
        }
    }
}

// Replaces a pixel that differs from its four neighbours along a line (two each side) by more than 128.
// `at(i)` is pixel i of the line, i < count; the window keeps the input values the sweep still needs.
template <typename At> void smoothLine(At at, int count) {
    // Shorter lines have no pixel with two neighbours on each side and are left unchanged.
    if (count < 5) return;
    int w[5];
    for (int k = 0; k < 5; ++k)
        w[k] = at(k);
    for (int i = 2; i + 2 < count; ++i) {
        // |4p - q| > 512 means p is more than 128 levels from the mean of its four neighbours. A
        // pixel of 255 among zeros becomes 255 / 5 = 51.
        int q = w[0] + w[1] + w[3] + w[4];
        int p = w[2];
        if (std::abs(4 * p - q) > 512) at(i) = static_cast<unsigned char>((p + q) / 5);
        // w[2] was captured before the write at i, so the window keeps input values. at(i + 3) has
        // not been written yet.
        if (i + 3 < count) {
            std::copy(w + 1, w + 5, w);
            w[4] = at(i + 3);
        }
    }
}

} // namespace

void DMFlattenByBlockMeans(unsigned char** rows, int height, int width, unsigned char* blockMeans) {
    const int bh = height / 8;
    const int bw = width / 8;
    auto mean = [&](int i, int j) -> int { return blockMeans[i * bw + j]; };
    for (int i = 1; i < bh - 1; ++i)
        for (int j = 1; j < bw - 1; ++j) {
            int sum = 0;
            // Block mean (i, j) is taken over the 8 x 8 window centred on pixel (8i, 8j), and only
            // interior blocks get one. The second loop reads only interior means: its i + 1 never
            // exceeds bh - 2.
            for (int y = 8 * i - 4; y < 8 * i + 4; ++y)
                for (int x = 8 * j - 4; x < 8 * j + 4; ++x)
                    sum += rows[y][x];
            blockMeans[i * bw + j] = static_cast<unsigned char>(sum / 64);
        }
    for (int i = 1; i < bh - 2; ++i)
        for (int j = 1; j < bw - 2; ++j)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Bilinear interpolation of the four means around the block. At x = y = 0 it
                    // equals mean(i, j); at x = y = 4 it is their plain average.
                    int bg = (x * (y * mean(i + 1, j + 1) + (8 - y) * mean(i, j + 1)) +
                              (8 - x) * ((8 - y) * mean(i, j) + y * mean(i + 1, j))) /
                             64;
                    unsigned char& p = rows[8 * i + y][8 * j + x];
                    // 2p - bg doubles the pixel's distance from the background. With p = 120 and
                    // bg = 100 the result is 140.
                    p = clampByte(2 * p - bg);
                }
}

void DMFlattenByRecursiveMean(unsigned char** rows, int height, int width, unsigned char* background) {
    if (height <= 0 || width <= 0) return;
    auto t = [&](int r, int c) -> unsigned char& { return background[static_cast<long>(r) * width + c]; };
    for (int r = 0; r < height; ++r) {
        const unsigned char* p = rows[r];
        int a = p[0];
        t(r, 0) = static_cast<unsigned char>(a);
        for (int c = 1; c < width; ++c) {
            // Forward recursive mean. For example, a = 100 and p = 200 give (300 + 200) >> 2 =
            // 125.
            a = (3 * a + p[c]) >> 2;
            t(r, c) = static_cast<unsigned char>(a);
        }
        // Row 0 keeps only the forward mean. Every later row blends the average of its forward and
        // backward means with the finished background of the row above, weighted 1 : 3.
        if (r == 0) continue;
        int b = p[width - 1];
        for (int c = width - 2; c >= 0; --c) {
            b = (3 * b + p[c]) >> 2;
            t(r, c) = static_cast<unsigned char>((3 * t(r - 1, c) + ((b + t(r, c)) >> 1)) >> 2);
        }
    }
    // The column pass runs upward and overwrites t(r, c) only after reading it. The recursion
    // therefore takes in background values only, although rows below already hold output. Row
    // height-1 is not written here.
    for (int c = 0; c < width; ++c) {
        int a = t(height - 1, c);
        for (int r = height - 2; r >= 0; --r) {
            a = (3 * a + t(r, c)) >> 2;
            int bg = (a + t(r, c)) >> 1;
            t(r, c) = clampByte(2 * rows[r][c] - bg);
        }
    }
    // The output in background replaces the whole image.
    for (int r = 0; r < height; ++r)
        std::copy(&t(r, 0), &t(r, 0) + width, rows[r]);
}

void DMSharpen5x5(unsigned char** rows, int height, int width, bool dilate) {
    for (int r = 2; r <= height - 3; ++r)
        for (int c = 2; c <= width - 3; ++c) {
            Ring5 s = ring5(rows, r, c);
            // The neighbour weights total -8 - 8 - 8 + 4 = -20. The centre weight of 24 (divided
            // by 4) or 28 (divided by 8) makes either kernel unit-gain.
            int rest = -2 * s.corners - s.knights - 2 * s.farAxis + s.nearAxis;
            int result;
            if (dilate) {
                result = clampByte((24 * rows[r][c] + rest) / 4);
                // These four pixels are still unfiltered, since writes land two rows and two
                // columns behind. The result is never darker than the lightest of them.
                int m = std::max({rows[r - 1][c - 1], rows[r][c - 1], rows[r - 1][c], rows[r][c]});
                result = std::max(result, m);
            } else {
                result = clampByte((28 * rows[r][c] + rest) / 8);
            }
            rows[r - 2][c - 2] = static_cast<unsigned char>(result);
        }
}

int DMAutoFilter(unsigned char** rows, int height, int width, int& choice, int* extrema, int* steps,
                 int* gaps) {
    choice = 0;
    // Below 20 pixels the ±5 reads would leave the image. With height and width at least 20, every
    // sample has at least 5 pixels on each side.
    if (height < 20 || width < 20) return 0;
    std::fill(extrema, extrema + 257, 0);
    std::fill(steps, steps + 257, 0);
    std::fill(gaps, gaps + 257, 0);
    // a is the step into p and b the step out; the larger one indexes the histograms, so the index
    // is at most 255.
    auto countStep = [&](int before, int p, int after) {
        int a = before - p;
        int b = p - after;
        int m = std::max(std::abs(a), std::abs(b));
        ++steps[m];
        // Signs differ when p is a peak or a valley. For example, 100, 150, 100 gives a = -50 and
        // b = 50, which counts as an extremum at 50.
        if ((a < 0) != (b < 0)) ++extrema[m];
    };
    for (int r = height / 4; r < 3 * height / 4; r += 2)
        for (int c = width / 4; c < 3 * width / 4; c += 2) {
            int p = rows[r][c];
            countStep(rows[r - 1][c], p, rows[r + 1][c]);
            countStep(rows[r][c - 1], p, rows[r][c + 1]);
            int g = std::max(std::abs(rows[r][c - 5] - rows[r][c + 5]),
                             std::abs(rows[r - 5][c] - rows[r + 5][c]));
            ++gaps[g];
        }
    int top = 0;
    // top is the highest level that at least 5 sampled 10-pixel gaps reach.
    for (int level = 255, total = 0; level >= 0; --level) {
        total += gaps[level];
        if (total >= 5) {
            top = level;
            break;
        }
    }
    if (top < 12) return -1;
    // Lowest level whose counts above it, up to `top`, stay within `limit`.
    auto lowestQuiet = [&](const int* hist, int limit) {
        int level = top;
        for (int total = 0; level > 0; --level) {
            if (total + hist[level] > limit) break;
            total += hist[level];
        }
        return level;
    };
    int lvlE = lowestQuiet(extrema, 9);
    int lvlA = lowestQuiet(steps, 4);
    // Sharpening is chosen only when extrema become frequent below a third of top. With top = 90
    // and lvlE = 20: lvlA = 40 gives mild (40 >= 28.8 and 40 >= 30), while lvlA = 25 gives strong.
    if (lvlE < top / 3) choice = (lvlE * 1.44 <= lvlA && lvlA >= top / 3) ? 1 : 2;
    if (choice == 1)
        sharpen3x3(rows, height, width);
    else if (choice == 2)
        sharpenStrong(rows, height, width);
    return 0;
}

void DMMax2x2(unsigned char** rows, int height, int width) {
    // Row-major order means the three other pixels of each block are still unwritten. The last row
    // and column keep their values.
    for (int r = 1; r < height; ++r)
        for (int c = 1; c < width; ++c) {
            unsigned char* up = rows[r - 1];
            up[c - 1] = std::max({up[c - 1], up[c], rows[r][c - 1], rows[r][c]});
        }
}

void DMSmoothFax(unsigned char** rows, int height, int width) {
    if (height < 5 || width < 5) return;
    removeSpecks(rows, height, width, 1, 4335);
    removeSpecks(rows, height, width, -1, 4590);
    for (int r = 1; r <= height - 2; ++r)
        smoothLine([&](int i) -> unsigned char& { return rows[r][i]; }, width - 1);
    for (int c = 1; c <= width - 2; ++c)
        smoothLine([&](int i) -> unsigned char& { return rows[i][c]; }, height - 1);
}

int TDMDecoder::FilterImage(uint8_t** rows, int height, int width, int filter) {
    if (height <= 0 || width <= 0) return 0;
    switch (filter) {
    case 1:
    case 2: {
        // Block means for filter 1, the smoothed background for filter 2.
        const size_t size = filter == 1 ? static_cast<size_t>(height / 8) * (width / 8) + 1
                                        : static_cast<size_t>(height) * width;
        uint8_t* scratch = CHECK_ALLOC(new (std::nothrow) uint8_t[size]);
        // Allocation failure is the only -1 result.
        if (scratch == nullptr) return -1;
        if (filter == 1)
            DMFlattenByBlockMeans(rows, height, width, scratch);
        else
            DMFlattenByRecursiveMean(rows, height, width, scratch);
        delete[] scratch;
        break;
    }
    case 3:
    case 6:
        DMSharpen5x5(rows, height, width, filter == 6);
        break;
    // Any other filter number leaves the image unchanged here.
    default:
        break;
    }
    return 0;
}

int TDMDecoder::AutoFilter(int height, int width, int& choice) {
    // Runs on the working rows with the decoder's own histograms.
    return DMAutoFilter(WorkRows, height, width, choice, HistExtrema, HistSteps, HistGaps);
}

int TDMDecoder::Filter_BWR(uint8_t** rows, int height, int width) {
    DMMax2x2(rows, height, width);
    return 0;
}

int TDMDecoder::SmoothFax() {
    // Marking type 2 alone is smoothed. The result is 0 either way.
    if (OptMode.MarkingType == 2) DMSmoothFax(WorkRows, WorkHeight, WorkWidth);
    return 0;
}
