/*
 * Keeps ISO/IEC 15416 grading and confirmation records per result and per inspection line. init(r)
 * makes result r current and clears its ten lines. Then fill_SCAN stores a line's edges, flags and
 * text, and fill_QUAL measures that line from Rmin, Rmax and the ElemPeak/ElemOpp lists, grades it
 * and recomputes the result's average. confirmdecode checks the current result's other lines
 * against its BestLine and, on a reservation, copies everything into the Cand record that initBest
 * clears. Rmin, Rmax and the element lists must describe the line before fill_QUAL reads them.
 */
#include "linear/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

void ParamQuality::initStruct(LINEAR_Q& q) {
    std::memset(&q, 0, sizeof(q));
}

void ParamQuality::initStruct(SCAN_LINE& s) {
    std::memset(&s, 0, sizeof(s));
    // 65535, the uint16_t maximum, marks a line that has no edges yet.
    s.X1 = s.Y1 = s.X2 = s.Y2 = 65535;
}

void ParamQuality::init(int r) {
    Current = r;
    // -1 means no line is graded yet; the first fill_QUAL sets it.
    BestLine[r] = -1;
    initStruct(Average[r]);
    for (int j = 0; j < kInspectLines; ++j) {
        initStruct(Grades[r][j]);
        initStruct(Values[r][j]);
        initStruct(ScanLines[r][j]);
    }
}

void ParamQuality::initBest() {
    CandFlags = 0;
    CandType = -1;
    CandLine = -1;
    initStruct(CandAverage);
    initStruct(CandGrades);
    initStruct(CandValues);
    for (SCAN_LINE& s : CandLines)
        initStruct(s);
}

void ParamQuality::fill_SCAN(int line, bool quietZoneOk, bool checkOk, int X1, int Y1, int X2, int Y2,
                             const char* text, int len) {
    // A line index outside 0..9 is ignored without notice.
    if (line < 0 || line >= kInspectLines) return;
    SCAN_LINE& s = ScanLines[Current][line];
    s.X1 = static_cast<uint16_t>(X1);
    s.Y1 = static_cast<uint16_t>(Y1);
    s.X2 = static_cast<uint16_t>(X2);
    s.Y2 = static_cast<uint16_t>(Y2);
    s.QuietZoneOk = quietZoneOk;
    s.CheckSumOk = checkOk;
    // len is clamped to 0..255 so the copy stays inside Text[256]. For example, len 300 copies 255
    // bytes.
    len = std::min(std::max(len, 0), 255);
    s.Length = static_cast<uint16_t>(len);
    // A bounded copy: it stops at a NUL and pads the rest of the len bytes with zeros.
    int i = 0;
    for (; i < len && text[i] != 0; ++i)
        s.Text[i] = text[i];
    for (; i < len; ++i)
        s.Text[i] = 0;
}

void ParamQuality::fill_QUAL(int decode, float decodability, int line) {
    if (line < 0 || line >= kInspectLines) return;
    if (BestLine[Current] == -1) BestLine[Current] = line;
    fill_l_quality(decode, decodability, line);
    fill_g_l_quality(line);
    // The average is rebuilt from scratch over all decoded lines after every grading.
    initStruct(Average[Current]);
    average();
}

void ParamQuality::fill_QUAL_PN(int decode, float, int line) {
    if (line < 0 || line >= kInspectLines) return;
    // Grading with decodability 1.0 rounds to 100, which reaches grade 4, so decodability cannot
    // lower Overall before the -1 marks below.
    fill_QUAL(decode, 1.0f, line);
    // Postal symbols are height-modulated: a width decodability means nothing for them.
    Values[Current][line].Decodability = -1;
    Grades[Current][line].Decodability = -1;
    Average[Current].Decodability = -1;
}

// Averages the first ten floats of the grade records, Decode through Overall, which lie
// contiguously. Only lines whose value Decode is above 0 take part, so grades 4 and 2 on two
// decoded lines average to 3.
void ParamQuality::average() {
    float sums[10] = {};
    int n = 0;
    for (int j = 0; j < kInspectLines; ++j) {
        if (Values[Current][j].Decode <= 0) continue;
        const float* g = &Grades[Current][j].Decode;
        for (int m = 0; m < 10; ++m)
            sums[m] += g[m];
        ++n;
    }
    // With no decoded line, the average keeps its cleared zeros.
    if (n == 0) return;
    float* a = &Average[Current].Decode;
    for (int m = 0; m < 10; ++m)
        a[m] = sums[m] / static_cast<float>(n);
}

