// Code 93: element widths of encoded symbols to text, and rendered symbols through the public interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "support/linear_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

zt::ModuleMatrix code93(const std::string& data) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_CODE93;
    spec.data = data;
    spec.height = 30;
    return zt::encodeOrFail(spec);
}

struct Read {
    int answer;
    std::string text;
    bool checkOk;
    bool reversed;
};

Read decode(std::vector<float> widths, bool reverse = false, int smartMode = 0) {
    auto d = std::make_unique<T_L_Decoder>();
    d->SmartMode = smartMode;
    d->ParamQ = 1;
    if (reverse) std::reverse(widths.begin(), widths.end());
    d->ElemCount = static_cast<int>(widths.size());
    std::copy(widths.begin(), widths.end(), d->Widths);
    float decodability = -1;
    bool checkOk = false;
    Read r{};
    r.answer = d->decodeCode93(decodability, checkOk);
    r.text.assign(d->Text, static_cast<size_t>(r.answer > 0 ? d->TextLen : 0));
    r.checkOk = checkOk;
    r.reversed = d->Reversed;
    if (r.answer > 0) {
        EXPECT_FLOAT_EQ(decodability, 1.0f) << "exact widths";
        EXPECT_EQ(d->SpanFirst, 0);
        EXPECT_EQ(d->SpanLast, static_cast<int>(widths.size()));
    }
    return r;
}

TEST(Code93, ChecksAndShiftsBothWays) {
    // 25 data characters: the C weights start again after 20, the K weights after 15.
    const std::string data[] = {"TEST", "a:b%c\x01", "ABCDEFGHIJKLMNOPQRSTUVWXY"};
    for (const std::string& d : data)
        for (bool reverse : {false, true}) {
            const Read r = decode(zt::elementWidths(code93(d)), reverse);
            EXPECT_EQ(r.answer, 16) << d;
            EXPECT_EQ(r.text, d);
            EXPECT_TRUE(r.checkOk) << d;
            EXPECT_EQ(r.reversed, reverse);
        }
}

TEST(Code93, WrongCheckCharacterClearsTheFlag) {
    // The same characters as TEST but with the check characters of TESU.
    std::vector<float> w = zt::elementWidths(code93("TEST"));
    const std::vector<float> other = zt::elementWidths(code93("TESU"));
    std::copy(other.end() - 19, other.end() - 7, w.end() - 19);
    const Read r = decode(w);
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
    for (int angle = 0; angle < 360; angle += 45) {
        zt::Placement p;
        p.moduleSize = 2;
        p.quietZone = 12;
        p.angle = static_cast<float>(angle);
        zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
        const zt::LinearRun run = zt::runLinear(r.image);
        for (const zt::LinearSymbol& s : run.symbols) {
            EXPECT_EQ(s.text, "Code 93/x");
            EXPECT_EQ(s.type, 16);
            reads += s.text == "Code 93/x";
        }
    }
    EXPECT_EQ(reads, 8);
}

} // namespace
