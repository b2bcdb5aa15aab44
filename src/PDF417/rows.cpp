// The white-framed image copy, reading orientations and scan-line sampling.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "PDF417/rows.h"
#include "PDF417/wide.h"

namespace {

int Clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Samples p[0], p[step], ... p[(n - 1) step] in sampling mode 1 (as they are), 2 (smoothed: each with
// its predecessor) or 4 (sharpened: against both neighbours, a missing one taken as the sample itself).
template <typename Step> void SampleRun(const unsigned char* p, Step step, int n, int mode, int* out) {
    if (n <= 0) return;
    if (mode == 1) {
        for (int k = 0; k < n; ++k)
            out[k] = p[k * step];
    } else if (mode == 4) {
        if (n == 1) {
            out[0] = Clamp255((6 * p[0] - p[0] - p[0]) / 4);
            return;
        }
        out[0] = Clamp255((6 * p[0] - p[0] - p[step]) / 4);
        for (int k = 1; k < n - 1; ++k)
            out[k] = Clamp255((6 * p[k * step] - p[(k - 1) * step] - p[(k + 1) * step]) / 4);
        out[n - 1] = Clamp255((6 * p[(n - 1) * step] - p[(n - 2) * step] - p[(n - 1) * step]) / 4);
    } else {
        out[0] = p[0];
        for (int k = 1; k < n; ++k)
            out[k] = (p[(k - 1) * step] + p[k * step]) / 2;
    }
}

// The pixels p[0], p[step], ..., p[(n - 1) step] of a line across rows (|step| a buffer row or more), eight
// at a time, as ints or bytes. Each pixel is read as four bytes, the low one kept: past the frame's last
// column the three extra bytes reach at most into the next buffer row, which always exists because
// images are cut to Size - 1 rows and the last buffer row is never sampled. Offsets k x step stay inside
// the int range: lines hold at most 2 (Size + 5) samples and buffer rows are Size + 100 bytes.
template <typename T> PDF_WIDE void GatherLine(const unsigned char* p, int step, int n, T* out) {
    const __m256i offsets =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step));
    const __m256i byte = _mm256_set1_epi32(0xff);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(p + static_cast<ptrdiff_t>(k) * step),
                                   offsets, 1),
            byte);
        if constexpr (sizeof(T) == sizeof(int)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), v);
        } else {
            // Each 128-bit half packs its four pixels into its first four bytes; the two halves' first
            // four bytes are then joined.
            __m256i w = _mm256_packus_epi32(v, v);
            w = _mm256_packus_epi16(w, w);
            w = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(w));
        }
    }
    for (; k < n; ++k)
        out[k] = p[static_cast<ptrdiff_t>(k) * step];
}

} // namespace

T_Rows::T_Rows(int a, int b) {
    CapRows = a > 0 ? a : DefaultEngineSize;
    CapCols = b > 0 ? b : DefaultEngineSize;
    CapRows = std::min(CapRows, MaxEngineSize);
    CapCols = std::min(CapCols, MaxEngineSize);
    Size = std::max(CapRows, CapCols);
    const size_t side = static_cast<size_t>(Size) + 2 * FrameWidth;
    RowTable.reset(new unsigned char*[side]);
    Square.reset(new unsigned char[side * side]);
    std::memset(Square.get(), 255, side * side);
    for (size_t i = 0; i < side; ++i)
        RowTable[i] = Square.get() + i * side + FrameWidth;
    RowBase = RowTable.get() + FrameWidth;
    LineBuffer.reset(new int[2 * (static_cast<size_t>(Size) + 5)]());
    ColumnRun.reset(new unsigned char[2 * (static_cast<size_t>(Size) + 5)]);
    SetTransp(0);
}

void T_Rows::LoadRows(int rows, int cols) {
    SampleMode = 0;
    if (rows < ImageRows || cols < ImageCols) {
        const size_t side = static_cast<size_t>(Size) + 2 * FrameWidth;
        std::memset(Square.get(), 255, side * side);
    }
    ImageRows = rows;
    ImageCols = cols;
    SetTransp(0);
    Bounds[0] = -FrameWidth;
    Bounds[1] = cols + FrameWidth;
    Bounds[2] = -FrameWidth;
    Bounds[3] = rows + FrameWidth;
}

