// Errors and erasures written into the module matrix of a symbol: corrected up to the limit of its
// error correction, refused one past it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "PDF417/gf929.h"
#include "support/pdf417_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

constexpr int SymbolRows = 12;
constexpr int DataColumns = 4;
constexpr int EcLevel = 3; // 16 error-correction codewords
// Modules before data column 1: start pattern and left row indicator.
constexpr int FirstDataModule = 34;

const std::string Data = "ERRORS AND ERASURES 0123456789 ABCDEFGHIJ";

// The 17 modules of symbol character `value` of `cluster`, bar first.
bool CharacterModules(int cluster, int value, uint8_t* modules) {
    for (int index = 0; index < Word_PDFIndexCount; ++index)
        if (Word_PDFCode[index] == ((cluster << 13) | value)) {
            modules[0] = 1;
            for (int m = 1; m < 16; ++m)
                modules[m] = (index >> (15 - m)) & 1;
            modules[16] = 0;
            return true;
        }
    return false;
}

// Cell k of the data region in reading order (row-major), k = 0.. rows x columns - 1.
void Damage(zt::ModuleMatrix& m, int k, bool erase) {
    const int row = k / DataColumns, column = k % DataColumns;
    const int height = m.rows / SymbolRows;
    uint8_t modules[17] = {};
    // An error: the character of another value in the row's own cluster; an erasure: a blank cell.
    if (!erase) {
        ASSERT_TRUE(CharacterModules(3 * (row % 3), (k * 37 + 11) % 929, modules));
    }
    for (int r = row * height; r < (row + 1) * height; ++r)
        for (int i = 0; i < 17; ++i)
            m.dark[static_cast<size_t>(r) * m.cols + FirstDataModule + 17 * column + i] = modules[i];
}

struct DamageCase {
    int errors, erasures;
    bool reads;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.errors << "errors_" << c.erasures << "erasures";
}

class Pdf417Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Pdf417Damage, CorrectsUpToTheLimit) {
    const DamageCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = Data;
    spec.option1 = EcLevel;
    spec.option2 = DataColumns;
    spec.option3 = SymbolRows;
    zt::ModuleMatrix m = zt::encodeOrFail(spec);
    ASSERT_EQ(m.rows % SymbolRows, 0);
    // Damage spread over the symbol, every third cell.
    for (int i = 0; i < c.errors; ++i)
        Damage(m, 3 * i + 1, false);
    for (int i = 0; i < c.erasures; ++i)
        Damage(m, 3 * (c.errors + i) + 1, true);
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    const zt::Pdf417Run run = zt::runPdf417(zt::renderAlone(m, p, zt::Finish(), 8).image);
    if (c.reads) {
        ASSERT_EQ(run.returned, 1);
        EXPECT_EQ(run.records[0].data, Data);
        EXPECT_EQ(run.records[0].info.Corrections, c.errors + c.erasures);
    } else {
        EXPECT_EQ(run.returned, 0);
        const int code = run.records.at(0).info.ErrorCode;
        EXPECT_TRUE(code == PDF417_ErasuresLimit_Error || code == PDF417_RS_Error) << "code " << code;
        EXPECT_EQ(run.records[0].info.Corrections, 16);
    }
}

// 16 EC codewords: 2 x errors + erasures <= 16 corrects; from 12 erasures on the decoder refuses to try.
INSTANTIATE_TEST_SUITE_P(Limits, Pdf417Damage,
                         ::testing::Values(DamageCase{1, 0, true}, DamageCase{8, 0, true},
                                           DamageCase{9, 0, false}, DamageCase{0, 11, true},
                                           DamageCase{0, 12, false}, DamageCase{3, 10, true},
                                           DamageCase{4, 8, true}, DamageCase{4, 9, false}));

} // namespace
