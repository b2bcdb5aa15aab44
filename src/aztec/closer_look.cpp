// A second, finer look at a bullseye candidate the first look read nothing from. Small modules turned on
// the pixel grid defeat the first look in four ways, each mended here:
//   - the ring edges are whole pixels of the binarised image, so a ring of a few pixels has corners half
//     a pixel off, and the maps carry that error out to the symbol's edge several times over: here each
//     edge lies where the gray level crosses the block's threshold between the two pixels of the edge;
//   - the distance maxima that give a ring's corners drown in pixel steps and in breaks of a ring one
//     module wide: here the corner directions come from all rings at once (the four-fold wave of their
//     distances round the centre), and each ring's sides are fitted between them, points off the side
//     left out, until the corners stop moving;
//   - a centre module of two pixels may vanish in the binarisation (its pixels are only partly covered),
//     which shifts every ring by one and swaps the centre's colour: the ring spacing shows it, and a
//     look that still reads nothing walks the rays once more on the gray image;
//   - a lone dark module comes out light in the binarised image for the same reason: modules, and the
//     reference lines walked on large full-range symbols, are read from the gray image.
// Each map is read on its own, and a read must leave check codewords unspent (ChecksLeft). A look that
// reads nothing leaves the first look's outcome and tables (KeepFirstLook).

#include <algorithm>
#include <cmath>

#include "aztec/T_AZ_Options.h"
#include "aztec/rays.h"

