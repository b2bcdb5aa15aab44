#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PDF417/convert.h"
#include "PDF417/reed_solomon.h"
#include "pdf417_symbols.h"

namespace {

using pdf417test::ReadSymbol;

// The linear engine's text field: 256 bytes shared with the DataBar data before the component.
constexpr int LinearTextCapacity = 256;

struct ComponentCase {
    const char* name;
    int symbology;
    int componentType; // zint option_1: 1 CC-A, 2 CC-B, 3 CC-C
    const char* primary;
    const char* data; // GS1 element strings, AIs in brackets
    std::string expected;
};

std::string describe(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        out += c == 0x0F ? std::string("<FNC1>") : std::string(1, static_cast<char>(c));
    return out;
}

class CompositeComponents : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(CompositeComponents, ZintComponentCorrectsAndDecodes) {
    const ComponentCase cc = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = cc.symbology;
    spec.option1 = cc.componentType;
    spec.inputMode = GS1_MODE;
    spec.primary = cc.primary;
    spec.data = cc.data;
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    const ReadSymbol read = pdf417test::readComponent(matrix);
    ASSERT_TRUE(read.ok) << read.error;
    const int n = static_cast<int>(read.codewords.size());
    const int k = cc.componentType == 3 ? pdf417test::ecCount(read.ecLevel)
                                        : pdf417test::componentCheckCount(read.codewords);
    ASSERT_GE(k, 2);

    // Two codewords erased and one changed, as the composite gatherer hands them over: no stop source.
    auto rs = std::make_unique<T_RS>();
    auto cv = std::make_unique<TConvert>();
    for (int i = 0; i < n; ++i)
        cv->Codewords[i] = read.codewords[static_cast<size_t>(i)];
    if (k >= 4) {
        cv->Codewords[0] = 0;
        cv->Codewords[n - 1] = 0;
        rs->AddErasure(n - 1);
        rs->AddErasure(0);
        if (k >= 6) cv->Codewords[n / 2] = (cv->Codewords[n / 2] + 1) % 929;
    }
    cv->SwapPDFWords(n - 1);
    int result = 0;
    ASSERT_GE(rs->DeCode_Berlecamp_Erasure_PDF(n - k, k, cv->Codewords, result), 0);
    cv->SwapPDFWords(n - 1);
    ASSERT_TRUE(std::equal(read.codewords.begin(), read.codewords.end(), cv->Codewords));

    int converted = 0;
    if (cc.componentType == 3)
        converted = cv->ConvertPDFArray();
    else if (cc.componentType == 2)
        converted = cv->ConvertPDFArrayMicro(n - k);
    else
        converted = cv->ConvertPDFArrayMicroVariant(n - k);
    ASSERT_EQ(converted, 1);
    EXPECT_TRUE(cv->HasLinkage() || cv->IsVariant());

