// ISO/IEC 15416 grading of one scan line and the confirmation of a read over its inspection lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "linear/quality.h"

namespace {

// A measured line whose every parameter grades A.
LINEAR_Q cleanLine() {
    // Each value clears its A threshold with room to spare, e.g. SC 80 against 70, MOD 0.8 against
    // 0.70, and Rmin 5 well under half of Rmax 85 (42.5), so one field changed alone decides the
    // overall grade.
    LINEAR_Q q{};
    q.Decode = 4;
    q.SC = 80;
    q.Rmin = 5;
    q.Rmax = 85;
    q.GT = 45;
    q.ECmin = 50;
    q.MOD = 0.8f;
    q.Defects = 0.05f;
    q.Decodability = 0.9f;
    return q;
}

struct GradeCase {
    const char* name;
    // A pointer to the one float field of LINEAR_Q that a case overwrites, read back the same way
    // from the grades.
    float LINEAR_Q::*member;
    float value;
    float grade;
    float overall;
};

void PrintTo(const GradeCase& c, std::ostream* os) {
    *os << c.name;
}

class LineGrade : public ::testing::TestWithParam<GradeCase> {};

// Only one field departs from the clean line and the rest stay at 4, so the expected overall
// equals that field's grade.
TEST_P(LineGrade, RoundsToHundredthsThenGrades) {
    const GradeCase& c = GetParam();
    auto pq = std::make_unique<ParamQuality>();
    pq->init(0);
    pq->Values[0][0] = cleanLine();
    pq->Values[0][0].*c.member = c.value;
    pq->fill_g_l_quality(0);
    EXPECT_EQ(pq->Grades[0][0].*c.member, c.grade);
    EXPECT_EQ(pq->Grades[0][0].Overall, c.overall);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, LineGrade,
    ::testing::Values(
        GradeCase{"ECmin15", &LINEAR_Q::ECmin, 15.0f, 4, 4},
        GradeCase{"ECmin14_99", &LINEAR_Q::ECmin, 14.99f, 0, 0},
        GradeCase{"SC70", &LINEAR_Q::SC, 70.0f, 4, 4}, GradeCase{"SC69_99", &LINEAR_Q::SC, 69.99f, 3, 3},
        GradeCase{"SC55", &LINEAR_Q::SC, 55.0f, 3, 3}, GradeCase{"SC40", &LINEAR_Q::SC, 40.0f, 2, 2},
        GradeCase{"SC20", &LINEAR_Q::SC, 20.0f, 1, 1}, GradeCase{"SC19_99", &LINEAR_Q::SC, 19.99f, 0, 0},
        GradeCase{"RminHalfOfRmax", &LINEAR_Q::Rmin, 42.5f, 4, 4},
        GradeCase{"RminAboveHalf", &LINEAR_Q::Rmin, 42.51f, 0, 0},
        GradeCase{"MODRoundsUpToA", &LINEAR_Q::MOD, 0.6951f, 4, 4},
        GradeCase{"MOD0_694", &LINEAR_Q::MOD, 0.694f, 3, 3},
        GradeCase{"MOD0_39", &LINEAR_Q::MOD, 0.39f, 0, 0},
        GradeCase{"Defects0_15", &LINEAR_Q::Defects, 0.15f, 4, 4},
        GradeCase{"Defects0_16", &LINEAR_Q::Defects, 0.16f, 3, 3},
        GradeCase{"Defects0_31", &LINEAR_Q::Defects, 0.31f, 0, 0},
        GradeCase{"Decodability0_62", &LINEAR_Q::Decodability, 0.62f, 4, 4},
        GradeCase{"Decodability0_25", &LINEAR_Q::Decodability, 0.2499f, 1, 1},
        GradeCase{"Decodability0_24", &LINEAR_Q::Decodability, 0.244f, 0, 0},
        GradeCase{"DecodabilityNotANumber", &LINEAR_Q::Decodability, std::nanf(""), 0, 0},
        GradeCase{"NotDecodedGradesF", &LINEAR_Q::Decode, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored value is rounded in place (41.237 to 41.24), and a field left untouched keeps its A.
TEST(LineValues, ReportedRoundedToHundredths) {
    auto pq = std::make_unique<ParamQuality>();
    pq->init(0);
    pq->Values[0][0] = cleanLine();
    pq->Values[0][0].SC = 41.237f;
    pq->fill_g_l_quality(0);
    EXPECT_FLOAT_EQ(pq->Values[0][0].SC, 41.24f);
    EXPECT_EQ(pq->Grades[0][0].Rmax, 4);
}

// The line's elements from quiet zone to quiet zone: ECmin skips the edge into the leading quiet zone.
TEST(LineValues, EdgeContrastAndNonUniformity) {
    // Each edge's contrast is the step between neighbouring peaks: 1000 (100 to 1100), 950 (1100
    // to 150) and 550 (150 to 700); the edge from 1000 to 100 is skipped.
    auto pq = std::make_unique<ParamQuality>();
    pq->init(0);
    const int peaks[5] = {1000, 100, 1100, 150, 700}; // qz, bar, space, bar, qz
    const int opps[5] = {1000, 200, 1000, 150, 700};
    pq->ElemCount = 5;
    for (int k = 0; k < 5; ++k) {
        pq->ElemPeak[k] = {k, peaks[k]};
        pq->ElemOpp[k] = {k, opps[k]};
    }
    int high = 0, low = 0;
    EXPECT_EQ(pq->make_ECmin(high, low), 550); // the last bar against the trailing quiet zone
    EXPECT_EQ(high, 700);
    EXPECT_EQ(low, 150);
    // The element non-uniformity is the gap between an element's peak and opposite value, 100 for
    // both the first bar (100 against 200) and the space (1100 against 1000).
    EXPECT_EQ(pq->make_ERNmax(), 100);
    // With two elements the only edge is the skipped one, so no contrast is found.
    pq->ElemCount = 2;
    EXPECT_EQ(pq->make_ECmin(high, low), 0);
    pq->Rmin = pq->Rmax = 500; // a flat line: ratios stay finite
    pq->fill_l_quality(4, 1.0f, 0);
    EXPECT_TRUE(std::isfinite(pq->Values[0][0].MOD));
    EXPECT_TRUE(std::isfinite(pq->Values[0][0].Defects));
}

// Ten inspection lines of a read: which decoded, where their ends lie, what they read.
struct Lines {
    std::unique_ptr<ParamQuality> pq = std::make_unique<ParamQuality>();
    Lines() {
        pq->init(0);
        pq->initBest();
    }
    // Line j runs 200 pixels across at row 10 + 10 j, so consecutive lines lie 10 pixels apart;
    // the first line added becomes the best line.
    void line(int j, int x1, bool quiet = true, bool check = true, const char* text = "ABCDEF") {
        pq->fill_SCAN(j, quiet, check, x1, 10 + 10 * j, x1 + 200, 10 + 10 * j, text,
                      static_cast<int>(std::strlen(text)));
        pq->Values[0][j].Decode = 4;
        pq->Grades[0][j].Decode = 4;
        if (pq->BestLine[0] == -1) pq->BestLine[0] = j;
    }
};

const int kCorners[8] = {10, 100, 100, 100, 100, 300, 10, 300};

TEST(Confirmation, NeedsAnotherLineAwayFromTheFirst) {
    Lines only;
    only.line(4, 100);
    // A single decoded line cannot confirm itself.
    EXPECT_EQ(only.pq->confirmdecode(1, 1, kCorners, 20), -1);

    // Two lines read at the first one's very ends: 200 / 40 = 5 pixels apart are needed.
    Lines same;
    same.line(4, 100);
    auto& s = same.pq->ScanLines[0];
    same.line(5, 100);
    s[5].Y1 = s[4].Y1;
    s[5].Y2 = s[4].Y2;
    EXPECT_EQ(same.pq->confirmdecode(1, 1, kCorners, 20), -1);

    // Rows 50 to 80 give the best line partners well over 5 pixels away.
    Lines good;
    for (int j = 4; j < 8; ++j)
        good.line(j, 100);
    EXPECT_EQ(good.pq->confirmdecode(1, 1, kCorners, 20), 0);
}

TEST(Confirmation, ReservationsByType) {
    Lines c39;
    c39.line(4, 100);
    c39.line(5, 100, true, false);
    c39.line(6, 100);
    // Type 2 accepts the read with a reservation and records the flag and type as the candidate;
    // type 1 rejects the same lines outright.
    EXPECT_EQ(c39.pq->confirmdecode(2, 1, kCorners, 20), CHECKSUM_FAILED);
    EXPECT_EQ(c39.pq->CandFlags, CHECKSUM_FAILED);
    EXPECT_EQ(c39.pq->CandType, 2);
    EXPECT_EQ(c39.pq->confirmdecode(1, 1, kCorners, 20), -1) << "Code 128 has a mandatory check";

    Lines noQuiet;
    for (int j = 3; j < 6; ++j)
        noQuiet.line(j, 100, false);
    EXPECT_EQ(noQuiet.pq->confirmdecode(1, 1, kCorners, 20), NOT_QUIET_ZONE);

    Lines i25;
    i25.line(4, 100, true, true, "12");
    i25.line(5, 100, false, true, "12");
    // The second argument is 0 here, and the only agreeing line lacks a quiet zone.
    EXPECT_EQ(i25.pq->confirmdecode(4, 0, kCorners, 20), NOT_CONFIRMED) << "confirmed by the neighbour only";

    Lines other;
    other.line(4, 100);
    // A line with different text does not confirm the first.
    other.line(7, 100, true, true, "ABCDEX");
    EXPECT_EQ(other.pq->confirmdecode(1, 1, kCorners, 20), -1);
}

TEST(Confirmation, AverageSkipsLinesThatDidNotDecode) {
    auto pq = std::make_unique<ParamQuality>();
    pq->init(0);
    // The third line did not decode and carries overall 0; a mean of 4 shows it was left out.
    for (int j = 0; j < 3; ++j) {
        pq->Values[0][j].Decode = j < 2 ? 4.0f : 0.0f;
        pq->Grades[0][j].Decode = pq->Values[0][j].Decode;
        pq->Grades[0][j].Overall = j < 2 ? 4.0f : 0.0f;
    }
    pq->average();
    EXPECT_EQ(pq->Average[0].Overall, 4);
    EXPECT_EQ(pq->Average[0].Decode, 4);
}

} // namespace
