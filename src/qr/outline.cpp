// Symbol outline: border points collected by walks across the symbol between paths outside two opposite
// sides, grouped into clusters along each side; one line per side by voting; corners where sides meet.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "qr/TQRDecoder.h"
#include "qr/geometry.h"

namespace {

constexpr int stageOutline = 30;

// Preliminary corners lie this many finder sizes beyond each finder centre (2.64 x 3 modules: the
// finder's half width plus the quiet zone).
constexpr float prefCornerReach = 2.64f;

} // namespace

void BorderItem::init(int size) {
    colSum = rowSum = count = 0;
    stored = 0;
    full = 0;
    limit = 2 * size;
}

void BorderItem::addPoint(cr_item p) {
    colSum += p.col;
    rowSum += p.row;
    ++count;
    items[stored] = p;
    if (stored < maxItBegs - 1 && stored < 2 * limit)
        ++stored;
    else
        full = 1;
}

bool BorderItem::isContained(cr_item p, bool alongRows, float tolerance) const {
    if (count == 0) return true;
    const cr_item& r = items[full ? stored : stored - 1];
    const int w = std::max(static_cast<int>(tolerance), 2);
    const int dr = std::abs(p.row - r.row);
    const int dc = std::abs(p.col - r.col);
    return alongRows ? dr <= w && dc <= tolerance : dc <= w && dr <= tolerance;
}

void BorderItem::makeCenter() {
    if (count == 0) return;
    centreCol = static_cast<float>(colSum) / count;
    centreRow = static_cast<float>(rowSum) / count;
}

void BorderItem::translate(float dx, float dy) {
    centreCol -= dx;
    centreRow -= dy;
    const int n = full ? stored + 1 : stored;
    for (int i = 0; i < n; ++i) {
        items[i].col = truncShort(items[i].col - dx);
        items[i].row = truncShort(items[i].row - dy);
    }
}

void BorderItem::makeVotePoints() {
    const int n = full ? stored + 1 : stored;
    for (int i = 0; i < n; ++i) {
        voteCols[i] = items[i].col;
        voteRows[i] = items[i].row;
    }
    for (int i = n; i % 4 != 0; ++i)
        voteCols[i] = voteRows[i] = std::numeric_limits<float>::quiet_NaN();
}

void TQRDecoder::getCoeff(float x1, float y1, float x2, float y2, float* line) {
    float a = y2 - y1;
    float b = x1 - x2;
    float c = x2 * y1 - x1 * y2;
    if (a == 0 && b == 0) {
        line[0] = line[1] = line[2] = 0;
        return;
    }
    const float norm = std::sqrt(a * a + b * b);
    a /= norm;
    b /= norm;
    c /= norm;
    if (c > 0) {
        a = -a;
        b = -b;
        c = -c;
    }
    line[0] = a;
    line[1] = b;
    line[2] = c;
}

int TQRDecoder::scanLine(int x0, int y0, int x1, int y1, cr_item* out) {
    const int ax = std::abs(x1 - x0);
    const int ay = std::abs(y1 - y0);
    const int n = std::max(ax, ay);
    if (n + 1 > maxDim) return 0;
    const int sx = x1 > x0 ? 1 : -1;
    const int sy = y1 > y0 ? 1 : -1;
    int x = x0, y = y0, ex = 0, ey = 0;
    for (int i = 0; i <= n; ++i) {
        ex += ax;
        ey += ay;
        if (ex > n) {
            x += sx;
            ex -= n;
        }
        if (ey > n) {
            y += sy;
            ey -= n;
        }
        out[i] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    }
    return n + 1;
}