// Returns -1 to reject, 0 to accept, or the reservation flags after saving the candidate. Only the
// other lines with grade Decode 4 count as confirming lines.
int ParamQuality::confirmdecode(int type, int checkMode, const int* corners, int bars, int reach) {
    const int ref = BestLine[Current];
    if (ref < 0 || ref >= kInspectLines) return -1;
    const SCAN_LINE& r = ScanLines[Current][ref];
    const int n = r.Length;
    // The span is the larger of the reference line's row and column extents.
    const int span = std::max(std::abs(r.Y1 - r.Y2), std::abs(r.X2 - r.X1));
    int qz = 0, ck = 0, agree = 0, same = 0, maxDev = 0, far = -1;
    for (int j = 0; j < kInspectLines; ++j) {
        const SCAN_LINE& s = ScanLines[Current][j];
        qz += s.QuietZoneOk != 0;
        ck += s.CheckSumOk != 0;
        if (j == ref || Grades[Current][j].Decode != 4.0f) continue;
        // The deviation is the mean of the two endpoint distances, each taken as the larger of the
        // row and column offsets.
        int dev = (std::max(std::abs(r.Y1 - s.Y1), std::abs(r.X1 - s.X1)) +
                   std::max(std::abs(r.Y2 - s.Y2), std::abs(r.X2 - s.X2))) /
                  2;
        maxDev = std::max(maxDev, dev);
        ++agree;
        if (std::memcmp(s.Text, r.Text, static_cast<size_t>(n)) == 0) ++same;
        // far is the confirming line furthest from the reference by index. On a tie, the first one
        // found is kept.
        if (far < 0 || std::abs(j - ref) > std::abs(far - ref)) far = j;
    }
    if (agree == 0) return -1;
    // At least one confirming line must lie a little way along the bars from the first one, unless the
    // image is a crop too few rows high for that from a first line in its middle: there every line
    // must agree on the rows there are.
    const double apart = static_cast<double>(span) / (2.0 * bars);
    const bool shortCrop = reach >= 0 && reach < 2 * apart;
    if (bars <= 0 || (apart > maxDev && !shortCrop)) return -1;
    int flags = 0;
    // qz counts all ten lines, and lines that were never filled stay 0. For type 4, two characters
    // or fewer with no quiet zone anywhere is rejected outright.
    if (qz == 0) {
        flags |= NOT_QUIET_ZONE;
        if (type == 4 && n <= 2) return -1;
    }
    // The count must equal the reference plus every confirming line. The listed types reject on a
    // mismatch, while the others only get the flag.
    if (checkMode == 1 && ck != agree + 1) {
        flags |= CHECKSUM_FAILED;
        if (type == 1 || type == 5 || type == 7 || type == 14 || type == 15) return -1;
    }
    // Every confirming line must match the reference's first Length bytes.
    if (same < agree) return -1;
    const int spread = std::abs(far - ref);
    if (type == 4 && spread <= 1) {
        flags |= NOT_CONFIRMED;
    } else if (type == 10) {
        // For example, 9 bars gives need 4, so at least 3 matching lines are required.
        const int need = bars <= 8 ? 5 : bars <= 10 ? 4 : bars <= 12 ? 3 : 2;
        if (same < need - 1) return -1;
    }
    if (flags == 0) return 0;
    CandFlags = flags;
    CandLine = ref;
    // All ten lines of the current result are copied, and corners must hold at least 8 ints.
    std::memcpy(CandLines, ScanLines[Current], sizeof(CandLines));
    CandGrades = Grades[Current][ref];
    CandValues = Values[Current][ref];
    CandAverage = Average[Current];
    CandType = type;
    std::memcpy(CandCorners, corners, sizeof(CandCorners));
    return flags;
}

int ParamQuality::make_ECmin(int& high, int& low) const {
    // Fewer than 3 elements returns 0 and leaves high and low untouched.
    if (ElemCount < 3) return 0;
    int best = -1;
    // The edge between the leading quiet zone and the first bar is not examined.
    for (int k = 1; k <= ElemCount - 2; ++k) {
        int a = ElemPeak[k].value, b = ElemPeak[k + 1].value;
        int ec = std::abs(b - a);
        if (best < 0 || ec < best) {
            best = ec;
            high = std::max(a, b);
            low = std::min(a, b);
        }
    }
    return best;
}

int ParamQuality::make_ERNmax() const {
    if (ElemCount < 2) return 0;
    int ern = 0;
    for (int k = 1; k <= ElemCount - 1; ++k)
        ern = std::max(ern, std::abs(ElemPeak[k].value - ElemOpp[k].value));
    return ern;
}

