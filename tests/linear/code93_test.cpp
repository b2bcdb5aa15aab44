// Code 93: element widths of encoded symbols to text, and rendered symbols through the public interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "linear_reads.h"

namespace {

zt::ModuleMatrix code93(const std::string& data) {
    return lt::symbol(BARCODE_CODE93, data);
}

lt::WidthRead decode(const std::vector<float>& widths, bool reverse = false, int smartMode = 0) {
    const lt::WidthRead r = lt::readWidths(&T_L_Decoder::decodeCode93, widths, reverse, smartMode);
    if (r.answer > 0) {
        EXPECT_FLOAT_EQ(r.decodability, 1.0f) << "exact widths";
        EXPECT_EQ(r.spanFirst, 0);
        EXPECT_EQ(r.spanLast, static_cast<int>(widths.size()));
    }
    return r;
}

TEST(Code93, ChecksAndShiftsBothWays) {
    // 25 data characters: the C weights start again after 20, the K weights after 15.
    const std::string data[] = {"TEST", "a:b%c\x01", "ABCDEFGHIJKLMNOPQRSTUVWXY"};
    for (const std::string& d : data) {
        SCOPED_TRACE(d);
        const std::vector<float> w = zt::elementWidths(code93(d));
        lt::expectBothWays([&](bool reverse) { return decode(w, reverse); }, 16, d, true);
    }
}

TEST(Code93, WrongCheckCharacterClearsTheFlag) {
    // The same characters as TEST but with the check characters of TESU.
    std::vector<float> w = zt::elementWidths(code93("TEST"));
    const std::vector<float> other = zt::elementWidths(code93("TESU"));
    std::copy(other.end() - 19, other.end() - 7, w.end() - 19);
    const lt::WidthRead r = decode(w);
    EXPECT_EQ(r.answer, 16);
    EXPECT_EQ(r.text, "TEST");
    EXPECT_FALSE(r.checkOk);
}

TEST(Code93, ElementCounts) {
    std::vector<float> w = zt::elementWidths(code93("A"));
    ASSERT_EQ(w.size(), 31u);
    EXPECT_EQ(decode(std::vector<float>(w.begin(), w.end() - 1), false, -1).answer, -1) << "30 elements";
    w.push_back(30);
    EXPECT_EQ(decode(w).answer, -1) << "32 elements are refused before reading";
    // An element wider than half its character refuses it.
    std::vector<float> wide = zt::elementWidths(code93("AB"));
    wide[13] *= 6;
    EXPECT_EQ(decode(wide).answer, -1);
}

TEST(Code93, ReadAllAround) {
    const zt::ModuleMatrix m = code93("Code 93/x");
    int reads = 0;
    for (const lt::TurnedRun& turned : lt::readAllAround(m, 2)) {
        for (const zt::LinearSymbol& s : turned.run.symbols) {
            EXPECT_EQ(s.text, "Code 93/x");
            EXPECT_EQ(s.type, 16);
            reads += s.text == "Code 93/x";
        }
    }
    EXPECT_EQ(reads, 8);
}

} // namespace