void TQRDecoder::definePrefBorder() {
    const cr_item* centres[4] = {&geom.finderCentres[0], &geom.finderCentres[1], &geom.finderCentres[2],
                                 &geom.fourthPoint};
    const short centre[2] = {geom.centre.col, geom.centre.row};
    if (options.GeometryMode != 1) {
        for (int i = 0; i < 4; ++i) {
            const short to[2] = {centres[i]->col, centres[i]->row};
            short out[2];
            movePoint(centre, to, prefCornerReach * geom.finderSizes[i], out);
            AdjustRowColToArea(out[1], out[0]);
            geom.prefCorners[i] = {out[0], out[1]};
        }
        return;
    }

    // Push each side outward until it crosses as few dark pixels as possible.
    float current[4][2], best[4][2], push[4][2];
    int thresholds[4];
    for (int i = 0; i < 4; ++i) {
        const short to[2] = {centres[i]->col, centres[i]->row};
        short out[2];
        movePoint(centre, to, 1.7f * geom.finderSizes[i], out);
        current[i][0] = out[0];
        current[i][1] = out[1];
        AdjustRowColToArea(current[i][1], current[i][0]);
        best[i][0] = current[i][0];
        best[i][1] = current[i][1];
        const cr_item& p0 = *centres[i];
        const cr_item& p1 = *centres[(i + 1) % 4];
        const cr_item& p2 = *centres[(i + 2) % 4];
        const cr_item& p3 = *centres[(i + 3) % 4];
        const float ex = static_cast<float>(p0.col + p1.col - p2.col - p3.col);
        const float ey = static_cast<float>(p0.row + p1.row - p2.row - p3.row);
        const float length = Eu_norm(ex, ey);
        const float wanted = std::max((geom.finderSizes[i] + geom.finderSizes[(i + 1) % 4]) / 16, 0.5f);
        push[i][0] = length > 0 ? ex * wanted / length : 0;
        push[i][1] = length > 0 ? ey * wanted / length : 0;
    }
    for (int i = 0; i < 4; ++i)
        thresholds[i] = geom.finders[i] != nullptr ? geom.finders[i]->threshold : -1;
    int total[4], leastFirst[4], leastSecond[4];
    std::fill(total, total + 4, 9999);
    std::fill(leastFirst, leastFirst + 4, 9999);
    std::fill(leastSecond, leastSecond + 4, 9999);
    for (int round = 0; round < 16; ++round) {
        if (checkTimeOutTerminated(stageOutline, 1, 16) != 0) return;
        for (int i = 0; i < 4; ++i) {
            if (total[i] < 1) continue;
            const int j = (i + 1) % 4;
            const int t1 = thresholds[i] >= 0 ? thresholds[i] : thresholds[j];
            const int t2 = thresholds[j] >= 0 ? thresholds[j] : thresholds[i];
            const int pc = truncInt(current[i][0]), pr = truncInt(current[i][1]);
            const int qc = truncInt(current[j][0]), qr = truncInt(current[j][1]);
            const int n = std::max(std::abs(qr - pr), std::abs(qc - pc));
            int first = 0, second = 0;
            // Point k lies k/n of the way from p to q, truncated. Both ends lie inside the image, so
            // the numerators p (n - k) + q k are never negative, and each coordinate steps by its
            // difference with the remainder modulo n kept in 0..n-1 (the difference is at most n):
            // the same quotients without two divisions per pixel.
            int c = pc, r = pr, restC = 0, restR = 0;
            for (int k = 0; k < n; ++k) {
                if (k > 0) {
                    restC += qc - pc;
                    if (restC >= n) {
                        restC -= n;
                        ++c;
                    } else if (restC < 0) {
                        restC += n;
                        --c;
                    }
                    restR += qr - pr;
                    if (restR >= n) {
                        restR -= n;
                        ++r;
                    } else if (restR < 0) {
                        restR += n;
                        --r;
                    }
                }
                if (r < 0 || r >= workRows || c < 0 || c >= workCols) {
                    first = second = 999;
                    break;
                }
                if (k < n / 2) {
                    if (image[r][c] < t1) ++first;
                } else if (image[r][c] < t2) {
                    ++second;
                }
            }
            searchWork += n;
            total[i] = first + second;
            if (first < leastFirst[i]) {
                leastFirst[i] = first;
                best[i][0] = current[i][0];
                best[i][1] = current[i][1];
            }
            if (second < leastSecond[i]) {
                leastSecond[i] = second;
                best[j][0] = current[j][0];
                best[j][1] = current[j][1];
            }
            const int moved = first > second ? i : j;
            current[moved][0] += push[i][0];
            current[moved][1] += push[i][1];
            AdjustRowColToArea(current[moved][1], current[moved][0]);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const int before = (i + 3) % 4;
        const bool settled = 2 * (leastFirst[i] + leastSecond[i]) >= total[i] &&
                             2 * (leastFirst[before] + leastSecond[before]) >= total[before];
        const float* p = settled ? current[i] : best[i];
        geom.prefCorners[i] = {truncShort(p[0]), truncShort(p[1])};
    }
}

int TQRDecoder::runBorder() {
    for (int k = 0; k < 2; ++k) {
        if (defineBorderImage(k) < 0) return -1;
        const int r = initBorderLine(k);
        if (r != 0) return r;
    }
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const float* li = lines[i];
        const float* lj = lines[j];
        const float det = li[0] * lj[1] - lj[0] * li[1];
        if (det == 0) return 3;
        float col = (li[1] * lj[2] - lj[1] * li[2]) / det;
        float row = (lj[0] * li[2] - li[0] * lj[2]) / det;
        if (!fitsCoordinate(col) || !fitsCoordinate(row)) return 3;
        AdjustRowColToArea(row, col);
        geom.outerCorners[j] = {col, row};
    }
    return checkCorrectBorder() ? 0 : 3;
}