    char text[LinearTextCapacity] = "0112345678901231|";
    int length = 17;
    cv->Decodation(text, length, LinearTextCapacity);
    EXPECT_EQ(describe(std::string(text, static_cast<size_t>(length))),
              describe("0112345678901231|" + cc.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Zint, CompositeComponents,
    ::testing::Values(
        ComponentCase{"CcaLot", BARCODE_DBAR_EXP_CC, 1, "[01]12345678901231", "[10]ABC123", "10ABC123"},
        ComponentCase{"CcaDateAndLot", BARCODE_DBAR_EXP_CC, 1, "[01]12345678901231", "[17]280807[10]LOT5",
                      "17280807"
                      "10LOT5"},
        ComponentCase{"CcaProductionDate", BARCODE_DBAR_OMN_CC, 1, "1234567890123", "[11]991231", "11991231"},
        ComponentCase{"CcaGeneral", BARCODE_DBAR_EXP_CC, 1, "[01]12345678901231", "[21]12345", "2112345"},
        ComponentCase{"CcaDateOnly", BARCODE_DBAR_EXP_CC, 1, "[01]12345678901231", "[17]010203", "17010203"},
        ComponentCase{"CcaSerialAfterLot", BARCODE_EANX_CC, 1, "331234567890", "[10]12[21]AB-c.d",
                      "1012\x0F"
                      "21AB-c.d"},
        ComponentCase{"CcbLotAndSerial", BARCODE_DBAR_EXP_CC, 2, "[01]12345678901231", "[10]ABC123[21]XYZ",
                      "10ABC123\x0F"
                      "21XYZ"},
        ComponentCase{"CcbLowerCase", BARCODE_GS1_128_CC, 2, "[01]12345678901231", "[21]abc!def%ghi 42",
                      "21abc!def%ghi 42"},
        ComponentCase{"CccLong", BARCODE_GS1_128_CC, 3, "[01]12345678901231",
                      "[10]ABC123[21]XYZ[400]ORDER/0042-A[91]some lower case text with spaces",
                      "10ABC123\x0F"
                      "21XYZ\x0F"
                      "400ORDER/0042-A\x0F"
                      "91some lower case text with spaces"}),
    [](const auto& info) { return std::string(info.param.name); });

// A composite bit stream written bit by bit, carried as the bytes of a CC-B component: the linkage
// codeword 920 and one byte shift (913) per byte. Zero bits pad the last byte.
class BitStream {
  public:
    BitStream& put(int value, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            bits_.push_back((value >> i) & 1);
        return *this;
    }

    std::string decode() const {
        auto cv = std::make_unique<TConvert>();
        int n = 0;
        cv->Codewords[n++] = TConvert::PDF_920;
        for (size_t i = 0; i < bits_.size(); i += 8) {
            int byte = 0;
            for (size_t j = i; j < i + 8; ++j)
                byte = byte * 2 + (j < bits_.size() ? bits_[j] : 0);
            cv->Codewords[n++] = TConvert::PDFByteShift;
            cv->Codewords[n++] = byte;
        }
        EXPECT_EQ(cv->ConvertPDFArrayMicro(n), 1);
        char text[LinearTextCapacity];
        int length = 0;
        cv->Decodation(text, length, LinearTextCapacity);
        return std::string(text, static_cast<size_t>(length));
    }

  private:
    std::vector<int> bits_;
};

// Method prefixes: 0 general purpose, 10 date and batch, 11 AI 90.
BitStream general() {
    return BitStream().put(0, 1);
}
BitStream method10() {
    return BitStream().put(2, 2);
}
BitStream method11() {
    return BitStream().put(3, 2);
}

// Numeric pairs 11 d1 + d2 + 8 in 7 bits (10 = FNC1); 0000 latches to alphanumeric.
BitStream& pair(BitStream& b, int d1, int d2) {
    return b.put(11 * d1 + d2 + 8, 7);
}

TEST(CompositeDecodation, MethodTenWithDateAndNoBatch) {
    // Date 10983 (first two bits 00), AI bit 1 = 17, then the 9-bit end value 15.
    EXPECT_EQ(method10().put(10983, 16).put(1, 1).put(15, 9).decode(), "17280807");
    EXPECT_EQ(method10().put(10983, 16).put(0, 1).put(15, 9).decode(), "11280807");
}

TEST(CompositeDecodation, MethodTenBatchFollowsWithItsAI) {
    BitStream noDate = method10().put(3, 2);
    pair(noDate, 1, 2);
    pair(noDate, 3, 4);
    EXPECT_EQ(noDate.decode(), "101234");
    BitStream dated = method10().put(10983, 16).put(1, 1);
    pair(dated, 5, 6);
    EXPECT_EQ(dated.decode(), "17280807"
                              "1056");
}

TEST(CompositeDecodation, MethodElevenDataIdentifiers) {
    // Alphanumeric compaction (0), no further AI (0), identifier 31 with number 100 and letter A, then
    // an end of data: alphanumeric FNC1 (01111) then numeric 18 ("0" FNC1) ends.
    EXPECT_EQ(method11().put(0, 1).put(0, 1).put(31, 5).put(100, 10).put(0, 5).put(15, 5).put(18, 7).decode(),
              "90100A");
    // Identifier 10 with table letter 1 (D); 0 with letter 15 (Z).
    EXPECT_EQ(method11().put(0, 1).put(0, 1).put(10, 5).put(1, 4).put(15, 5).put(18, 7).decode(), "9010D");
    EXPECT_EQ(method11().put(0, 1).put(0, 1).put(0, 5).put(15, 4).put(15, 5).put(18, 7).decode(), "90Z");
    // 31 with the largest number, 1,023, and no letter (value 31 >= 26).
    EXPECT_EQ(
        method11().put(0, 1).put(0, 1).put(31, 5).put(1023, 10).put(31, 5).put(15, 5).put(18, 7).decode(),
        "901023");
    // The AI flags: 1 1 = 8004, 1 0 = 21, written right after the 90.
    EXPECT_EQ(method11().put(0, 1).put(3, 2).put(0, 5).put(0, 4).put(15, 5).put(18, 7).decode(), "908004B");
    EXPECT_EQ(method11().put(0, 1).put(2, 2).put(0, 5).put(0, 4).put(15, 5).put(18, 7).decode(), "9021B");
}

TEST(CompositeDecodation, MethodElevenAlphabeticCompaction) {
    // Compaction 11: letters in 5 bits, digits as 6-bit 52..61, 31 ends.
    BitStream b = method11().put(3, 2).put(0, 1).put(0, 5).put(0, 4);
    b.put(2, 5).put(25, 5).put(52 + 7, 6).put(31, 5);
    EXPECT_EQ(b.decode(), "90BCZ7");
    // Compaction 10: numeric.
    BitStream n = method11().put(2, 2).put(0, 1).put(0, 5).put(0, 4);
    pair(n, 4, 2);
    EXPECT_EQ(n.decode(), "90B42");
}

TEST(CompositeDecodation, GeneralPurposeModes) {
    // Numeric pairs, FNC1 as a digit, then latch to alphanumeric (0000): 57 is "Z", 58..62 "*,-./",
    // 5..14 digits, FNC1 (15) latches back to numeric.
    BitStream b = general();
    pair(b, 0, 0);
    pair(b, 9, 10);
    b.put(0, 4).put(57, 6).put(58, 6).put(62, 6).put(5 + 3, 5).put(15, 5);
    pair(b, 1, 2);
    EXPECT_EQ(b.decode(), "009\x0F"
                          "Z*/3\x0F"
                          "12");
    // Alphanumeric 00100 latches to ISO/IEC 646: 64 is "A", 90 "a", 232 "!", 251 "_", 252 space;
    // FNC1 keeps the mode; 253 latches to numeric.
    BitStream iso = general();
    iso.put(0, 4).put(4, 5).put(64, 7).put(90, 7).put(115, 7).put(232, 8).put(15, 5).put(251, 8).put(252, 8);
    iso.put(253, 8);
    pair(iso, 7, 7);
    EXPECT_EQ(iso.decode(), "Aaz!\x0F"
                            "_ 77");
    // Numeric 18 ends the data at once.
    BitStream end = general();
    pair(end, 4, 4);
    end.put(18, 7);
    pair(end, 5, 5);
    EXPECT_EQ(end.decode(), "44");
}

TEST(CompositeDecodation, PlainDataIsCopiedByteForByte) {
    auto cv = std::make_unique<TConvert>();
    const int codewords[] = {TConvert::PDFByteLatch901, 0, 15, 65, 255};
    std::copy(std::begin(codewords), std::end(codewords), cv->Codewords);
    ASSERT_EQ(cv->ConvertPDFArrayMicro(5), 1);
    char text[16];
    int length = 0;
    cv->Decodation(text, length, sizeof text);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), std::string("\0\x0F"
                                                                          "A\xFF",
                                                                          4));
}

TEST(CompositeBitReader, ReadsEndAtTheBitCountAndNeverBeforeZero) {
    auto cv = std::make_unique<TConvert>();
    // A CC-A component of three codewords packs a 29-bit value into 4 bytes.
    const long long value = 0x1ABCDEF5;
    cv->Codewords[0] = static_cast<int>(value / (928 * 928));
    cv->Codewords[1] = static_cast<int>(value / 928 % 928);
    cv->Codewords[2] = static_cast<int>(value % 928);
    ASSERT_EQ(cv->ConvertPDFArrayMicroVariant(3), 1);
    EXPECT_EQ(cv->BitCount(), 29);
    EXPECT_EQ(cv->ByteCount(), 4);
    for (int i = 28; i >= 0; --i) {
        ASSERT_FALSE(cv->EndOfBits());
        EXPECT_EQ(cv->GetBit(), static_cast<int>((value >> i) & 1)) << i;
    }
    EXPECT_TRUE(cv->EndOfBits()) << "the last bit sets the end";
    EXPECT_EQ(cv->GetBits(12), 0);
    EXPECT_TRUE(cv->EndOfBits());
    cv->BackBits(-4);
    EXPECT_TRUE(cv->EndOfBits()) << "a negative step does not move";
    cv->BackBits(1000);
    EXPECT_FALSE(cv->EndOfBits());
    EXPECT_EQ(cv->GetBits(5), static_cast<int>(value >> 24)) << "back at bit 0, not before it";
    EXPECT_EQ(cv->GetBits(3, 2), 3 * 4 + static_cast<int>((value >> 22) & 3));
}

TEST(CompositeVariant, AModeCodewordFirstIsTakenAsIts) {
    auto cv = std::make_unique<TConvert>();
    // 900 first: text, not packing.
    cv->Codewords[0] = TConvert::PDFTextLatch;
    cv->Codewords[1] = 1;
    ASSERT_EQ(cv->ConvertPDFArrayMicroVariant(2), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cv->ConvertedBytes())), "AB");
    // 920 first: linkage, and the packing still starts at codeword 0.
    cv->Codewords[0] = TConvert::PDF_920;
    cv->Codewords[1] = 5;
    cv->Codewords[2] = 6;
    ASSERT_EQ(cv->ConvertPDFArrayMicroVariant(3), 1);
    EXPECT_TRUE(cv->HasLinkage());
    EXPECT_EQ(cv->BitCount(), 29);
    // 920 as a leading digit overflows 29 bits: the low 29 are written.
    EXPECT_EQ(cv->GetBits(29), ((920 * 928 + 5) * 928 + 6) & ((1 << 29) - 1));
    // A reserved codeword first fails.
    cv->Codewords[0] = 910;
    EXPECT_EQ(cv->ConvertPDFArrayMicroVariant(3), 0);
}

TEST(CompositeBitReader, AnEmptyStreamDecodesToNothing) {
    // Only the linkage codeword: no bits at all; the reader must end at once.
    auto cv = std::make_unique<TConvert>();
    cv->Codewords[0] = TConvert::PDF_920;
    ASSERT_EQ(cv->ConvertPDFArrayMicro(1), 1);
    EXPECT_EQ(cv->BitCount(), 0);
    char text[8] = "DATA|";
    int length = 5;
    cv->Decodation(text, length, sizeof text);
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(text, "DATA|");
}

TEST(CompositeBitReader, LongStreamsStopAtTheFieldCapacity) {
    BitStream b = general();
    b.put(0, 4).put(4, 5);
    for (int i = 0; i < 400; ++i)
        b.put(90 + i % 26, 7);
    const std::string text = b.decode();
    EXPECT_EQ(text.size(), static_cast<size_t>(LinearTextCapacity - 1));
}

} // namespace
