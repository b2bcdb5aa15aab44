#pragma once

#include <cmath>

#include "datamatrix/TDMDecoder.h"

// Points a candidate's geometry may hold: finite and within a few image sizes of the working
// image. Anything further comes from a degenerate outline, and converting it to pixel indices
// would overflow.
inline bool WithinReach(const TDMDecoder& d, float row, float col) {
    const float reach = 4.0f * static_cast<float>(d.WorkHeight + d.WorkWidth) + 16.0f;
    return std::isfinite(row) && std::isfinite(col) && std::fabs(row) <= reach && std::fabs(col) <= reach;
}

inline bool OutlineWithinReach(const TDMDecoder& d, const TDMPoint (&corners)[4]) {
    for (const TDMPoint& p : corners)
        if (!WithinReach(d, p.row, p.col)) return false;
    return true;
}

inline bool MapWithinReach(const TDMDecoder& d) {
    for (float h : d.Homography)
        if (!std::isfinite(h) || std::fabs(h) > 1.0e7f) return false;
    return OutlineWithinReach(d, d.Corners);
}