int TQRDecoder::defineBorderImage(int k) {
    for (cr_item& p : geom.prefCorners)
        AdjustRowColToArea(p.row, p.col);
    const cr_item* pc = geom.prefCorners;
    const cr_item& a1 = k == 0 ? pc[0] : pc[2];
    const cr_item& b0 = k == 0 ? pc[2] : pc[0];
    pathACount = scanLine(pc[1].col, pc[1].row, a1.col, a1.row, pathA);
    pathBCount = scanLine(b0.col, b0.row, pc[3].col, pc[3].row, pathB);
    const int walks = std::min(pathACount, pathBCount);
    const int base = (lightLevel - darkLevel) / 3;
    int threshold = base;
    int found = 0;
    for (int w = 0; w < walks; ++w) {
        if (checkTimeOutTerminated(stageOutline, 1, 4096) != 0) return -1;
        short ar = pathA[w].row, ac = pathA[w].col, br = pathB[w].row, bc = pathB[w].col;
        AdjustRowColToArea(ar, ac);
        AdjustRowColToArea(br, bc);
        std::fill(greyHist, greyHist + 256, 0);
        const int dx = bc - ac, dy = br - ar;
        const int ax = std::abs(dx), ay = std::abs(dy);
        const int n = std::max(ax, ay);
        const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
        // Points of the walk are kept as their step numbers: step k lies at ac + sx floor(k ax / n),
        // ar + sy floor(k ay / n), where the stepping below puts it (each coordinate moves at most once
        // a step, so its remainder stays below n).
        auto pointAt = [&](int k) -> cr_item {
            if (n == 0) return {ac, ar};
            const long long kk = k;
            return {static_cast<int16_t>(ac + sx * static_cast<int>(kk * ax / n)),
                    static_cast<int16_t>(ar + sy * static_cast<int>(kk * ay / n))};
        };
        unsigned char* const* const rows = image;
        int* const hist = greyHist;
        const int cols = workCols, rowCount = workRows;
        int x = ac, y = ar, ex = 0, ey = 0;
        int q = rows[y][x];
        ++hist[q];
        int low = q, high = q;
        // The steepest rise and the steepest fall since the last turn, each with its step in one key that
        // a max (a min) updates without a branch: the change times 2^32 plus a step term ordered so that
        // of equal changes the earlier one stays. A rise is placed on the pixel before it, a fall on the
        // pixel after it. A turn clears the change and keeps the step.
        constexpr long long changeUnit = 1LL << 32;
        constexpr long long stepMask = changeUnit - 1;
        constexpr long long lastRiseStep = (1LL << 31) - 1;
        long long riseKey = lastRiseStep; // no change, step 0
        long long fallKey = 0;            // no change, step 0
        auto riseStep = [&] { return static_cast<int>(lastRiseStep - (riseKey & stepMask)); };
        auto fallStep = [&] { return static_cast<int>(fallKey & stepMask); };
        int step = 0;
        auto onBorder = [cols, rowCount](int col, int row) {
            return col <= 0 || row <= 0 || col >= cols - 1 || row >= rowCount - 1;
        };
        // A walk that starts dark on the image border starts inside a symbol that touches the border:
        // the border is its side (side A at step 0; -1 while there is none).
        bool dark = onBorder(ac, ar) && 2 * q < darkLevel + lightLevel;
        int sideAStep = dark ? 0 : -1;
        // Side B stays the far path's point (step -1) until the walk leaves a dark stretch.
        int sideBStep = -1;
        int transitions = dark ? 1 : 0;
        const int limit = threshold;
        const bool startsOutside = walksStartOutside;
        // Selects a where c holds, else b, through a mask: the compiler turns a plain selection of these
        // values back into a branch, which the noise of a textured page makes unpredictable.
        const auto pick = [](bool c, int a, int b) { return b ^ ((a ^ b) & -static_cast<int>(c)); };
        // Pixel p met at step k.
        auto meet = [&](int p, int k) {
            ++hist[p];
            // A turn between light and dark is rare, but whether the spread has grown past the limit
            // changes from pixel to pixel, so a branch on it mispredicts often: the turn is applied by
            // selections instead. A turn to dark and a turn to light exclude each other.
            const bool wide = high - low > limit;
            // A walk that starts outside the symbol and rises meets the quiet zone after darker ground:
            // the quiet zone's level is its light level from there.
            const bool rose = startsOutside & (2 * q > low + high);
            const bool toDark = wide & !dark & (q >= low) & !rose;
            const bool toLight = wide & dark & (q <= high);
            const bool rebase = wide & !dark & rose;
            const bool turn = toDark | toLight;
            sideAStep = pick(toDark & (sideAStep < 0), fallStep(), sideAStep);
            sideBStep = pick(toLight, riseStep(), sideBStep);
            dark = dark != turn;
            high = pick(toDark, low, high);
            low = pick(toLight | rebase, high, low);
            transitions += turn;
            // All ones, or on a turn the step bits alone.
            const long long keptChange = (static_cast<long long>(turn | rebase) - 1) | stepMask;
            const long long change = static_cast<long long>(p - q) * changeUnit;
            riseKey = std::max(riseKey & keptChange, change + lastRiseStep - (k - 1));
            fallKey = std::min(fallKey & keptChange, change + k);
            low = std::min(low, q);
            high = std::max(high, q);
            q = p;
        };
        auto advance = [&] {
            ex += ax;
            ey += ay;
            if (ex >= n) {
                x += sx;
                ex -= n;
            }
            if (ey >= n) {
                y += sy;
                ey -= n;
            }
        };
        // Up to the far path both ends lie in the image, and so does every point between them. The
        // coordinate that moves by n moves every step; its remainder stays 0 for the walk on below.
        if (ax == n) {
            const unsigned char* row = rows[y];
            for (step = 1; step <= n; ++step) {
                x += sx;
                ey += ay;
                if (ey >= n) {
                    y += sy;
                    ey -= n;
                    row = rows[y];
                }
                meet(row[x], step);
            }
        } else {
            for (step = 1; step <= n; ++step) {
                y += sy;
                ex += ax;
                if (ex >= n) {
                    x += sx;
                    ex -= n;
                }
                meet(rows[y][x], step);
            }
        }
        step = n;
        // A walk still dark there goes on to the image border.
        while (n > 0 && dark && x > 0 && y > 0 && x < cols - 1 && y < rowCount - 1) {
            advance();
            if (x < 0 || y < 0 || x >= cols || y >= rowCount) break;
            ++step;
            meet(rows[y][x], step);
        }
        const int met = step + 1;
        const cr_item last = pointAt(step);
        cr_item sideB = sideBStep < 0 ? pathB[found] : pointAt(sideBStep);
        // A walk that ends dark on the image border ends inside the symbol: the border is its side.
        if (dark && onBorder(last.col, last.row))
            sideB = last;
        else if (dark && high - low > threshold)
            sideB = pointAt(riseStep());
        searchWork += met + walkLevelWork;
        if (sideAStep >= 0) {
            pathA[found] = pointAt(sideAStep);
            pathB[found] = sideB;
            ++found;
        }
        int t = base;
        if (transitions >= 2) makeLevelA(met, greyHist, t);
        threshold = (base + t) / 2;
    }
    pathACount = pathBCount = found;
    return 0;
}