void T_Rows::InitBits(int rows, int cols, unsigned char** rowPointers) {
    rows = std::min(rows, Size - 1);
    cols = std::min(cols, Size - 1);
    LoadRows(rows, cols);
    for (int r = 0; r < rows; ++r)
        std::memcpy(RowBase[r], rowPointers[r], static_cast<size_t>(cols));
}

void T_Rows::InitBits1(int rows, int cols, const unsigned char* buffer) {
    const size_t stride = static_cast<size_t>(cols);
    rows = std::min(rows, Size - 1);
    cols = std::min(cols, Size - 1);
    LoadRows(rows, cols);
    for (int r = 0; r < rows; ++r)
        std::memcpy(RowBase[r], buffer + r * stride, static_cast<size_t>(cols));
}

void T_Rows::SetTransp(TTransp transp, TMirrors mirror) {
    Transp = transp;
    Mirror = mirror;
    WorkWidth = transp == TR_Rows ? ImageCols : ImageRows;
    WorkHeight = transp == TR_Rows ? ImageRows : ImageCols;
}

void T_Rows::SetTransp(int orientation) {
    SetTransp(orientation >= 2 ? TR_Cols : TR_Rows, (orientation & 1) ? MR_Backward : MR_Forward);
}

int T_Rows::GetLineEnds(int line) {
    // Each line reaches ScanMargin pixels into the white frame at both ends, so that a symbol cropped
    // flush with the image edge still shows the quiet space before its first bar.
    if (Transp == TR_Rows) {
        LineEnds[0] = line, LineEnds[2] = line;
        LineEnds[1] = Mirror ? ImageCols - 1 + ScanMargin : -ScanMargin;
        LineEnds[3] = Mirror ? -ScanMargin : ImageCols - 1 + ScanMargin;
        return ImageCols - 1 + 2 * ScanMargin;
    }
    LineEnds[1] = line, LineEnds[3] = line;
    LineEnds[0] = Mirror ? ImageRows - 1 + ScanMargin : -ScanMargin;
    LineEnds[2] = Mirror ? -ScanMargin : ImageRows - 1 + ScanMargin;
    return ImageRows - 1 + 2 * ScanMargin;
}

bool T_Rows::ConvertRowCol(TTransp transp, TMirrors mirror, float r, float c, float& R, float& C) const {
    if (transp == TR_Cols) {
        R = mirror ? ImageRows - 1 - c : c;
        C = r;
    } else {
        R = r;
        C = mirror ? ImageCols - 1 - c : c;
    }
    return R >= 0 && R <= ImageRows - 1 && C >= 0 && C <= ImageCols - 1;
}

void T_Rows::ConvertTPoint(TTransp transp, TMirrors mirror, TCPOINT& p) const {
    float R, C;
    ConvertRowCol(transp, mirror, p.row, p.col, R, C);
    p = {R, C};
}

void T_Rows::ConvertTPoint(TTransp transp, TMirrors mirror, TPOINT& p) const {
    float R, C;
    ConvertRowCol(transp, mirror, p.x, p.y, R, C);
    p.x = R;
    p.y = C;
}

TVECTOR T_Rows::ConvertTRect(TTransp transp, TMirrors mirror, const TVECTOR& v) const {
    float r1, c1, r2, c2;
    ConvertRowCol(transp, mirror, v.Row, v.Col, r1, c1);
    ConvertRowCol(transp, mirror, v.Row2, v.Col2, r2, c2);
    // With exactly one of the two flags the mapping reverses handedness: swap the ends to keep it.
    if ((transp == TR_Cols) != (mirror == MR_Backward)) {
        std::swap(r1, r2);
        std::swap(c1, c2);
    }
    TVECTOR out;
    out.setRow(r1), out.setCol(c1), out.setRow2(r2), out.setCol2(c2);
    return out;
}

