#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>

#include "PDF417/reed_solomon.h"
#include "pdf417_symbols.h"

namespace {

using pdf417test::encodeAndRead;
using pdf417test::ReadSymbol;

// Symbols drawn by libzint from random bytes at random widths and levels: every character they show
// must read back to a codeword in the cluster of its row (checked by the reader), the codewords must
// form a clean Reed-Solomon sequence and start with the right length descriptor, and together the
// symbols must show every value of every cluster.
TEST(SymbolTableAgainstZint, EveryCharacterOfEveryClusterReadsBack) {
    std::mt19937 rng(417);
    std::set<std::pair<int, int>> shown;
    auto rs = std::make_unique<T_RS>();
    int symbols = 0;
    for (; symbols < 200 && shown.size() < 3u * 929u; ++symbols) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_PDF417;
        spec.option1 = 3 + static_cast<int>(rng() % 6);
        spec.option2 = 5 + static_cast<int>(rng() % 26);
        spec.data.resize(50 + rng() % 350); // fits level 8 (512 check codewords)
        for (char& ch : spec.data)
            ch = static_cast<char>(rng() & 0xFF);
        const ReadSymbol read = encodeAndRead(spec);
        ASSERT_TRUE(read.ok) << read.error;
        const int n = static_cast<int>(read.codewords.size());
        const int k = pdf417test::ecCount(read.ecLevel);
        ASSERT_EQ(read.ecLevel, spec.option1);
        ASSERT_LE(read.codewords[0], n - k);
        std::vector<int> power(read.codewords.rbegin(), read.codewords.rend());
        int result = 0;
        ASSERT_EQ(rs->DeCode_Berlecamp_Erasure_PDF(n - k, k, power.data(), nullptr, 0, result), 0);
        for (int i = 0; i < n; ++i)
            shown.insert({3 * (i / read.columns % 3), read.codewords[static_cast<size_t>(i)]});
    }
    EXPECT_EQ(shown.size(), 3u * 929u) << "after " << symbols << " symbols";
}

} // namespace