int TQRDecoder::initBorderLine(int k) {
    const float m = geom.moduleSize;
    if (!(m > 0) || !std::isfinite(m)) return 3;
    const float tolerance = 0.2f * m;
    const float half = m / 2;
    const int fewest = std::min(static_cast<int>(std::min(m, 100.0f) / 2 + 1), 5);
    // Counts compared with it as whole numbers: a count exceeds the bound exactly when it exceeds the
    // bound's whole part.
    const int mostBeyond = truncInt((microMode != 0 ? 3 : 4) * m);
    const int clusterSize = truncInt(geom.meanSize);
    const cr_item centre = geom.centre;
    for (int s = 0; s < 2; ++s) {
        if (checkTimeOutTerminated0(stageOutline) != 0) return -1;
        const cr_item* points = s == 0 ? pathA : pathB;
        const int n = s == 0 ? pathACount : pathBCount;
        if (n < 10) return 3;
        const bool alongRows =
            std::abs(points[2].col - points[n - 3].col) <= std::abs(points[2].row - points[n - 3].row);

        int cur = 0;
        clusters[0].init(clusterSize);
        for (int i = 0; i < n; ++i) {
            const cr_item p = points[i];
            if (!clusters[cur].isContained(p, alongRows, half)) {
                if (clusters[cur].count >= fewest) {
                    if (cur + 1 >= lengthBorderitems) return 3;
                    clusters[++cur].init(clusterSize);
                } else if (cur > 0 && clusters[cur].count <= 2 &&
                           clusters[cur - 1].isContained(p, alongRows, half)) {
                    --cur;
                } else {
                    clusters[cur].init(clusterSize);
                }
            }
            clusters[cur].addPoint(p);
        }
        clusterCount = clusters[cur].count >= half ? cur + 1 : cur;
        // Every point discarded: no cluster can lead a line (and none may be read before the first).
        if (clusterCount == 0) return 2;

        int largest = 0;
        for (int i = 0; i < clusterCount; ++i) {
            clusters[i].makeCenter();
            if (clusters[i].count > clusters[largest].count) largest = i;
        }
        for (int i = 0; i < clusterCount; ++i) {
            clusters[i].translate(centre.col, centre.row);
            clusters[i].makeVotePoints();
        }

        // A line with many points just beyond it, within a couple of modules, cuts through the symbol:
        // on a large symbol whose outer column is light over long stretches (mostly padding), the next
        // column in holds more border points than the true side, which only the finders mark one
        // module further out. Such a line wins only when every line does so. Clutter further out in
        // the quiet zone (a thumb, a frame) does not count against the true side.
        const float reach = 2.5f * m;
        int bestScore = 0, bestI = -1, bestJ = -1;
        bool bestWithin = false;
        const int spread = clusterCount / 3 - 1;
        // Each pair of clusters scores against every cluster. A side broken into very many clusters
        // (noise, stripes) lets only its largest clusters make lines, so that the vote stays bounded;
        // below the bound every cluster takes part.
        bool voter[lengthBorderitems];
        markVoters(voter);
        auto vote = [&](int firstLead, int endLead) {
            for (int i = firstLead; i < endLead; ++i) {
                if (clusters[i].count < clusters[largest].count / 4) continue;
                if (!voter[i] && endLead - firstLead > 1) continue;
                for (int j = 0; j < clusterCount; ++j) {
                    if (j == i || std::abs(j - i) <= spread || !voter[j]) continue;
                    float line[3];
                    getCoeff(clusters[i].centreCol, clusters[i].centreRow, clusters[j].centreCol,
                             clusters[j].centreRow, line);
                    if (std::fabs(line[2]) < 5) continue;
                    int beyond = 0, on = 0, near = 0;
                    bool stopped = false;
                    int c = clusterCount - 1;
                    for (; c >= 0 && !stopped; --c) {
                        clusters[c].makeLineBorder(line, tolerance, reach, beyond, on, near);
                        stopped = beyond > mostBeyond && beyond > on;
                    }
                    searchWork += clusterCheckWork * (clusterCount - 1 - c);
                    const int score = on - beyond;
                    const bool within = !stopped && near <= mostBeyond;
                    if (bestI < 0 || (within && !bestWithin) || (within == bestWithin && score > bestScore)) {
                        bestScore = score;
                        bestWithin = within;
                        bestI = i;
                        bestJ = j;
                    }
                }
            }
        };
        vote(0, clusterCount - 1);
        // The last cluster leads only when no other may: when it is the largest (a long dark outer
        // column at the end of the side), every other cluster can fall below a quarter of it.
        if (bestI < 0) vote(clusterCount - 1, clusterCount);
        if (bestI < 0) return 2;
        for (int i = 0; i < clusterCount; ++i)
            clusters[i].translate(-centre.col, -centre.row);
        getCoeff(clusters[bestI].centreCol, clusters[bestI].centreRow, clusters[bestJ].centreCol,
                 clusters[bestJ].centreRow, lines[k + 2 * s]);
    }
    return 0;
}