// Row form (alongRow) or column form: `fixed` is the row (column), from..to the span along the line.
int T_Rows::ScanRowLike(bool alongRow, int fixed, int from, int to, int n, int* out) {
    const int limit = alongRow ? ImageRows : ImageCols;
    const int lineLimit = alongRow ? ImageCols : ImageRows;
    auto px = [&](int along) {
        if (along < -FrameWidth || along >= lineLimit + FrameWidth) return 255;
        return alongRow ? Pixel(fixed, along) : Pixel(along, fixed);
    };
    const bool forward = n == to - from;
    const bool backward = n == from - to;
    int mode = SampleMode == 2 || SampleMode == 4 ? SampleMode : 1;
    if (!forward && !backward) mode = 1;
    if (mode == 1 && !alongRow && (from < -FrameWidth || to < -FrameWidth)) return 0;
    if (mode != 1) {
        // Smoothing and sharpening read the neighbouring line, so the first (last) line borrows its
        // neighbour's.
        if (fixed <= 0) fixed = 1;
        if (mode == 4 && fixed >= limit - 1) fixed = limit - 2;
        if (fixed < 0) fixed = 0;
    }
    if (fixed < -FrameWidth || fixed >= limit + FrameWidth) return 0;
    // Fast path: one sample per pixel with the whole span inside the frame, read through a pointer.
    if (forward || backward) {
        const int first = forward ? from : from - 1;
        const int last = forward ? from + n - 1 : from - n;
        if (std::min(first, last) >= -FrameWidth && std::max(first, last) < lineLimit + FrameWidth) {
            const ptrdiff_t rowStride = RowTable[1] - RowTable[0];
            const ptrdiff_t step = (alongRow ? 1 : rowStride) * (forward ? 1 : -1);
            const unsigned char* p = alongRow ? &RowBase[fixed][first] : &RowBase[first][fixed];
            // Forward along a row the step is a constant one, so the compiler can vectorise the loops.
            // Backward along a row it is a constant too. Along a column, smoothing and sharpening read
            // each pixel two or three times: the column is first copied into a run of its own.
            if (step == 1) {
                SampleRun(p, std::integral_constant<ptrdiff_t, 1>(), n, mode, out);
            } else if (step == -1) {
                SampleRun(p, std::integral_constant<ptrdiff_t, -1>(), n, mode, out);
            } else if (HasWideVectors()) {
                if (mode == 1) {
                    GatherLine(p, static_cast<int>(step), n, out);
                } else {
                    GatherLine(p, static_cast<int>(step), n, ColumnRun.get());
                    SampleRun(ColumnRun.get(), std::integral_constant<ptrdiff_t, 1>(), n, mode, out);
                }
            } else if (mode != 1) {
                unsigned char* run = ColumnRun.get();
                for (int k = 0; k < n; ++k)
                    run[k] = p[k * step];
                SampleRun(run, std::integral_constant<ptrdiff_t, 1>(), n, mode, out);
            } else {
                SampleRun(p, step, n, mode, out);
            }
            return n;
        }
    }
    auto pixelAt = [&](int k) {
        if (forward) return px(from + k);
        if (backward) return px(from - 1 - k);
        return px(static_cast<int>(
            (static_cast<long long>(from) * n + static_cast<long long>(k) * (to - from)) / n));
    };
    if (mode == 1) {
        for (int k = 0; k < n; ++k)
            out[k] = pixelAt(k);
    } else if (mode == 2) {
        int previous = pixelAt(0);
        for (int k = 0; k < n; ++k) {
            int p = pixelAt(k);
            out[k] = (previous + p) / 2;
            previous = p;
        }
    } else {
        // The last slot is written too (its missing neighbour taken as itself), so no sample of an
        // earlier line is ever read as this line's end.
        for (int k = 0; k < n; ++k) {
            int p = pixelAt(k);
            int before = k == 0 ? p : pixelAt(k - 1);
            int after = k + 1 < n ? pixelAt(k + 1) : p;
            out[k] = Clamp255((6 * p - before - after) / 4);
        }
    }
    return n;
}

int T_Rows::ScanOneRow(int r1, int c1, int r2, int c2, int n, int* out) {
    if (n < MinScanSamples) return 0;
    n = std::min(n, 2 * (Size + 5)); // the line buffer's capacity
    if (r1 == r2) return ScanRowLike(true, r1, c1, c2, n, out);
    if (c1 == c2) return ScanRowLike(false, c1, r1, r2, n, out);
    if (r1 < 0 || c1 < 0 || r2 < 0 || c2 < 0) return 0;
    const long long d = 64LL * n;
    for (int k = 0; k < n; ++k) {
        int r = static_cast<int>((r1 * d + k * 64LL * (r2 - r1)) / d);
        int c = static_cast<int>((c1 * d + k * 64LL * (c2 - c1)) / d);
        bool inside =
            r >= -FrameWidth && r < ImageRows + FrameWidth && c >= -FrameWidth && c < ImageCols + FrameWidth;
        out[k] = inside ? Pixel(r, c) : 255;
    }
    return n;
}
