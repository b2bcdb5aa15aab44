// Stacked symbol records and result: the rows found on the crossing lines become one outline aligned
// with the crossing direction, and the symbol is stored with it.
#include <algorithm>
#include <cmath>

#include "linear/decoder.h"

// Copies the row's keys up to the first one below -1, so -1 entries stay in the pattern and -2
// ends it; the row is filed at rowCount, which only IncIndex advances.
void TStackedCorners::SetPatt(const int* keys, bool, int noiseLevel) {
    int n = 0;
    while (n < kRssKeys && keys[n] >= -1) {
        patterns[rowCount][n] = keys[n];
        ++n;
    }
    patternLength[rowCount] = n;
    SetNoise(noiseLevel);
}

// Widens the line's range by the signed distance of one corner of one row; factor scales it to a
// distance along the unit normal.
void TStackedCorners::CalcRminmax(int row, int corner, T_Line& line) const {
    const AbsPos p = corners[row][corner];
    const float d =
        (line.b * static_cast<float>(p.row) + line.a * static_cast<float>(p.col) + line.c) * line.factor;
    line.min = std::min(line.min, d);
    line.max = std::max(line.max, d);
}

void TStackedCorners::RecalcCorners(int* out) {
    const float r0 = static_cast<float>(cross.Row), c0 = static_cast<float>(cross.Col);
    const float A = static_cast<float>(cross.DirRow), B = static_cast<float>(cross.DirCol);
    const float norm = std::sqrt(A * A + B * B);
    const float factor = norm > 0 ? 1 / norm : 0;
    // Line 0 runs along the crossing line and measures across it; line 1 measures along it.
    lines[0] = {-A, B, -(r0 * B - A * c0), factor, 0, 0};
    lines[1] = {B, A, -(r0 * A + c0 * B), factor, 0, 0};
    s1 = 1;
    s2 = -1;
    // A line whose offset c is negative gets its normal turned round, and the signs s1, s2 used to
    // map distances back into the image flip with it.
    for (T_Line& l : lines) {
        l.min = 1e30f;
        l.max = -1e30f;
        if (l.c < 0) {
            l.factor = -l.factor;
            s1 = -s1;
            s2 = -s2;
        }
    }
    for (int r = 0; r < rowCount; ++r)
        for (int k = 0; k < 4; ++k) {
            CalcRminmax(r, k, lines[0]);
            CalcRminmax(r, k, lines[1]);
        }
    // With no rows both ranges are zero, so all four corners fall on the floored crossing point; a
    // zero direction does the same, since factor is then 0.
    if (rowCount == 0)
        for (T_Line& l : lines)
            l.min = l.max = 0;
    auto corner = [&](float m2, float m1, int* p) {
        const float row = r0 + static_cast<float>(s1) * lines[0].factor * m2 * A +
                          static_cast<float>(s2) * lines[1].factor * m1 * -B;
        const float col = c0 + static_cast<float>(s1) * lines[0].factor * m2 * B +
                          static_cast<float>(s2) * lines[1].factor * m1 * A;
        p[0] = static_cast<int>(std::floor(row));
        p[1] = static_cast<int>(std::floor(col));
    };
    corner(lines[1].min, lines[0].max, out);
    corner(lines[1].min, lines[0].min, out + 2);
    corner(lines[1].max, lines[0].min, out + 4);
    corner(lines[1].max, lines[0].max, out + 6);
    // Clearing drops the rows, so a second call yields only the crossing point.
    Clear();
}

bool T_L_Decoder::ProcessRSS(int type) {
    LINEAR_Q q;
    // Only the first graded line's quality is passed on, and only when one was recorded.
    if (StackedQ.GetQuality(q, 0)) PQ.put_l_quality(q, 0);
    // The result goes into the slot at ResCount, which this method does not advance.
    T_Result& res = Results[ResCount];
    res.RReason = RejReason;
    res.setBtype(type);
    int outline[8];
    StackedCorners.RecalcCorners(outline);
    // MarkRect gets the outline in image rows and columns, before RowColToArea is applied to each
    // corner.
    MarkRect(outline);
    for (int k = 0; k < 4; ++k)
        RowColToArea(outline[2 * k], outline[2 * k + 1]);
    res.setRects(outline);
    res.setPChar(Text, TextLen);
    return true;
}
