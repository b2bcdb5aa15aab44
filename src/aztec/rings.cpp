// Around one candidate centre: the edges of the bullseye rings along 512 rays, the four corners of each
// ring, the square test, the two bullseye maps (compact: rings 2 and 3; full-range: rings 4 and 5) and
// the orientation marks that fix their rotation and mirroring.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "aztec/T_AZ_Options.h"
#include "aztec/rays.h"

namespace az {

namespace {

// Only rings 2..5 get a distance trend: their contour corners start the side fits of the two
// bullseye maps, and nothing reads the trend or contour of another ring.
constexpr int firstTrendRing = 2;
constexpr int lastTrendRing = 5;
constexpr int cornerRings = 7;    // rings 0..6 get distance-maximum corners
constexpr int trendWindow = 10;   // rays each side summed for the trend
constexpr int trendScaleNum = 33; // trend scaled to 3.3 x difference / mean distance
constexpr int trendScaleDen = 10;
constexpr float trendThreshold = 2; // a peak or valley of the trend must pass +-2
constexpr float trendHysteresis = 1;
constexpr int maxContourCorners = 16;
constexpr float cornerDrop = 0.8f;   // a maximum is complete when the distance falls 20 % below it
constexpr int neighbourSearch = 127; // rays searched each way for a different edge pixel
constexpr int shortSide = 199;       // corner pairs at most this many rays apart bound a side directly
constexpr int wrapSide = 311;        // at least this many apart: the side wraps past ray 511
constexpr int cornerMargin = 11;     // rays left out next to each corner when a side is refitted
// Rays a side is fitted over at most, from its first: a side that wraps past ray 511 may span 201.
constexpr int maxSidePoints = 200;
constexpr float steepSlope = 1000000; // slope standing for a vertical (or horizontal) side
constexpr int sideTolerancePct = 30;  // ring sides may differ by 30 % and still form a square
constexpr int squareFlag = 1 << 16;
constexpr float twoPi = 6.28318530718f;
// The quick bullseye test before a candidate's 512 rays: rays cast, edges walked on each (rings 0 to 3),
// rays allowed to leave the image or meet fewer edges, and the largest ratio of the farthest to the
// nearest distance of ring 2 and of ring 3. Every candidate that gave a bullseye map on the recorded
// images (photos at four turns, rendered tests, scenes, fuzz inputs) met ring 3 on all but one ray with a
// spread of at most 2.0; candidates from texture and noise mostly spread far wider. Looser values keep
// more false candidates (each costs its full ring analysis), tighter ones risk a tilted, blurred symbol.
constexpr int bullseyeProbes = 16;
constexpr int probeEdges = 4;
constexpr int maxProbesMissed = 3;
constexpr float maxRingSpread = 3.5f;
constexpr float minProbeDistance = 0.5f; // an edge on the centre pixel counts as half a pixel away

int Mod(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

// A ray index taken round the 512 rays: the count is a power of two, so a mask does it for negative
// indices too.
static_assert((RayCount & (RayCount - 1)) == 0, "ray indices wrap by a mask");
int RayMod(int v) {
    return v & (RayCount - 1);
}

bool SamePixel(const T_int_Point& a, const T_int_Point& b) {
    static_assert(sizeof(T_int_Point) == sizeof(uint64_t), "a point is two ints");
    uint64_t u = 0;
    uint64_t v = 0;
    std::memcpy(&u, &a, sizeof u);
    std::memcpy(&v, &b, sizeof v);
    return u == v;
}

// The first step from t on, before `end`, at which the ray leaves pixels of `colour`: long stretches
// of one colour are walked with few values live and the direction's signs fixed, so that the step
// stays in registers and its division is a shift. Every ray has one axis along which it advances a
// whole pixel a step (its direction there is 64): along that axis the walk is a pointer step, and only
// the other axis (direction `minor`) is worked out from t.
template <int signX, int signY, bool xMajor>
int Walk(const unsigned char* centre, ptrdiff_t stride, int minor, int t, int end, unsigned char colour) {
    const ptrdiff_t majorStep = xMajor ? signX : signY * stride;
    const ptrdiff_t minorStep = xMajor ? signY * stride : signX;
    // An address held as an integer, not a pointer: after the last step it lies one step past the
    // image, where a pointer may not go.
    auto at = reinterpret_cast<uintptr_t>(centre) + static_cast<uintptr_t>(t * majorStep);
    for (; t < end; ++t, at += static_cast<uintptr_t>(majorStep)) {
        const auto m = static_cast<ptrdiff_t>(static_cast<unsigned>(t * minor) / raysPerOctant);
        if (reinterpret_cast<const unsigned char*>(at)[m * minorStep] != colour) break;
    }
    return t;
}
using WalkSame = int (*)(const unsigned char*, ptrdiff_t, int, int, int, unsigned char);

// The walk for a direction: signs of x and y, and which axis advances a pixel a step.
WalkSame WalkFor(int dx, int dy) {
    static constexpr WalkSame walks[2][2][2] = {
        {{&Walk<-1, -1, false>, &Walk<-1, -1, true>}, {&Walk<-1, 1, false>, &Walk<-1, 1, true>}},
        {{&Walk<1, -1, false>, &Walk<1, -1, true>}, {&Walk<1, 1, false>, &Walk<1, 1, true>}}};
    return walks[dx < 0 ? 0 : 1][dy < 0 ? 0 : 1][std::abs(dx) == raysPerOctant ? 1 : 0];
}

// The step at which ray r + 1 first meets another pixel than ray r (both from the same centre): before
// it the two rays walk the same pixels. The step is below 65 for every pair.
struct FirstApartTable {
    int step[RayCount] = {};
    constexpr FirstApartTable() {
        auto at = [](int r, int t, int& x, int& y) {
            int dx = 0;
            int dy = 0;
            RayDirection(r, dx, dy);
            const unsigned u = static_cast<unsigned>(t);
            x = (dx < 0 ? -1 : 1) *
                static_cast<int>(u * static_cast<unsigned>(dx < 0 ? -dx : dx) / raysPerOctant);
            y = (dy < 0 ? -1 : 1) *
                static_cast<int>(u * static_cast<unsigned>(dy < 0 ? -dy : dy) / raysPerOctant);
        };
        for (int r = 0; r < RayCount; ++r) {
            int t = 0;
            for (;; ++t) {
                int x0 = 0;
                int y0 = 0;
                int x1 = 0;
                int y1 = 0;
                at(r, t, x0, y0);
                at((r + 1) % RayCount, t, x1, y1);
                if (x0 != x1 || y0 != y1) break;
            }
            step[r] = t;
        }
    }
};
// Worked out by the compiler, so that no decode pays for it.
constexpr FirstApartTable firstApart{};

} // namespace

// Spike test of the ring-corner search: a ray whose neighbours agree within 10 % while it differs from
// them by more than 20 % hit a speck, not the ring.
xFloat MaxDeltaN = 0.2f;
xFloat MinDeltaN = 0.1f;

// The edges ray r meets walking out from c, in order, at most maxEdges (and at most EdgesPerRay): each
// the pixel on the centre's colour side of a colour change. Answers how many it met before leaving the image.
int T_AZ_Options::RayEdges(const T_int_Point& c, int r, int maxEdges, T_int_Point* edges) const {
    int steps[EdgesPerRay];
    unsigned char colours[EdgesPerRay];
    return RayEdges(c, r, std::min(maxEdges, EdgesPerRay), edges, steps, colours, 0, 0);
}

// The same, with the step of each edge and the colour past it, for at most EdgesPerRay edges; the
// first `known` edges (with their steps and colours) are given, the walk resumes at step `from`, past
// the last of them, with no edge before it. Kept inside the ray loop, where a call costs about a
// tenth of the walk.
__attribute__((always_inline)) inline int T_AZ_Options::RayEdges(const T_int_Point& c, int r, int maxEdges,
                                                                 T_int_Point* edges, int* steps,
                                                                 unsigned char* colours, int known,
                                                                 int from) const {
    const unsigned char centreColour = BW[c.y][c.x];
    const ptrdiff_t stride = BW.Stride();
    const unsigned char* centre = BW[0] + c.y * stride + c.x;
    int dx = 0;
    int dy = 0;
    RayDirection(r, dx, dy);
    const WalkSame walk = WalkFor(dx, dy);
    // The ray's advance along its minor axis, in 64ths of a pixel a step.
    const int minor = std::abs(dx) == raysPerOctant ? std::abs(dy) : std::abs(dx);
    // The ray moves monotonically along both axes, so the steps inside the image are a prefix of the
    // ray, and the walk between edges needs no bounds test.
    int end = 0;
    if (InRowCol(c)) {
        end = maxRaySteps;
        // Along an axis the ray advances t * |d| / 64 pixels (truncated), which stays within `room`
        // pixels while t * |d| < 64 * (room + 1). No ray moves more than maxRaySteps pixels along an
        // axis, so a larger room limits nothing (and is capped before the product can overflow).
        auto limit = [&](int d, int room) {
            room = std::min(room, maxRaySteps);
            if (d != 0) end = std::min(end, (raysPerOctant * (room + 1) - 1) / std::abs(d) + 1);
        };
        limit(dx, dx > 0 ? ImageCols - 2 - c.x : c.x - 2);
        limit(dy, dy > 0 ? ImageRows - 2 - c.y : c.y - 2);
    }
    unsigned char colour = known > 0 ? colours[known - 1] : centreColour;
    int t = from;
    int k = known;
    for (; k < maxEdges; ++k) {
        t = walk(centre, stride, minor, t, end, colour);
        if (t >= end) break;
        const T_int_Point q = RayPixel(c, dx, dy, t);
        const unsigned char here = centre[static_cast<ptrdiff_t>(q.y - c.y) * stride + (q.x - c.x)];
        colour = here;
        edges[k] = here == centreColour ? q : (t > 0 ? RayPixel(c, dx, dy, t - 1) : c);
        steps[k] = t;
        colours[k] = here;
        ++t;
    }
    return k;
}

bool T_AZ_Options::LooksLikeBullseye(int i) const {
    // Rings 2 and 3 of a bullseye (edges 2 and 3 from its centre) are concentric squares: seen along a
    // few rays spread round the centre, each is met on nearly every ray and its distances differ by at
    // most the square's own factor of 1.4, with perspective and pixel steps on top. A deep place on a
    // textured page or in noise meets its third and fourth edges at scattered distances.
    const T_int_Point c = Center[i];
    float nearest[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float farthest[2] = {0, 0};
    int missed = 0;
    for (int p = 0; p < bullseyeProbes; ++p) {
        T_int_Point edges[probeEdges];
        if (RayEdges(c, p * (RayCount / bullseyeProbes), probeEdges, edges) < probeEdges) {
            if (++missed > maxProbesMissed) return false;
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            const float d = Norma(edges[probeEdges - 2 + k] - c).value;
            nearest[k] = std::min(nearest[k], d);
            farthest[k] = std::max(farthest[k], d);
        }
    }
    for (int k = 0; k < 2; ++k)
        if (farthest[k] > maxRingSpread * std::max(nearest[k], minProbeDistance)) return false;
    return true;
}

void T_AZ_Options::FindGPointsOnly(int i) {
    WalkRays(Center[i]);
}

void T_AZ_Options::WalkRays(const T_int_Point& c) {
    CenterDark = BW[c.y][c.x] < 128 ? 1 : 0;
    RingsMeasured = true;
    // Neighbouring rays walk the same pixels up to the step where they part: a ray takes over the
    // edges its predecessor met before that step and walks on from there, which leaves about a third
    // of the steps near a small bullseye unwalked.
    // Only the rings a ray can reach are written (and read). Each entry is written once: the edges the
    // ray met, then zeros for the rings it left the image before.
    T_int_Point edges[EdgesPerRay];
    int steps[EdgesPerRay];
    unsigned char colours[EdgesPerRay];
    int found = 0;
    for (int r = 0; r < RayCount; ++r) {
        int known = 0;
        int from = 0;
        if (r > 0) {
            from = firstApart.step[r - 1];
            while (known < found && steps[known] < from)
                ++known;
        }
        found = RayEdges(c, r, EdgesPerRay, edges, steps, colours, known, from);
        for (int k = 0; k < found; ++k) {
            const T_int_Point& edge = edges[k];
            RayDistance[k][r] =
                r > 0 && RayPoint[k][r - 1] == edge ? RayDistance[k][r - 1] : Norma(edge - c).value;
            RayPoint[k][r] = edge;
        }
        for (int k = found; k < EdgesPerRay; ++k) {
            RayPoint[k][r] = T_int_Point();
            RayDistance[k][r] = 0;
        }
    }
}

void T_AZ_Options::FindGPointsX(int i) {
    for (int k = firstTrendRing; k <= lastTrendRing; ++k)
        FindGPoints_XX(Center[i], RayDistance[k], RayCount, Contur[k], maxContourCorners,
                       CountCornersOfContur[k]);
}

int T_AZ_Options::FindGPoints_XX(T_int_Point&, const float* ray, int n, TCornerOfContur* out, int maxOut,
                                 int& count) {
    count = 0;
    float sum = 0;
    for (int i = 0; i < n; ++i)
        sum += ray[i];
    if (!(sum > 0)) return 0;
    // The distances once round with the window's width repeated at each end, so that the window
    // sums (in the same order as before) read a plain array.
    float around[RayCount + 2 * trendWindow];
    const int rays = std::min(n, RayCount);
    for (int i = -trendWindow; i < rays + trendWindow; ++i)
        around[i + trendWindow] = ray[n >= trendWindow ? (i < 0 ? i + n : (i >= n ? i - n : i)) : Mod(i, n)];
    const float* distance = around + trendWindow;
    float trend[RayCount];
    for (int i = 0; i < rays; ++i) {
        float t = 0;
        for (int d = 1; d <= trendWindow; ++d)
            t += distance[i + d];
        for (int d = 1; d <= trendWindow; ++d)
            t -= distance[i - d];
        t = t * static_cast<float>(trendScaleNum * n);
        t = t / sum;
        t = t / static_cast<float>(trendScaleDen);
        trend[i] = t;
    }
    float vMax = trend[0];
    float vMin = vMax;
    int iMax = 0;
    int iMin = 0;
    bool rising = false;
    bool falling = false;
    const int end = 5 * n / 4;
    for (int i = 1; i < end; ++i) {
        const float v = trend[i < n ? i : i - n]; // i < 2n
        if (v > trendThreshold && v > vMax) {
            vMax = v, iMax = i, rising = true, falling = false;
        }
        if (v < -trendThreshold && v < vMin) {
            vMin = v, iMin = i, rising = false, falling = true;
        }
        if (rising && v < vMax - trendHysteresis) rising = false;
        if (falling && v > vMin + trendHysteresis) {
            falling = false;
            if (vMax > trendThreshold && vMin < -trendThreshold) {
                if (iMax <= n) {
                    if (count == maxOut) return 1;
                    out[count].Peak = iMax;
                    out[count].Valley = iMin % n;
                    ++count;
                }
                if (iMax > n || iMin > n) return 1;
            }
            vMax = vMin = 0;
        }
    }
    return 1;
}

void T_AZ_Options::FindGPointsL(int i) {
    for (int k = 0; k < cornerRings; ++k) {
        bool high = false;
        CornerCountL[k] = 0;
        for (int j = 0; j < 4; ++j) {
            Corner[k][j] = TAztecOnly();
            Corner[k][j].Point = Center[i];
            Corner[k][j].Exact = Center[i];
            Corner[k][j].RayIndex = -1;
        }
        // The slots past the fourth keep the further maxima met on the way round, and only this
        // candidate's: a ring that meets fewer leaves the rest empty.
        for (int j = 4; j < CornerSlots; ++j)
            Corner[k][j] = TAztecOnly();
        const T_int_Point* ring = RayPoint[k];
        const float* distance = RayDistance[k];
        // Rays in a row that hit the same pixel, each ray's place in its run counted from both ends
        // (up to 126), the runs taken once around the ring from a ray that hits another pixel than the
        // ray before it (so that the runs crossing ray 0 are whole): the nearest different neighbour
        // of a ray is then one step past its run instead of a search of up to 126 rays. When all rays
        // hit one pixel, every ray is passed over.
        int start = -1;
        for (int s = 0; s < RayCount && start < 0; ++s)
            if (!SamePixel(ring[s], ring[RayMod(s - 1)])) start = s;
        if (start < 0) continue;
        int sameBefore[RayCount];
        int sameAfter[RayCount];
        for (int i = 0; i < RayCount;) {
            const T_int_Point& first = ring[RayMod(start + i)];
            int length = 1;
            while (i + length < RayCount && SamePixel(ring[RayMod(start + i + length)], first))
                ++length;
            for (int p = 0; p < length; ++p) {
                const int s = RayMod(start + i + p);
                sameBefore[s] = std::min(p, neighbourSearch - 1);
                sameAfter[s] = std::min(length - 1 - p, neighbourSearch - 1);
            }
            i += length;
        }
        // The count and the distance of the corner being filled stay in registers; a corner slot
        // changes only here, so the distance is read again only when the count moves on.
        TAztecOnly* corners = Corner[k];
        int count = 0;
        float best = corners[0].Distance.value;
        for (int s = 0; s < RayCount + RayCount / 4; ++s) {
            const int r = RayMod(s);
            // The third and later rays of a run on one pixel (with the run's neighbours found within
            // the search) see the same ray, neighbours and distances as the two before them, which
            // leave nothing for a third to change: a step that sets a corner makes the next one find
            // nothing larger, and one that completes a corner cannot follow a step of the same distance.
            // The rest of the run is passed over too: along it sameBefore grows as sameAfter shrinks.
            if (s >= 2 && sameBefore[r] >= 2 && sameBefore[r] + sameAfter[r] < neighbourSearch - 2) {
                s += sameAfter[r];
                continue;
            }
            const int prev = RayMod(s - sameBefore[r] - 1);
            const int next = RayMod(s + sameAfter[r] + 1);
            if (ring[prev] == ring[r] && ring[next] == ring[r]) continue;
            const float d = distance[r];
            const float pd = distance[prev];
            if (pd > 0 && std::fabs(pd - distance[next]) / pd < MinDeltaN.value &&
                std::fabs(d - pd) / pd > MaxDeltaN.value)
                continue;
            if (d > best) {
                TAztecOnly cur;
                cur.Point = ring[r];
                cur.Exact = ring[r];
                cur.Distance = d;
                cur.RayIndex = r;
                corners[count % 4] = cur;
                if (count < CornerSlots) corners[count] = cur;
                best = d;
                high = true;
            } else if (high && d < cornerDrop * best) {
                high = false;
                ++count;
                best = corners[count % 4].Distance.value;
            }
        }
        CornerCountL[k] = count;
    }
}

void T_AZ_Options::FindGPointsXX() {
    for (int k = firstTrendRing; k <= lastTrendRing; ++k)
        FindGPointsXX(k);
}

// Fits side j of ring k over the rays from s to e (both already ordered; wrapping when s > e), leaving
// `margin` rays out at each end. Returns false when the side could not be fitted.
bool T_AZ_Options::FitSide(int k, int j, int s, int e, bool bothForms, int margin) {
    const int first = s + margin;
    const int last = (s <= e ? e : e + RayCount) - margin; // exclusive
    const T_int_Point* ring = RayPoint[k];
    xFloat slopeA = steepSlope;
    xFloat constB = 0;
    xFloat slopeC = steepSlope;
    xFloat constD = 0;
    bool fitYX = false;
    bool fitXY = false;
    const T_int_Delta_Point span = ring[RayMod(e)] - ring[RayMod(s)];
    const bool shallow = Abs(span.dy) < Abs(span.dx);
    const int points = std::min(last - first, maxSidePoints);
    if (bothForms) {
        auto at = [&](int i, int& x, int& y) {
            const T_int_Point& p = ring[RayMod(first + i)];
            x = p.x;
            y = p.y;
        };
        bool fitted[2] = {false, false};
        xFloat slope[2] = {slopeA, slopeC};
        xFloat constant[2] = {constB, constD};
        FitBothLines(points, at, fitted, slope, constant);
        slopeA = slope[0], constB = constant[0], fitYX = fitted[0];
        slopeC = slope[1], constD = constant[1], fitXY = fitted[1];
    } else {
        const bool yOfX = shallow;
        auto at = [&](int i, int& u, int& w) {
            const T_int_Point& p = ring[RayMod(first + i)];
            u = yOfX ? p.x : p.y;
            w = yOfX ? p.y : p.x;
        };
        if (yOfX)
            fitYX = FitLine(points, at, slopeA, constB);
        else
            fitXY = FitLine(points, at, slopeC, constD);
    }
    T_Line_ABC& line = Line[k][j];
    if (!fitYX && !fitXY) {
        line = T_Line_ABC();
        return false;
    }
    if (Abs(slopeC) >= Abs(slopeA)) {
        line.A = slopeA, line.B = -1, line.C = constB;
    } else {
        line.A = -1, line.B = slopeC, line.C = constD;
    }
    return true;
}

namespace {

// Orders the two ray indices of a side; false when they are too far apart for one side and too close
// for a side wrapping past ray 511.
bool OrderSide(int& s, int& e) {
    const int d = Abs(s - e);
    if (d <= shortSide) {
        if (s > e) Swap(s, e);
    } else if (d < wrapSide) {
        return false;
    } else if (s < e) {
        Swap(s, e);
    }
    return true;
}

} // namespace

void T_AZ_Options::FindGPointsXX(int k) {
    if (CountCornersOfContur[k] != 4) return;
    bool fitted = true;
    for (int j = 0; j < 4; ++j) {
        int s = Contur[k][j].Valley;
        int e = Contur[k][(j + 1) % 4].Peak;
        if (!OrderSide(s, e)) return;
        if (s <= e) {
            if (!FitSide(k, j, s, e, false, 0)) fitted = false;
        } else {
            if (!FitSide(k, j, s, e % RayCount, false, 0)) fitted = false;
        }
    }
    if (fitted) PlaceSideCorners(k);
}

void T_AZ_Options::RecalcGPointsL(int k) {
    if (CornerCountL[k] < 4) return;
    bool fitted = true;
    for (int j = 0; j < 4; ++j) {
        int s = Corner[k][j].RayIndex;
        int e = Corner[k][(j + 1) % 4].RayIndex;
        if (s < 0 || e < 0) return;
        if (!OrderSide(s, e)) return;
        if (!FitSide(k, j, s, e, true, cornerMargin)) fitted = false;
    }
    if (fitted) PlaceSideCorners(k);
}

// The corners where the four fitted sides of ring k meet replace the ring's corners. Side j ends at
// the corner after it, and the contour list may start one corner earlier or later than the corner list
// (or than the neighbouring ring's): each intersection goes to the slot of the corner it lies nearest
// to, taking the four as one rotation, so the corners of two rings keep pairing up.
void T_AZ_Options::PlaceSideCorners(int k) {
    T_int_Point meet[4];
    T_xFloat_Point exact[4];
    for (int j = 0; j < 4; ++j) {
        const T_Line_ABC& l1 = Line[k][j];
        const T_Line_ABC& l2 = Line[k][(j + 1) % 4];
        const xFloat det = l1.A * l2.B - l2.A * l1.B;
        const xFloat x = (l1.B * l2.C - l2.B * l1.C) / det;
        const xFloat y = (l1.C * l2.A - l2.C * l1.A) / det;
        meet[j] = T_int_Point(static_cast<int>(x), static_cast<int>(y));
        exact[j] = T_xFloat_Point(x, y);
        if (!std::isfinite(x.value) || !std::isfinite(y.value)) exact[j] = meet[j];
    }
    int bestShift = 1;
    double bestCost = -1;
    for (int shift = 0; shift < 4; ++shift) {
        double cost = 0;
        for (int j = 0; j < 4; ++j) {
            const T_int_Point& c = Corner[k][(j + shift) % 4].Point;
            const double dx = static_cast<double>(meet[j].x) - c.x;
            const double dy = static_cast<double>(meet[j].y) - c.y;
            cost += dx * dx + dy * dy;
        }
        if (bestCost < 0 || cost < bestCost) bestCost = cost, bestShift = shift;
    }
    for (int j = 0; j < 4; ++j) {
        Corner[k][(j + bestShift) % 4].Point = meet[j];
        Corner[k][(j + bestShift) % 4].Exact = exact[j];
    }
}

// Puts the four corners of rings k and k + 1 in the order of their direction from the ring's middle
// (clockwise from the right, as the rays run), then turns ring k + 1's list to start at the corner
// beside ring k's first. A maximum that straddles ray 0, or a refit that starts one side later, would
// otherwise pair a corner of one ring with the next corner of the other.
void T_AZ_Options::AlignRingCorners(int k) {
    for (int ring = k; ring <= k + 1; ++ring) {
        if (CornerCountL[ring] < 4) return;
        TAztecOnly* c = Corner[ring];
        float mx = 0;
        float my = 0;
        for (int j = 0; j < 4; ++j)
            mx += c[j].Exact.x.value / 4, my += c[j].Exact.y.value / 4;
        float angle[4];
        for (int j = 0; j < 4; ++j) {
            angle[j] = std::atan2(c[j].Exact.y.value - my, c[j].Exact.x.value - mx);
            if (!(angle[j] >= 0)) angle[j] = std::isnan(angle[j]) ? 0 : angle[j] + twoPi;
        }
        for (int a = 1; a < 4; ++a)
            for (int b = a; b > 0 && angle[b] < angle[b - 1]; --b)
                Swap(angle[b], angle[b - 1]), Swap(c[b], c[b - 1]);
    }
    TAztecOnly* inner = Corner[k];
    TAztecOnly* outer = Corner[k + 1];
    int bestShift = 0;
    double bestCost = -1;
    for (int shift = 0; shift < 4; ++shift) {
        double cost = 0;
        for (int j = 0; j < 4; ++j) {
            const double dx =
                static_cast<double>(outer[(j + shift) % 4].Exact.x.value) - inner[j].Exact.x.value;
            const double dy =
                static_cast<double>(outer[(j + shift) % 4].Exact.y.value) - inner[j].Exact.y.value;
            cost += dx * dx + dy * dy;
        }
        if (bestCost < 0 || cost < bestCost) bestCost = cost, bestShift = shift;
    }
    TAztecOnly turned[4];
    for (int j = 0; j < 4; ++j)
        turned[j] = outer[(j + bestShift) % 4];
    for (int j = 0; j < 4; ++j)
        outer[j] = turned[j];
}

bool T_AZ_Options::FindGLinesByCorners(int k) {
    return FindGLinesByLCorners(k);
}

bool T_AZ_Options::FindGLinesByLCorners(int k) {
    if (CornerCountL[k] < 4) return false;
    const T_int_Point* p[4] = {&Corner[k][0].Point, &Corner[k][1].Point, &Corner[k][2].Point,
                               &Corner[k][3].Point};
    const float L0 = Norma(*p[0] - *p[1]).value;
    const float L1 = Norma(*p[1] - *p[2]).value;
    const float L2 = Norma(*p[2] - *p[3]).value;
    const float L3 = Norma(*p[3] - *p[0]).value;
    const float tol = static_cast<float>(sideTolerancePct);
    if (100 * std::fabs(L0 - L1) > tol * L0 || 100 * std::fabs(L1 - L2) > tol * L1 ||
        100 * std::fabs(L2 - L3) > tol * L2 || 100 * std::fabs(L3 - L1) > tol * L3)
        return false;
    RingFlags[k] |= squareFlag;
    return true;
}

T_xFloat_Point T_AZ_Options::GetGCorner(int k, int j) {
    if ((RingFlags[k] & squareFlag) == 0) return T_xFloat_Point();
    return Middle(Corner[k][j].Exact, Corner[k + 1][j].Exact);
}

// Reads the twelve orientation modules at the corners of the mode-message ring (distance d; e is one
// module in from the corner) and turns the map into the symbol's own frame. False when the marks
// match no orientation.
bool T_AZ_Options::ReadOrientation(T_Proector& map, int d, int e) {
    const int pos[13][2] = {{0, 0}, {-d, -e}, {-d, -d}, {-e, -d}, {e, -d}, {d, -d}, {d, -e},
                            {d, e}, {d, d},   {e, d},   {-e, d},  {-d, d}, {-d, e}};
    bool p[13] = {};
    for (int i = 1; i <= 12; ++i)
        p[i] = GetRealPixel(pos[i][0], pos[i][1]);
    // One row per orientation: the all-dark corner, then the three further marks that must be dark;
    // the other six must be light.
    struct Candidate {
        int corner[3];
        int dark[3];
        void (T_Proector::*apply)();
    };
    static const Candidate table[8] = {
        {{1, 2, 3}, {5, 6, 7}, &T_Proector::RotL0},      {{1, 2, 3}, {9, 10, 11}, &T_Proector::RotL0T},
        {{10, 11, 12}, {2, 3, 4}, &T_Proector::RotL270}, {{10, 11, 12}, {6, 7, 8}, &T_Proector::RotL270T},
        {{4, 5, 6}, {8, 9, 10}, &T_Proector::RotL90},    {{4, 5, 6}, {1, 2, 12}, &T_Proector::RotL90T},
        {{7, 8, 9}, {11, 12, 1}, &T_Proector::RotL180},  {{7, 8, 9}, {3, 4, 5}, &T_Proector::RotL180T},
    };
    for (int pair = 0; pair < 4; ++pair) {
        const Candidate& first = table[2 * pair];
        if (!(p[first.corner[0]] && p[first.corner[1]] && p[first.corner[2]])) continue;
        for (int v = 0; v < 2; ++v) {
            const Candidate& c = table[2 * pair + v];
            bool expected[13] = {};
            for (int x : c.corner)
                expected[x] = true;
            for (int x : c.dark)
                expected[x] = true;
            bool match = true;
            for (int x = 1; x <= 12 && match; ++x)
                match = p[x] == expected[x];
            if (match) {
                (map.*c.apply)();
                return true;
            }
        }
        return false;
    }
    return false;
}

void T_AZ_Options::FindGLines() {
    GLineCount = 0;
    FullFound = FindGLinesByCorners(5) && FindGLinesByCorners(4);
    CompactFound = FindGLinesByCorners(3) && FindGLinesByCorners(2);
    if (FullFound && !SetUpFullMap()) FullFound = 0;
    if (CompactFound && !SetUpCompactMap()) CompactFound = 0;
}

// The full-range map on the corners of rings 4 and 5 (module distance 5), turned by its orientation
// marks; false when the marks match no orientation. The marks are read through whichever map is active.
bool T_AZ_Options::SetUpFullMap() {
    T_xFloat_Point c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = GetGCorner(4, j);
    FullMap.SetFPoint(c[2], c[1], c[3], c[0]);
    FullMap.SetPoint(-5, -5, 5, 5);
    return ReadOrientation(FullMap, 7, 6);
}

// The compact map on the corners of rings 2 and 3 (module distance 3), likewise.
bool T_AZ_Options::SetUpCompactMap() {
    T_xFloat_Point c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = GetGCorner(2, j);
    CompactMap.SetFPoint(c[0], c[1], c[3], c[2]);
    CompactMap.SetPoint(-3, -3, 3, 3);
    return ReadOrientation(CompactMap, 5, 4);
}

} // namespace az