void TQRDecoder::markVoters(bool* voter) const {
    // Nor may one vote spend more than what is left of the decode's outline work.
    const long long limit =
        std::min(maxVoteChecks, std::max(0LL, (searchBudget - searchWork) / clusterCheckWork));
    const long long pairs = static_cast<long long>(clusterCount) * clusterCount * clusterCount;
    if (pairs <= limit) {
        std::fill(voter, voter + clusterCount, true);
        return;
    }
    // The most clusters whose pairs, each scored against every cluster, stay within the bound; the
    // largest clusters, the first of equal ones, are kept.
    const int kept = std::max(2, static_cast<int>(std::sqrt(static_cast<double>(limit) / clusterCount)));
    int order[lengthBorderitems];
    for (int i = 0; i < clusterCount; ++i)
        order[i] = i;
    std::sort(order, order + clusterCount, [this](int a, int b) {
        return clusters[a].count > clusters[b].count || (clusters[a].count == clusters[b].count && a < b);
    });
    std::fill(voter, voter + clusterCount, false);
    for (int i = 0; i < kept && i < clusterCount; ++i)
        voter[order[i]] = true;
}

bool TQRDecoder::checkCorrectBorder() const {
    const cr_item_float* c = geom.outerCorners;
    auto cross = [](const cr_item_float& o, const cr_item_float& a, const cr_item_float& b) {
        return truncInt((a.col - o.col) * (b.row - o.row) - (a.row - o.row) * (b.col - o.col));
    };
    return cross(c[0], c[1], c[3]) >= 1 && cross(c[1], c[0], c[2]) < 0 && cross(c[2], c[1], c[3]) < 0 &&
           cross(c[3], c[0], c[2]) >= 1;
}
