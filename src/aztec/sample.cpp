// Module positions and readings: the active bullseye map, the walk along the reference grid of large
// full-range symbols, and the layer reader that turns modules into codeword bits.

#include <algorithm>
#include <cmath>

#include "aztec/T_AZ_Options.h"
#include "aztec/symbol_tables.h"

namespace az {

namespace {

constexpr int unset = -1000;
// Reference grid lines of a full-range symbol lie every 16 modules from the centre.
constexpr int gridSpacing = 16;
// Mode-message ring and bullseye of a full-range symbol: taken from the bullseye map as it is.
constexpr int fullCore = 7;
// Central lines are walked outward from here (just outside the mode-message ring).
constexpr int walkStart = 8;
// A found module position is pulled only 1/1.5 of the way to the edge-centred estimate: one noisy
// edge cannot drag the grid a whole module.
constexpr float stepFactor = 1.5f;
// Samples per pixel of one module step in the edge search along each direction.
constexpr float edgeSamples = 20;
// Most samples one edge search takes: a module step beyond 100 pixels is not a module step.
constexpr int maxEdgeSamples = 2000;

bool IsUnset(const T_xFloat_Point& p) {
    return p.x == unset && p.y == unset;
}

bool Skip(bool compact, int v) {
    return !compact && v % gridSpacing == 0;
}

} // namespace

T_xFloat_Point T_AZ_Options::CalcFloat(int x, int y) const {
    if (FullFound) return FullMap.CalcFloat(x, y);
    if (CompactFound) return CompactMap.CalcFloat(x, y);
    return T_xFloat_Point();
}

T_int_Point T_AZ_Options::CalcInt(int x, int y) const {
    if (FullFound) return FullMap.CalcInt(x, y);
    if (CompactFound) return CompactMap.CalcInt(x, y);
    return T_int_Point();
}

bool T_AZ_Options::GetRealPixel(int x, int y) const {
    bool bit = false;
    if (x >= -MKHalf && x <= MKHalf && y >= -MKHalf && y <= MKHalf) {
        const T_xFloat_Point& p = MKAt(x, y);
        T_int_Point pixel;
        if (InRowCol(p))
            pixel = p;
        else
            pixel = CalcInt(x, y);
        if (InRowCol(pixel))
            bit = FineSampling ? GrayDark(InRowCol(p) ? p : CalcFloat(x, y)) : BWAt(pixel) < 128;
    }
    if (CenterDark != 1) bit = !bit;
    return bit;
}

// The gray level at p, between the four pixels around it, against the threshold of p's block. The
// binarised image loses a lone dark module of two pixels turned on the grid: its pixels are only partly
// covered, fall in the grey band and come out light, or are cleaned away as specks.
bool T_AZ_Options::GrayDark(const T_xFloat_Point& p) const {
    const float fx = p.x.value;
    const float fy = p.y.value;
    const int x0 = std::max(0, std::min(ImageCols - 2, static_cast<int>(std::floor(fx))));
    const int y0 = std::max(0, std::min(ImageRows - 2, static_cast<int>(std::floor(fy))));
    const float ax = std::min(1.0f, std::max(0.0f, fx - static_cast<float>(x0)));
    const float ay = std::min(1.0f, std::max(0.0f, fy - static_cast<float>(y0)));
    const unsigned char* above = SourceLines[y0];
    const unsigned char* below = SourceLines[y0 + 1];
    const float top = (1 - ax) * above[x0] + ax * above[x0 + 1];
    const float bottom = (1 - ax) * below[x0] + ax * below[x0 + 1];
    T_int_Point pixel;
    pixel = p;
    return (1 - ay) * top + ay * bottom < static_cast<float>(BlockThreshold[pixel.y / 32][pixel.x / 32]);
}

void T_AZ_Options::ClearModuleTable() {
    for (int y = -MKReach; y <= MKReach; ++y)
        for (int x = -MKReach; x <= MKReach; ++x)
            MKAt(x, y) = T_xFloat_Point(unset, unset);
    MKReach = -1;
}

void T_AZ_Options::RecalcCoordinates() {
    // The table is already clear unless an earlier candidate of this decode placed modules in it.
    ClearModuleTable();
    const int q0 = AZ_Info.Type == 1 ? NB_LayerCompactQ[AZ_Info.Layers - 1] : fullCore;
    const bool walked = FullFound && AZ_Info.Type != 1;
    const int q = walked ? NB_LayerQ[AZ_Info.Layers - 1] : q0;
    // Every position placed below lies within q0 (q when the layers are walked) of the centre.
    MKReach = std::min(MKHalf, std::max(q0, q));
    for (int y = -q0; y <= q0; ++y)
        for (int x = -q0; x <= q0; ++x)
            MKAt(x, y) = CalcFloat(x, y);
    if (!walked) return;
    for (int t = walkStart; t <= q; ++t) {
        RecalcCoordinate(t, 0, DirDown, false);
        RecalcCoordinate(-t, 0, DirUp, false);
        RecalcCoordinate(0, t, DirRight, false);
        RecalcCoordinate(0, -t, DirLeft, false);
    }
    for (int s = gridSpacing; s < q; s += gridSpacing) {
        RecalcSquare(0, 0, s, s);
        RecalcSquare(0, 0, -s, s);
        RecalcSquare(0, 0, s, -s);
        RecalcSquare(0, 0, -s, -s);
        // A corner the walks did not place (its module never showed the reference line's colour) is
        // unset, or half of an unset point, far outside the image: anchored on it, the map would send
        // the modules off the image, whose light reading makes all-zero codewords that pass the
        // correction. Such a square leaves the map as it stands.
        if (InRowCol(MKAt(-s, -s)) && InRowCol(MKAt(s, -s)) && InRowCol(MKAt(-s, s)) &&
            InRowCol(MKAt(s, s))) {
            FullMap.SetFPoint(MKAt(-s, -s), MKAt(s, -s), MKAt(-s, s), MKAt(s, s));
            FullMap.SetPoint(-s, -s, s, s);
            FullMap.ReCalc();
        }
        for (int y = -s; y <= s; ++y)
            for (int x = -s; x <= s; ++x)
                MKAt(x, y) = CalcFloat(x, y);
    }
    for (int y = -q; y <= q; ++y)
        for (int x = -q; x <= q; ++x)
            MKAt(x, y) = CalcFloat(x, y);
}

void T_AZ_Options::RecalcSquare(int y0, int x0, int y1, int x1) {
    const int stepX = x1 >= x0 ? 1 : -1;
    for (int x = x0;; x += stepX) {
        RecalcCoordinate(y1, x, stepX > 0 ? DirRight : DirLeft, x == x0);
        if (x == x1) break;
    }
    const T_xFloat_Point a = MKAt(x1, y1);
    const int stepY = y1 >= y0 ? 1 : -1;
    for (int y = y0;; y += stepY) {
        RecalcCoordinate(y, x1, stepY > 0 ? DirDown : DirUp, y == y0);
        if (y == y1) break;
    }
    const T_xFloat_Point b = MKAt(x1, y1);
    MKAt(x1, y1) = Middle(b, a);
}

void T_AZ_Options::RecalcCoordinate(int y, int x, RecalcDirect dir, bool first) {
    if (x < -MKHalf + 1 || x > MKHalf - 1 || y < -MKHalf + 1 || y > MKHalf - 1) return;
    T_xFloat_Point est = CalcFloat(x, y);
    if (!InRowCol(est) || !InRowCol(MKAt(0, 0))) return;
    T_int_Point centre;
    centre = MKAt(0, 0);
    // The closer look takes the colours from the gray image, as it reads the modules (see GrayDark).
    auto colourAt = [&](const T_xFloat_Point& p, const T_int_Point& pi) -> unsigned char {
        return FineSampling ? (GrayDark(p) ? 0 : 255) : BWAt(pi);
    };
    const unsigned char cC = colourAt(MKAt(0, 0), centre);
    const T_xFloat_Delta_Point dR = CalcFloat(x + 1, y) - est;
    const T_xFloat_Delta_Point dL = CalcFloat(x - 1, y) - est;
    const T_xFloat_Delta_Point dU = CalcFloat(x, y - 1) - est;
    const T_xFloat_Delta_Point dD = CalcFloat(x, y + 1) - est;
    T_xFloat_Point q;
    if (first) {
        q = MKAt(x, y);
        est = q;
    } else {
        switch (dir) {
        case DirRight:
            q = MKAt(x - 1, y) + dR;
            break;
        case DirUp:
            q = MKAt(x, y + 1) + dU;
            break;
        case DirDown:
            q = MKAt(x, y - 1) + dD;
            break;
        default:
            q = MKAt(x + 1, y) + dL;
            break;
        }
    }
    T_xFloat_Point& entry = MKAt(x, y);
    if (!InRowCol(q)) {
        entry = est;
        return;
    }
    T_int_Point qi;
    qi = q;
    const unsigned char cS = colourAt(q, qi);
    const bool even = ((x + y) & 1) == 0;
    if ((even && cS != cC) || (!even && cS == cC)) return;

    // Edge of the module's colour along one direction, or false.
    auto edge = [&](const T_xFloat_Delta_Point& d, T_xFloat_Point& found) {
        int n = xFloat::ToInt(std::fabs(Norma(d).value) * edgeSamples);
        if (n > maxEdgeSamples) n = maxEdgeSamples;
        if (n < 1) return false;
        const T_xFloat_Delta_Point step = d / n;
        for (int t = 0; t < n; ++t) {
            const T_xFloat_Point p(q.x + step.dx * t, q.y + step.dy * t);
            T_int_Point pi;
            pi = p;
            if (InRowCol(pi) && colourAt(p, pi) != cS) {
                found = p - step / 2;
                return true;
            }
        }
        return false;
    };
    T_xFloat_Point eU, eD, eL, eR;
    const bool hasU = edge(dU, eU);
    const bool hasD = edge(dD, eD);
    const bool hasL = edge(dL, eL);
    const bool hasR = edge(dR, eR);
    auto pull = [](T_xFloat_Point& h, const T_xFloat_Point& target) {
        h = h + (target - h) / xFloat(stepFactor);
    };
    T_xFloat_Point h = q;
    if (hasL && hasR)
        pull(h, Middle(eR, eL));
    else if (hasL)
        pull(h, eL - dL / 2);
    else if (hasR)
        pull(h, eR - dR / 2);
    T_xFloat_Point v = h;
    if (hasU && hasD)
        pull(v, Middle(eU, eD));
    else if (hasU)
        pull(v, eU - dU / 2);
    else if (hasD)
        pull(v, eD - dD / 2);
    entry = IsUnset(entry) ? v : Middle(entry, v);
}

void T_AZ_Options::ScanLayers() {
    BitStream.fill = true;
    BitStream.useH = false;
    BitStream.stuffing = false;
    BitStream.Init(Polinom_Aztec.word, CodewordBits);
    BitStream.Clear();
    for (int i = 0; i < AZ_Info.Layers; ++i)
        ScanLayer(i);
}

void T_AZ_Options::ScanLayer(int i) {
    const bool compact = AZ_Info.Type == 1;
    const int q = compact ? NB_LayerCompactQ[i] : NB_LayerQ[i];
    auto stepUp = [&](int v) { return Skip(compact, v + 1) ? v + 2 : v + 1; };
    auto stepDown = [&](int v) { return Skip(compact, v - 1) ? v - 2 : v - 1; };
    auto pair = [&](int innerX, int innerY, int outerX, int outerY) {
        BitStream.AppendBit(GetRealPixel(innerX, innerY));
        BitStream.AppendBit(GetRealPixel(outerX, outerY));
    };
    const int nearLow = Skip(compact, -q + 1) ? -q + 2 : -q + 1;
    const int nearHigh = Skip(compact, q - 1) ? q - 2 : q - 1;
    for (int x = stepUp(nearLow); x <= q; x = stepUp(x))
        pair(x, nearLow, x, -q);
    for (int y = stepUp(nearLow); y <= q; y = stepUp(y))
        pair(nearHigh, y, q, y);
    for (int x = stepDown(nearHigh); x >= -q; x = stepDown(x))
        pair(x, nearHigh, x, q);
    for (int y = stepDown(nearHigh); y >= -q; y = stepDown(y))
        pair(nearLow, y, -q, y);
}

} // namespace az