namespace az {

namespace {

// Rings 2 and 3 make the compact map, 4 and 5 the full-range map; ring 1 joins the corner directions.
constexpr int firstFineRing = 1;
constexpr int lastFineRing = 5;
constexpr int compactMapRing = 2;
constexpr int fullMapRing = 4;
// Most edges a bullseye can lose before its ring spacing is no guide: the centre module alone, or the
// centre module and the light ring around it.
constexpr int maxLostEdges = 2;
// A ring's distance over its mean counts only up to these bounds in the corner directions: a square's
// corner lies 1.41 times as far as its sides, and a ray through a break in the ring meets a farther one.
constexpr float lowestShare = 0.6f;
constexpr float highestShare = 1.6f;
// Rays left out next to each corner when a side is fitted: the ring's edge rounds off there.
constexpr int cornerMargin = 11;
// A side point farther than this from the fitted side is a break in the ring or a neighbour's edge;
// refitting without such points converges within a few passes.
constexpr float sideInlierPixels = 1.0f;
constexpr int sideRefits = 2;
// Passes of fitting the sides between corner directions and turning the directions to the corners found.
constexpr int settlePasses = 4;
constexpr float twoPi = 6.28318530718f;
// Gray levels past the block's threshold before a ray walked on the gray image takes a change of colour:
// above the noise of a camera, below the contrast of a blurred module two pixels wide.
constexpr int rayHysteresis = 8;

// Each ray's direction as an angle, clockwise from the right (y grows downward) in [0, 2 pi), its share
// of the circle (the rays walk a square, so they lie closer together towards the diagonals), and the
// four-fold wave at it.
struct RayAngles {
    float angle[RayCount];
    float share[RayCount];
    float cos4[RayCount];
    float sin4[RayCount];
    RayAngles() {
        for (int r = 0; r < RayCount; ++r) {
            int dx = 0;
            int dy = 0;
            RayDirection(r, dx, dy);
            float a = std::atan2(static_cast<float>(dy), static_cast<float>(dx));
            if (a < 0) a += twoPi;
            angle[r] = a;
            cos4[r] = std::cos(4 * a);
            sin4[r] = std::sin(4 * a);
        }
        for (int r = 0; r < RayCount; ++r) {
            float gap = angle[(r + 1) % RayCount] - angle[(r + RayCount - 1) % RayCount];
            if (gap < 0) gap += twoPi;
            share[r] = gap / 2;
        }
    }
};

const RayAngles& Angles() {
    static const RayAngles angles;
    return angles;
}

// The ray nearest to the direction of `angle` (any real angle).
int RayTowards(float angle) {
    const RayAngles& a = Angles();
    angle = std::fmod(angle, twoPi);
    if (angle < 0) angle += twoPi;
    const float* end = a.angle + RayCount;
    const int after = static_cast<int>(std::lower_bound(a.angle, end, angle) - a.angle);
    const int before = (after + RayCount - 1) % RayCount;
    auto gap = [&](int r) {
        const float d = std::fabs(a.angle[r % RayCount] - angle);
        return std::min(d, twoPi - d);
    };
    return gap(after) < gap(before) ? after % RayCount : before;
}

} // namespace

// The first look's outcome and ring tables, kept before a closer look and put back when it reads nothing,
// so that the debug properties and the status show what the first look left.
void T_AZ_Options::KeepFirstLook() {
    FirstLook& kept = *Kept;
    kept.info = AZ_Info;
    kept.image = ImageInfo;
    kept.codewordBits = CodewordBits;
    kept.codewordCount = CodewordCount;
    kept.centerDark = CenterDark;
    kept.fullFound = FullFound;
    kept.compactFound = CompactFound;
    kept.fullMap = FullMap;
    kept.compactMap = CompactMap;
    std::copy(RingFlags, RingFlags + G_Length, kept.ringFlags);
    std::copy(CornerCountL, CornerCountL + EdgesPerRay, kept.cornerCount);
    std::copy(&Corner[0][0], &Corner[0][0] + EdgesPerRay * CornerSlots, &kept.corner[0][0]);
    std::copy(&RayPoint[0][0], &RayPoint[0][0] + EdgesPerRay * RayCount, &kept.rayPoint[0][0]);
    std::copy(&RayDistance[0][0], &RayDistance[0][0] + EdgesPerRay * RayCount, &kept.rayDistance[0][0]);
}

void T_AZ_Options::RestoreFirstLook() {
    const FirstLook& kept = *Kept;
    AZ_Info = kept.info;
    ImageInfo = kept.image;
    CodewordBits = kept.codewordBits;
    CodewordCount = kept.codewordCount;
    CenterDark = kept.centerDark;
    FullFound = kept.fullFound;
    CompactFound = kept.compactFound;
    FullMap = kept.fullMap;
    CompactMap = kept.compactMap;
    std::copy(kept.ringFlags, kept.ringFlags + G_Length, RingFlags);
    std::copy(kept.cornerCount, kept.cornerCount + EdgesPerRay, CornerCountL);
    std::copy(&kept.corner[0][0], &kept.corner[0][0] + EdgesPerRay * CornerSlots, &Corner[0][0]);
    std::copy(&kept.rayPoint[0][0], &kept.rayPoint[0][0] + EdgesPerRay * RayCount, &RayPoint[0][0]);
    std::copy(&kept.rayDistance[0][0], &kept.rayDistance[0][0] + EdgesPerRay * RayCount, &RayDistance[0][0]);
    // The module table held the closer look's grid; the first look's, if it placed one, is not kept.
    ClearModuleTable();
}

// Measures candidate i's rings again (walked on the binarised image, or on the gray image with
// `grayRings`) and reads the symbol through each map they give; true when one reads.
bool T_AZ_Options::CloserLook(int i, bool grayRings) {
    MeasureRingsFinely(i, grayRings);
    // The module table may hold an earlier grid, which the orientation marks and the mode message would
    // otherwise be read through.
    ClearModuleTable();
    FineSampling = true;
    for (int& f : RingFlags)
        f = 0;
    GLineCount = 0;
    const bool full = FindGLinesByCorners(5) && FindGLinesByCorners(4);
    const bool compact = FindGLinesByCorners(3) && FindGLinesByCorners(2);
    bool read = false;
    // One map at a time, each reading its own orientation marks: a full-range map that passes only by
    // chance on a compact symbol must not spoil the compact map's read (its mode message would fail).
    if (full) {
        CompactFound = 0;
        FullFound = 1;
        read = SetUpFullMap() && ReadCandidate() == Reading::Read;
    }
    if (!read && compact) {
        FullFound = 0;
        CompactFound = 1;
        read = SetUpCompactMap() && ReadCandidate() == Reading::Read;
    }
    FineSampling = false;
    return read;
}

// The ray edges as WalkRays finds them, but from the gray image against each block's threshold, a change
// of colour taken only once the level has passed the threshold by `rayHysteresis`: the binarised image
// turns the partly covered pixels of a module two pixels wide light, which can break a ring or swallow
// the centre module, most of all when the module edges run nearly along the pixel rows.
void T_AZ_Options::WalkRaysGray(const T_int_Point& c) {
    auto level = [&](const T_int_Point& q) {
        return static_cast<int>(SourceLines[q.y][q.x]) - static_cast<int>(BlockThreshold[q.y / 32][q.x / 32]);
    };
    const bool centreDark = level(c) < 0;
    CenterDark = centreDark ? 1 : 0;
    RingsMeasured = true;
    for (int r = 0; r < RayCount; ++r) {
        int dx = 0;
        int dy = 0;
        RayDirection(r, dx, dy);
        bool dark = centreDark;
        int k = 0;
        for (int t = 1; t < maxRaySteps && k < EdgesPerRay; ++t) {
            const T_int_Point q = RayPixel(c, dx, dy, t);
            if (!InRowCol(q)) break;
            const int g = level(q);
            if (dark ? g <= rayHysteresis : g >= -rayHysteresis) continue;
            dark = !dark;
            const T_int_Point edge = dark == centreDark ? q : RayPixel(c, dx, dy, t - 1);
            RayPoint[k][r] = edge;
            RayDistance[k][r] = Norma(edge - c).value;
            ++k;
        }
        for (; k < EdgesPerRay; ++k) {
            RayPoint[k][r] = T_int_Point();
            RayDistance[k][r] = 0;
        }
    }
}

// The ring edges of candidate i to a fraction of a pixel, from the centre of its rings, numbered as if no
// edge was lost at the centre, and the corners of rings 2 to 5 settled between common corner directions.
void T_AZ_Options::MeasureRingsFinely(int i, bool grayRings) {
    FineCentre = Center[i];
    auto walk = [&] {
        if (grayRings)
            WalkRaysGray(FineCentre);
        else
            WalkRays(FineCentre);
    };
    // The first look left its walk from this centre on the binarised image in the ray tables.
    if (grayRings) walk();
    ExactEdges();
    if (Recentre(grayRings)) {
        walk();
        ExactEdges();
    }
    ShiftRings(LostEdges());
    int rays[4];
    CornerRays(rays);
    bool settled[lastFineRing + 1] = {};
    int settledRays[lastFineRing + 1][4] = {};
    for (int k = compactMapRing; k <= lastFineRing; ++k) {
        std::copy(rays, rays + 4, settledRays[k]);
        settled[k] = SettleRing(k, settledRays[k]);
    }
    // A ring that found no square starts again from the corners of its nearest ring that did.
    for (int k = compactMapRing; k <= lastFineRing; ++k) {
        if (settled[k]) continue;
        for (int d : {1, -1, 2, -2, 3, -3}) {
            const int from = k + d;
            if (from < compactMapRing || from > lastFineRing || !settled[from]) continue;
            int again[4];
            std::copy(settledRays[from], settledRays[from] + 4, again);
            SettleRing(k, again);
            break;
        }
    }
    AlignRingCorners(compactMapRing);
    AlignRingCorners(fullMapRing);
}

// Each ray edge to a fraction of a pixel: along the ray, between the last pixel of one colour and the
// first of the other, where the gray level crosses the threshold of the edge pixel's block (at the pixel
// whose level lies nearer the threshold when the two do not straddle it). The ray advances one pixel a
// step along its major axis, which gives the step of an edge pixel back.
void T_AZ_Options::ExactEdges() {
    const T_int_Point c = FineCentre;
    for (int r = 0; r < RayCount; ++r) {
        int dx = 0;
        int dy = 0;
        RayDirection(r, dx, dy);
        const bool xMajor = std::abs(dx) == raysPerOctant;
        for (int k = 0; k < EdgesPerRay; ++k) {
            const T_int_Point& p = RayPoint[k][r];
            if (!(RayDistance[k][r] > 0) && p != c) {
                RayExact[k][r] = T_xFloat_Point();
                continue;
            }
            const int step = xMajor ? std::abs(p.x - c.x) : std::abs(p.y - c.y);
            // Past an odd edge the ray is back on the centre's colour: the edge pixel is the outer one.
            const int inner = std::max(k % 2 == 1 ? step - 1 : step, 0);
            const T_int_Point q0 = RayPixel(c, dx, dy, inner);
            const T_int_Point q1 = RayPixel(c, dx, dy, inner + 1);
            float f = 0.5f;
            if (InRowCol(q0) && InRowCol(q1)) {
                const float t = BlockThreshold[p.y / 32][p.x / 32];
                const float g0 = SourceLines[q0.y][q0.x] - t;
                const float g1 = SourceLines[q1.y][q1.x] - t;
                if ((g0 < 0) != (g1 < 0))
                    f = g0 / (g0 - g1);
                else
                    f = std::fabs(g0) < std::fabs(g1) ? 0 : 1;
            }
            RayExact[k][r] = T_xFloat_Point(static_cast<float>(q0.x) + f * static_cast<float>(q1.x - q0.x),
                                            static_cast<float>(q0.y) + f * static_cast<float>(q1.y - q0.y));
        }
    }
}

// The centre of rings 1 to 3 from the middles of their chords through the walk's centre. Through a
// point off the middle of a ring the chords' middles lie halfway between that point and the ring's
// middle; a centre module of two pixels puts the flood fill's centroid a pixel or more off it, which
// skews every ring's corners. True when the walk should start again from another pixel of the centre's
// colour.
bool T_AZ_Options::Recentre(bool grayRings) {
    const T_int_Point c = FineCentre;
    double sumX = 0;
    double sumY = 0;
    int n = 0;
    for (int r = 0; r < RayCount / 2; ++r) {
        const int o = r + RayCount / 2;
        if (!(RayDistance[3][r] > 0) || !(RayDistance[3][o] > 0)) continue;
        for (int k = 1; k <= 3; ++k) {
            sumX += (RayExact[k][r].x.value + RayExact[k][o].x.value) / 2;
            sumY += (RayExact[k][r].y.value + RayExact[k][o].y.value) / 2;
            ++n;
        }
    }
    if (n < RayCount / 4) return false;
    const T_int_Point middle(static_cast<int>(std::floor(2 * sumX / n - c.x + 0.5)),
                             static_cast<int>(std::floor(2 * sumY / n - c.y + 0.5)));
    auto dark = [&](const T_int_Point& q) {
        return grayRings ? SourceLines[q.y][q.x] < BlockThreshold[q.y / 32][q.x / 32] : BWAt(q) < 128;
    };
    if (middle == c || !InRowCol(middle) || dark(middle) != dark(c)) return false;
    FineCentre = middle;
    return true;
}

// Edges the bullseye lost at its centre. Ring k's edge lies k + 1/2 modules out, so along any ray the
// first edge lies half a spacing out; when the centre module vanished it lies one and a half spacings
// out, and two and a half when the light ring around it went too.
int T_AZ_Options::LostEdges() const {
    const T_int_Point c = FineCentre;
    float ratio[RayCount];
    int n = 0;
    for (int r = 0; r < RayCount; ++r) {
        if (!(RayDistance[3][r] > 0)) continue;
        auto distance = [&](int k) {
            return std::hypot(RayExact[k][r].x.value - static_cast<float>(c.x),
                              RayExact[k][r].y.value - static_cast<float>(c.y));
        };
        const float spacing = (distance(3) - distance(1)) / 2;
        if (spacing > 0) ratio[n++] = distance(0) / spacing;
    }
    if (n < RayCount / 2) return 0;
    std::nth_element(ratio, ratio + n / 2, ratio + n);
    return std::min(maxLostEdges, static_cast<int>(ratio[n / 2]));
}

// Renumbers the rings as if the `lost` edges had been met: the centre's colour then is the one beyond
// them when their count is odd.
void T_AZ_Options::ShiftRings(int lost) {
    if (lost <= 0) return;
    for (int k = EdgesPerRay - 1; k >= 0; --k) {
        for (int r = 0; r < RayCount; ++r) {
            if (k >= lost) {
                RayPoint[k][r] = RayPoint[k - lost][r];
                RayDistance[k][r] = RayDistance[k - lost][r];
                RayExact[k][r] = RayExact[k - lost][r];
            } else {
                RayPoint[k][r] = T_int_Point();
                RayDistance[k][r] = 0;
                RayExact[k][r] = T_xFloat_Point();
            }
        }
    }
    if (lost % 2 == 1) CenterDark = CenterDark == 1 ? 0 : 1;
}

// The four corner directions of the bullseye: seen from its centre, a square ring's distance rises to
// each corner and falls to each side's middle, a wave four times round the circle whose crests are the
// corners. Its phase, taken over rings 1 to 5 each over its own mean distance, stands against pixel steps
// and broken rings where single maxima do not.
void T_AZ_Options::CornerRays(int rays[4]) const {
    const RayAngles& a = Angles();
    const T_int_Point c = FineCentre;
    double cosSum = 0;
    double sinSum = 0;
    for (int k = firstFineRing; k <= lastFineRing; ++k) {
        float distance[RayCount];
        double mean = 0;
        int n = 0;
        for (int r = 0; r < RayCount; ++r) {
            distance[r] = 0;
            if (!(RayDistance[k][r] > 0)) continue;
            distance[r] = std::hypot(RayExact[k][r].x.value - static_cast<float>(c.x),
                                     RayExact[k][r].y.value - static_cast<float>(c.y));
            mean += distance[r];
            ++n;
        }
        if (n < RayCount / 2 || !(mean > 0)) continue;
        mean /= n;
        for (int r = 0; r < RayCount; ++r) {
            if (!(RayDistance[k][r] > 0)) continue;
            const float share =
                std::min(highestShare, std::max(lowestShare, static_cast<float>(distance[r] / mean))) - 1;
            cosSum += a.share[r] * share * a.cos4[r];
            sinSum += a.share[r] * share * a.sin4[r];
        }
    }
    const float phase = static_cast<float>(std::atan2(sinSum, cosSum)) / 4;
    for (int j = 0; j < 4; ++j)
        rays[j] = RayTowards(phase + static_cast<float>(j) * twoPi / 4);
}

// Fits ring k's four sides between the corner directions `rays`, places its corners where the sides
// meet and turns the directions to them, until they stay; true when the ring then forms a square.
bool T_AZ_Options::SettleRing(int k, int rays[4]) {
    const T_int_Point c = FineCentre;
    for (int pass = 0; pass < settlePasses; ++pass) {
        std::sort(rays, rays + 4);
        for (int j = 0; j < 4; ++j) {
            Corner[k][j] = TAztecOnly();
            Corner[k][j].RayIndex = rays[j];
            Corner[k][j].Point = RayPoint[k][rays[j]];
            Corner[k][j].Exact = RayExact[k][rays[j]];
        }
        for (int j = 4; j < CornerSlots; ++j)
            Corner[k][j] = TAztecOnly();
        CornerCountL[k] = 4;
        for (int j = 0; j < 4; ++j)
            if (!FitSideFine(k, j, rays[j], rays[(j + 1) % 4])) return false;
        PlaceSideCorners(k);
        int next[4];
        for (int j = 0; j < 4; ++j) {
            const T_xFloat_Point& p = Corner[k][j].Exact;
            next[j] = RayTowards(
                std::atan2(p.y.value - static_cast<float>(c.y), p.x.value - static_cast<float>(c.x)));
        }
        std::sort(next, next + 4);
        const bool same = std::equal(next, next + 4, rays);
        std::copy(next, next + 4, rays);
        if (same) break;
    }
    return FindGLinesByLCorners(k);
}

// Side j of ring k over the exact edges of the rays from s to e (wrapping past ray 511), `cornerMargin`
// rays left out at each end: both line forms fitted, then fitted again without the points that lie off
// the side. False when the side is too short or no form could be fitted.
bool T_AZ_Options::FitSideFine(int k, int j, int s, int e) {
    if (s == e) return false;
    const int first = s + cornerMargin;
    const int last = (s < e ? e : e + RayCount) - cornerMargin;
    float xs[RayCount];
    float ys[RayCount];
    int n = 0;
    for (int r = first; r < last && n < RayCount; ++r) {
        const int ray = r % RayCount;
        if (!(RayDistance[k][ray] > 0)) continue;
        xs[n] = RayExact[k][ray].x.value;
        ys[n] = RayExact[k][ray].y.value;
        ++n;
    }
    bool fitted[2] = {false, false};
    xFloat slope[2] = {0, 0};
    xFloat constant[2] = {0, 0};
    auto at = [&](int i, float& x, float& y) {
        x = xs[i];
        y = ys[i];
    };
    FitBothLines<decltype(at), float>(n, at, fitted, slope, constant);
    // The form with the smaller slope; a form not fitted stands for a side along the other axis.
    auto line = [&](float& a, float& b, float& c) {
        if (!fitted[1] || (fitted[0] && std::fabs(slope[0].value) <= std::fabs(slope[1].value))) {
            a = slope[0].value, b = -1, c = constant[0].value;
        } else {
            a = -1, b = slope[1].value, c = constant[1].value;
        }
    };
    if (!fitted[0] && !fitted[1]) return false;
    for (int refit = 0; refit < sideRefits; ++refit) {
        float a = 0;
        float b = 0;
        float c = 0;
        line(a, b, c);
        const float norm = std::sqrt(a * a + b * b);
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (std::fabs(a * xs[i] + b * ys[i] + c) > sideInlierPixels * norm) continue;
            xs[kept] = xs[i];
            ys[kept] = ys[i];
            ++kept;
        }
        if (kept == n || kept < n / 2) break;
        n = kept;
        bool again[2] = {false, false};
        xFloat slopeAgain[2] = {0, 0};
        xFloat constantAgain[2] = {0, 0};
        FitBothLines<decltype(at), float>(n, at, again, slopeAgain, constantAgain);
        if (!again[0] && !again[1]) break;
        for (int f = 0; f < 2; ++f)
            fitted[f] = again[f], slope[f] = slopeAgain[f], constant[f] = constantAgain[f];
    }
    float a = 0;
    float b = 0;
    float c = 0;
    line(a, b, c);
    Line[k][j].A = a;
    Line[k][j].B = b;
    Line[k][j].C = c;
    return true;
}

} // namespace az
