// The number, point, image and text types the Aztec decoder is written on.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "aztec/az_types.h"

using az::xFloat;

// Positive values round halves up (0.5 → 1, 2.5 → 3). Negative values truncate toward zero, so
// -1.6 gives -1 and -0.5 gives 0.
TEST(XFloat, RoundsHalvesUpAndTruncatesTowardZero) {
    EXPECT_EQ(static_cast<int>(xFloat(0.49f)), 0);
    EXPECT_EQ(static_cast<int>(xFloat(0.5f)), 1);
    EXPECT_EQ(static_cast<int>(xFloat(2.5f)), 3);
    EXPECT_EQ(static_cast<int>(xFloat(-0.5f)), 0);
    EXPECT_EQ(static_cast<int>(xFloat(-1.5f)), -1);
    EXPECT_EQ(static_cast<int>(xFloat(-1.6f)), -1);
    EXPECT_EQ(static_cast<int>(xFloat(-2.7f)), -2);
}

// NaN and -inf convert to a large negative int and +inf to a large positive one. A finite float
// beyond the int range (3e9) gives the same value as +inf.
TEST(XFloat, NonFiniteValuesSaturateFarOutside) {
    const float inf = std::numeric_limits<float>::infinity();
    const int nan = static_cast<int>(xFloat(std::nanf("")));
    const int big = static_cast<int>(xFloat(inf));
    const int small = static_cast<int>(xFloat(-inf));
    EXPECT_LT(nan, -1000000);
    EXPECT_GT(big, 1000000);
    EXPECT_LT(small, -1000000);
    // Differences of two saturated values stay representable.
    EXPECT_GT(static_cast<long long>(big) - small, 0);
    EXPECT_EQ(static_cast<int>(xFloat(3e9f)), big);
}

// 1.0f and the next float above it must stay distinct. NaN compares false and unequal, even
// against itself, as IEEE floats do.
TEST(XFloat, ComparesExactly) {
    const float a = 1.0f;
    const float b = std::nextafter(a, 2.0f);
    EXPECT_NE(xFloat(a), xFloat(b));
    EXPECT_LT(xFloat(a), xFloat(b));
    const xFloat nan(std::nanf(""));
    EXPECT_FALSE(nan < xFloat(0));
    EXPECT_FALSE(nan > xFloat(0));
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

TEST(Points, NormaOfVectors) {
    EXPECT_FLOAT_EQ(az::Norma(xFloat(3), xFloat(4)).value, 5);
    EXPECT_FLOAT_EQ(az::Norma(az::T_int_Delta_Point(-3, 4)).value, 5);
    az::T_int_Point p;
    p = az::T_xFloat_Point(xFloat(2.5f), xFloat(-0.6f));
    EXPECT_EQ(p, az::T_int_Point(3, 0));
}

// A requested size larger than the storage is cut to 100 × 50. Get returns null for any row
// outside 0 .. RowQ - 1, and for every row of an image with no rows.
TEST(ByteImage, ClampsSizeToStorageAndRefusesRowsOutside) {
    az::ovByteArray2D a(100, 50);
    a.SetRowCol(200, 80);
    EXPECT_EQ(a.RowQ(), 100);
    EXPECT_EQ(a.ColQ(), 50);
    EXPECT_NE(a.Get(99), nullptr);
    EXPECT_EQ(a.Get(100), nullptr);
    EXPECT_EQ(a.Get(-1), nullptr);
    az::ovByteArray2D none(0, 10);
    EXPECT_EQ(none.Get(0), nullptr);
}

// Setting the same maximum size keeps the pixels. A larger one provides storage for 8 rows while
// RowQ stays at 4.
TEST(ByteImage, SetMaxSizeKeepsContentsOnlyForTheSameSize) {
    az::ovByteArray2D a(4, 4);
    a.SetRowCol(4, 4);
    a[2][3] = 77;
    a.SetMaxSize(4, 4);
    EXPECT_EQ(a[2][3], 77);
    a.SetMaxSize(8, 8);
    EXPECT_EQ(a.RowQ(), 4);
    EXPECT_NE(a.Get(7), nullptr);
}

// A new string has a null buffer. 63 bytes plus the terminator fit in 64; 64 bytes need 65, so the
// capacity grows to 128. Clear only resets the length, leaving the old bytes in place. An appended
// '\0' counts toward the length.
TEST(Text, CapacityGrowsInSixtyFourByteSteps) {
    az::ovBaseString<char> s;
    EXPECT_EQ(s.c_str(), nullptr);
    std::string bytes(63, 'x');
    s = bytes.c_str();
    EXPECT_EQ(s.GetCapacity(), 64);
    bytes += 'y';
    s = bytes.c_str();
    EXPECT_EQ(s.GetCapacity(), 128);
    EXPECT_EQ(s.GetLength(), 64);
    EXPECT_EQ(s.c_str()[64], 0);
    s.Clear();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.c_str()[0], 'x');
    s.Add('\0');
    EXPECT_EQ(s.GetLength(), 1);
}

// Add with a count takes only that many characters ("CD" of "CDE"). Assigning a null pointer
// empties the string.
TEST(Text, AddAppendsAndSelfAssignmentKeepsText) {
    az::ovBaseString<char> s;
    s.Add("AB");
    s.Add("CDE", 2);
    EXPECT_EQ(std::string(s.c_str(), s.GetLength()), "ABCD");
    s = s;
    EXPECT_EQ(std::string(s.c_str(), s.GetLength()), "ABCD");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
}

// Both ends are inclusive. An odd-length range leaves its middle element in place, and a range of
// one element changes nothing.
TEST(SwapArray, ReversesTheRangeInPlace) {
    unsigned short a[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    az::SwapArray(a, 0, 9);
    EXPECT_EQ(a[0], 9);
    EXPECT_EQ(a[9], 0);
    unsigned short b[7] = {0, 1, 2, 3, 4, 5, 6};
    az::SwapArray(b, 0, 6);
    EXPECT_EQ(b[0], 6);
    EXPECT_EQ(b[3], 3);
    unsigned short c[1] = {5};
    az::SwapArray(c, 0, 0);
    EXPECT_EQ(c[0], 5);
}
