// Read access to the tables the last decode left behind, one int per property.

#include "aztec/T_AZ_Options.h"

namespace az {

namespace {

constexpr int propertyLimit = 64;
constexpr int raysPerRing = RayCount;
constexpr int cornerCountShown = 4;

bool InRange(int v, int lo, int hiExclusive) {
    return v >= lo && v < hiExclusive;
}

} // namespace

int T_AZ_Options::GetDebugProp(int property, int a, int b) const {
    if (static_cast<unsigned>(property) >= static_cast<unsigned>(propertyLimit)) return 0;
    const bool moduleIndex = InRange(a, -MKHalf, MKHalf + 1) && InRange(b, -MKHalf, MKHalf + 1);
    // Ring corners and ray edges exist only when the last decode measured a candidate's rings: a decode
    // that found no centre, or passed over every one, leaves nothing of an earlier image to show.
    const bool ringTable = (property >= 20 && property <= 28) || property == 31 || property == 32;
    if (ringTable && !RingsMeasured) return 0;
    switch (property) {
    case 0: {
        // Bounded by the image storage as well as by the last decode's size.
        if (!InRange(a, 0, ImageRows) || !InRange(b, 0, ImageCols)) return 0;
        if (!InRange(a, 0, Depth.MaxRow()) || !InRange(b, 0, Depth.MaxCol())) return 0;
        return Depth[a][b];
    }
    case 1:
        return FMaxx;
    case 2:
        return CenterCount;
    case 3:
    case 4:
        if (!InRange(a, 0, CenterSize)) return 0;
        return property == 3 ? Center[a].x : Center[a].y;
    case 7:
        return GLineCount;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: {
        if (!InRange(a, 0, GLineSize)) return 0;
        const T_G_Line& g = GLine[a];
        switch (property) {
        case 8:
            return g.Extra[2];
        case 9:
            return g.From.x;
        case 10:
            return g.From.y;
        case 11:
            return g.To.x;
        case 12:
            return g.To.y;
        case 13:
            return g.Extra[1];
        case 14:
            return g.Extra[0];
        default:
            return g.Extra[3];
        }
    }
    case 20:
        if (!InRange(a, 0, G_Length)) return 0;
        return CornerCountL[a] < cornerCountShown ? CornerCountL[a] : cornerCountShown;
    case 25:
        if (!InRange(a, 0, G_Length)) return 0;
        return CornerCountR[a] < cornerCountShown ? CornerCountR[a] : cornerCountShown;
    case 21:
    case 22:
    case 23:
    case 26:
    case 27:
    case 28: {
        const int j = property >= 26 ? 3 - b : b;
        if (!InRange(a, 0, G_Length) || !InRange(j, 0, CornerSlots)) return 0;
        const TAztecOnly& c = Corner[a][j];
        const int field = property >= 26 ? property - 26 : property - 21;
        return field == 0 ? c.Point.x : (field == 1 ? c.Point.y : c.RayIndex);
    }
    case 31:
    case 32:
        if (!InRange(a, 0, G_Length) || !InRange(b, 0, raysPerRing)) return 0;
        return property == 31 ? RayPoint[a][b].x : RayPoint[a][b].y;
    case 41:
    case 42: {
        if (!moduleIndex) return 0;
        const T_int_Point p = CalcInt(b, a);
        return property == 41 ? p.x : p.y;
    }
    case 43:
    case 44: {
        if (!moduleIndex) return 0;
        // An unset position (-1000, -1000) shows as -999 by the rounding rule.
        const T_xFloat_Point& p = MKAt(b, a);
        return property == 43 ? static_cast<int>(p.x) : static_cast<int>(p.y);
    }
    case 50: {
        if (!moduleIndex) return 0;
        const T_xFloat_Point& p = MKAt(b, a);
        T_int_Point pixel;
        if (InRowCol(p))
            pixel = p;
        else
            pixel = CalcInt(b, a);
        if (!InRowCol(pixel)) return 0;
        const bool light = BWAt(pixel) > 128;
        return light == (CenterDark != 0) ? 0 : 255;
    }
    case 60:
        return AZ_Info.Layers;
    case 61:
        return CodewordCount;
    case 62:
        return CodewordBits;
    case 63:
        return AZ_Info.DataCodewords;
    default:
        return 0;
    }
}

} // namespace az