void ParamQuality::fill_l_quality(int decode, float decodability, int line) {
    LINEAR_Q& q = Values[Current][line];
    // Only Decode changes; the other fields keep their earlier values.
    if (decode < 0) {
        q.Decode = -1.0f;
        return;
    }
    // f maps the 0..1275 scale to percent, so Rmax 1020 becomes 80.
    const float f = 100.0f / 1275.0f;
    int high = 0, low = 0;
    const int ec = make_ECmin(high, low);
    const int ern = make_ERNmax();
    // Clamping to at least 1 keeps MOD and Defects from dividing by zero.
    const int scRaw = std::max(Rmax - Rmin, 1);
    q.Decode = static_cast<float>(decode);
    q.ECmin = static_cast<float>(ec) * f;
    q.Rmin = static_cast<float>(Rmin) * f;
    q.Rmax = static_cast<float>(Rmax) * f;
    q.SC = q.Rmax - q.Rmin;
    q.GT = (q.Rmax + q.Rmin) / 2;
    // MOD and Defects are plain ratios, not percents. For example, ec 510 over range 1020 gives
    // 0.5.
    q.MOD = static_cast<float>(ec) / static_cast<float>(scRaw);
    q.Defects = static_cast<float>(ern) / static_cast<float>(scRaw);
    q.Decodability = decodability;
    q.EdgeLow = static_cast<float>(low) * f;
    q.EdgeHigh = static_cast<float>(high) * f;
    q.ERNmax = static_cast<float>(ern) * f;
}

int ParamQuality::round_value(float v) {
    // A ratio whose denominator was degenerate must not reach the int conversion.
    if (!std::isfinite(v)) return 0;
    // The result is hundredths rounded half up, so 56.0 becomes 5600 and 0.55 becomes 55.
    float p = v * 100.0f;
    return static_cast<int>(static_cast<double>(p) + 0.5);
}

namespace {

// ISO/IEC 15416 scan grade of a rounded value r against descending lower limits of grades 4..1.
float gradeAtLeast(int r, const int (&limits)[4]) {
    // The limits descend, and the first one reached gives grade 4, 3, 2 or 1. If none is reached,
    // the grade is 0.
    for (int g = 0; g < 4; ++g)
        if (r >= limits[g]) return static_cast<float>(4 - g);
    return 0.0f;
}

float gradeAtMost(int r, const int (&limits)[4]) {
    // The limits ascend, and the first one not exceeded gives the grade.
    for (int g = 0; g < 4; ++g)
        if (r <= limits[g]) return static_cast<float>(4 - g);
    return 0.0f;
}

} // namespace

void ParamQuality::fill_g_l_quality(int line) {
    LINEAR_Q& v = Values[Current][line];
    LINEAR_Q& g = Grades[Current][line];
    if (v.Decode < 0) return;
    // Overall starts at the Decode grade and drops to the lowest grade passed through the lambda.
    float overall = v.Decode;
    auto grade = [&overall](float& out, float gradeValue) {
        out = gradeValue;
        overall = std::min(overall, gradeValue);
    };
    const int ec = round_value(v.ECmin);
    const int rmin = round_value(v.Rmin);
    const int sc = round_value(v.SC);
    const int mod = round_value(v.MOD);
    const int def = round_value(v.Defects);
    const int dec = round_value(v.Decodability);
    const int halfRmax = round_value(0.5f * v.Rmax);
    g.Decode = v.Decode;
    grade(g.ECmin, ec >= 1500 ? 4.0f : 0.0f);
    grade(g.Rmin, rmin <= halfRmax ? 4.0f : 0.0f);
    // SC is in percent, so 56.0 rounds to 5600, which reaches 5500 and gets grade 3.
    grade(g.SC, gradeAtLeast(sc, {7000, 5500, 4000, 2000}));
    grade(g.MOD, gradeAtLeast(mod, {70, 60, 50, 40}));
    grade(g.Defects, gradeAtMost(def, {15, 20, 25, 30}));
    grade(g.Decodability, gradeAtLeast(dec, {62, 50, 37, 25}));
    // Rmax and GT are fixed at 4 and bypass Overall.
    g.Rmax = 4.0f;
    g.GT = 4.0f;
    g.Overall = overall;
    // The values keep their units but are rounded to two decimals.
    v.ECmin = static_cast<float>(ec) / 100.0f;
    v.Rmin = static_cast<float>(rmin) / 100.0f;
    v.SC = static_cast<float>(sc) / 100.0f;
    v.MOD = static_cast<float>(mod) / 100.0f;
    v.Defects = static_cast<float>(def) / 100.0f;
    v.Decodability = static_cast<float>(dec) / 100.0f;
    v.ERNmax = static_cast<float>(round_value(v.ERNmax)) / 100.0f;
    v.EdgeLow = static_cast<float>(round_value(v.EdgeLow)) / 100.0f;
    v.EdgeHigh = static_cast<float>(round_value(v.EdgeHigh)) / 100.0f;
}
