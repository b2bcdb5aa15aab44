// What a decode reports when a candidate fails: the status of the attempt that got furthest, the
// diagnosis record, and the record of a good symbol replacing an earlier failure.
#include <random>
#include <utility>
#include <vector>

#include "qr_image_read.h"

namespace {

const zt::Finish plain;

zt::Placement upright(float moduleSize = 4) {
    zt::Placement p;
    p.moduleSize = moduleSize;
    p.quietZone = 4;
    return p;
}

void flip(zt::ModuleMatrix& m, int r, int c) {
    m.dark[static_cast<size_t>(r) * m.cols + c] ^= 1;
}

// A version 1-L symbol whose bottom-right 12 x 12 modules (18 codewords' worth, no function pattern)
// are inverted: far beyond what its 7 check codewords correct.
zt::ModuleMatrix unreadable(const std::string& data) {
    zt::SymbolSpec spec;
    spec.data = data;
    spec.option1 = 1;
    spec.option2 = 1;
    zt::ModuleMatrix m = zt::encodeOrFail(spec);
    for (int r = 9; r < 21; ++r)
        for (int c = 9; c < 21; ++c)
            flip(m, r, c);
    return m;
}

TEST(QrStatus, ReedSolomonFailureKeepsTheDiagnosis) {
    const zt::ModuleMatrix m = unreadable("BROKEN");
    const zt::Rendered r = zt::renderAlone(m, upright(), plain, 8);
    const zt::QrRun run = zt::runQr(r.image, qrt::options(1, 1, 3, 1));
    EXPECT_EQ(run.returned, 1);
    EXPECT_EQ(run.image.Status, 4);
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(run.records[0].info.Corrected, -13);
    EXPECT_EQ(run.records[0].info.Version, 1);
    EXPECT_EQ(run.records[0].info.Quality.DecodeGrade, 0);
    EXPECT_EQ(run.records[0].info.Quality.OverallGrade, 0);
    qrt::expectCorners(run.records[0].info, r.corners, false, 4);
}

// Module of each format bit, bit 14 first, in both copies of an N-module symbol.
std::vector<std::pair<int, int>> formatCells(int copy, int n) {
    if (copy == 0)
        return {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    std::vector<std::pair<int, int>> cells;
    for (int i = 1; i <= 7; ++i)
        cells.push_back({n - i, 8});
    for (int i = 8; i >= 1; --i)
        cells.push_back({8, n - i});
    return cells;
}

// The 32 format codewords as printed: BCH(15,5) with generator 0x537, masked with 0x5412.
std::vector<int> formatCodewords() {
    std::vector<int> words;
    for (int data = 0; data < 32; ++data) {
        int r = data << 10;
        for (int bit = 14; bit >= 10; --bit)
            if (r & (1 << bit)) r ^= 0x537 << (bit - 10);
        words.push_back(((data << 10) | r) ^ 0x5412);
    }
    return words;
}

TEST(QrStatus, UnreadableFormatInformation) {
    zt::SymbolSpec spec;
    spec.data = "FORMAT";
    zt::ModuleMatrix m = zt::encodeOrFail(spec);
    const int n = m.cols;
    const std::vector<int> codewords = formatCodewords();
    auto read = [&m, n](int copy, bool transposed) {
        int word = 0;
        for (const auto& [r, c] : formatCells(copy, n))
            word = (word << 1) | (transposed ? m.at(c, r) : m.at(r, c));
        return word;
    };
    auto farFromEvery = [&codewords](int word) {
        for (int c : codewords)
            if (__builtin_popcount(word ^ c) <= 3) return false;
        return true;
    };
    // A word that no reading, as printed or transposed, can correct into a codeword.
    bool found = false;
    for (int w = 0; w < (1 << 15) && !found; ++w) {
        for (int copy = 0; copy < 2; ++copy) {
            const auto cells = formatCells(copy, n);
            for (int i = 0; i < 15; ++i)
                m.dark[static_cast<size_t>(cells[i].first) * n + cells[i].second] = (w >> (14 - i)) & 1;
        }
        found = farFromEvery(read(0, false)) && farFromEvery(read(1, false)) && farFromEvery(read(0, true)) &&
                farFromEvery(read(1, true));
    }
    ASSERT_TRUE(found);
    const zt::Rendered r = zt::renderAlone(m, upright(), plain, 8);
    const zt::QrRun run = zt::runQr(r.image);
    EXPECT_EQ(run.returned, 1);
    EXPECT_EQ(run.image.Status, 3);
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(run.records[0].info.ECLevel, '?');
    EXPECT_EQ(run.records[0].info.Corrected, -1);
}

// A failing symbol and a readable one: the readable one replaces the diagnosis.
TEST(QrStatus, DecodedSymbolDropsTheFailure) {
    zt::Canvas canvas(380, 200, 235);
    zt::Placement p = upright();
    p.x = 90;
    p.y = 100;
    canvas.place(unreadable("BROKEN"), p);
    zt::SymbolSpec spec;
    spec.data = "GOOD ONE";
    p.x = 280;
    canvas.place(zt::encodeOrFail(spec), p);
    const zt::QrRun run = zt::runQr(canvas.finish(plain), qrt::options(2));
    EXPECT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(qrt::text(run.records[0]), "GOOD ONE");
    EXPECT_GE(run.records[0].info.Corrected, 0);
}

// Two failing symbols: whichever the search meets first, the status and the diagnosis record are those
// of the one that got further (Reed-Solomon, not the format information).
TEST(QrStatus, FurthestFailureIsReported) {
    zt::ModuleMatrix noFormat = zt::encodeOrFail([] {
        zt::SymbolSpec spec;
        spec.data = "FORMAT";
        return spec;
    }());
    for (int i = 0; i <= 8; ++i)
        if (i != 6) {
            noFormat.dark[static_cast<size_t>(8) * noFormat.cols + i] = 0;
            noFormat.dark[static_cast<size_t>(i) * noFormat.cols + 8] = 0;
        }
    for (int i = 0; i < 8; ++i) {
        noFormat.dark[static_cast<size_t>(8) * noFormat.cols + noFormat.cols - 1 - i] = 0;
        if (i < 7) noFormat.dark[static_cast<size_t>(noFormat.rows - 1 - i) * noFormat.cols + 8] = 0;
    }
    for (const bool formatFirst : {true, false}) {
        zt::Canvas canvas(380, 200, 235);
        zt::Placement p = upright();
        p.y = 100;
        p.x = formatFirst ? 90 : 280;
        canvas.place(noFormat, p);
        p.x = formatFirst ? 280 : 90;
        canvas.place(unreadable("BROKEN"), p);
        const zt::QrRun run = zt::runQr(canvas.finish(plain), qrt::options(2));
        EXPECT_EQ(run.image.Status, 4);
        ASSERT_EQ(run.image.SymbolCount, 1);
        EXPECT_EQ(run.records[0].info.Corrected, -13);
    }
}

// Micro QR failures are diagnosed like QR Code ones, and the furthest stage holds across both paths.
zt::ModuleMatrix microM3(const std::string& data) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_MICROQR;
    spec.option1 = 1;
    spec.option2 = 3;
    spec.data = data;
    return zt::encodeOrFail(spec);
}

// Format information that neither reading, as printed or transposed, can correct into a codeword: the
// finder is there, but no grid can be built.
zt::ModuleMatrix microWithoutFormat() {
    zt::ModuleMatrix m = microM3("NO FORMAT");
    std::vector<int> codewords; // BCH(15,5) with generator 0x537, masked with 0x4445
    for (int data = 0; data < 32; ++data) {
        int r = data << 10;
        for (int bit = 14; bit >= 10; --bit)
            if (r & (1 << bit)) r ^= 0x537 << (bit - 10);
        codewords.push_back(((data << 10) | r) ^ 0x4445);
    }
    // Module of format bit b: (b + 1, 8) for bits 0..7, (8, 15 - b) for bits 8..14.
    auto cell = [](int bit, bool transposed) {
        const int r = bit < 8 ? bit + 1 : 8, c = bit < 8 ? 8 : 15 - bit;
        return transposed ? std::make_pair(c, r) : std::make_pair(r, c);
    };
    auto farFromEvery = [&codewords](int word) {
        for (int c : codewords)
            if (__builtin_popcount(word ^ c) <= 3) return false;
        return true;
    };
    for (int w = 0; w < (1 << 15); ++w) {
        for (int bit = 0; bit < 15; ++bit) {
            const auto [r, c] = cell(bit, false);
            m.dark[static_cast<size_t>(r) * m.cols + c] = (w >> bit) & 1;
        }
        int transposed = 0;
        for (int bit = 0; bit < 15; ++bit) {
            const auto [r, c] = cell(bit, true);
            transposed |= m.at(r, c) << bit;
        }
        if (farFromEvery(w) && farFromEvery(transposed)) return m;
    }
    ADD_FAILURE() << "no format word far from every codeword";
    return m;
}

// The data region below the format row inverted: far more than M3-L corrects.
zt::ModuleMatrix microUnreadable() {
    zt::ModuleMatrix m = microM3("BROKEN");
    for (int r = 9; r < m.rows; ++r)
        for (int c = 1; c < m.cols; ++c)
            flip(m, r, c);
    return m;
}

struct MicroFailureCase {
    const char* name;
    bool microFormatBroken;
    bool microDataBroken;
    bool qrDataBroken;
    int kinds;
    int status;
    int micro; // Micro flag of the diagnosis record
};

class QrMicroStatus : public testing::TestWithParam<MicroFailureCase> {};

TEST_P(QrMicroStatus, FurthestStageOfEitherPath) {
    const MicroFailureCase& c = GetParam();
    for (const bool microFirst : {true, false}) {
        zt::Canvas canvas(380, 200, 235);
        zt::Placement p = upright();
        p.y = 100;
        p.x = microFirst ? 90 : 280;
        if (c.microFormatBroken) canvas.place(microWithoutFormat(), p);
        if (c.microDataBroken) canvas.place(microUnreadable(), p);
        p.x = microFirst ? 280 : 90;
        if (c.qrDataBroken) canvas.place(unreadable("BROKEN"), p);
        const zt::QrRun run = zt::runQr(canvas.finish(plain), qrt::options(2, 1, 3, 0, c.kinds));
        EXPECT_EQ(run.returned, 1);
        EXPECT_EQ(run.image.Status, c.status) << (microFirst ? "Micro QR left" : "Micro QR right");
        ASSERT_EQ(run.image.SymbolCount, 1);
        EXPECT_EQ(run.records[0].info.Micro, c.micro);
        if (c.status == 4) {
            EXPECT_EQ(run.records[0].info.Corrected, -13);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, QrMicroStatus,
    testing::Values(MicroFailureCase{"MicroFormat", true, false, false, 1, 3, 0},
                    MicroFailureCase{"MicroFormatBothKinds", true, false, false, 2, 3, 0},
                    MicroFailureCase{"MicroReedSolomon", false, true, false, 2, 4, 1},
                    MicroFailureCase{"QrReedSolomonBesideMicroFormat", true, false, true, 2, 4, 0},
                    MicroFailureCase{"QrReedSolomonBesideMicroReedSolomon", false, true, true, 2, 4, 0}),
    [](const testing::TestParamInfo<MicroFailureCase>& info) { return std::string(info.param.name); });

TEST(QrStatus, NoiseReadsNothing) {
    zembra_tools::GrayImage image;
    image.width = 320;
    image.height = 240;
    image.pixels.resize(320 * 240);
    std::mt19937 random(3);
    for (uint8_t& p : image.pixels)
        p = static_cast<uint8_t>(random() % 256);
    for (const TQR_OptMode& o : {qrt::options(), qrt::options(10, 3, 3, 1, 2)}) {
        const zt::QrRun run = zt::runQr(image, o);
        EXPECT_EQ(run.returned, 1);
        EXPECT_NE(run.image.Status, 0);
        EXPECT_LE(run.image.SymbolCount, 1);
    }
}

} // namespace

namespace {

// Results live in the decoder: a decode through one handle replaces what every handle of that decoder
// copies out, while each handle keeps its own image information.
TEST(QrHandles, RecordsAreSharedByTheDecodersHandles) {
    zt::SymbolSpec one, two;
    one.data = "FIRST IMAGE";
    two.data = "SECOND IMAGE";
    zembra_tools::GrayImage first = zt::renderAlone(zt::encodeOrFail(one), upright(), plain, 8).image;
    zembra_tools::GrayImage second = zt::renderAlone(zt::encodeOrFail(two), upright(), plain, 8).image;
    Connect_Total_Decoder();
    void* decoder = Connect_QR_Decoder(0, 0);
    void* a = Create_QR_Options(decoder, qrt::options());
    void* b = Create_QR_Options(decoder, qrt::options(2));
    std::vector<uint8_t*> rows = first.rowPointers();
    ASSERT_EQ(DecodeQR_Bits(a, first.height, first.width, rows.data()), 1);
    const TQR_Info copy = *GetQR_Info(a, 0);
    EXPECT_EQ(copy.Length, 11);
    rows = second.rowPointers();
    ASSERT_EQ(DecodeQR_Bits(b, second.height, second.width, rows.data()), 1);
    EXPECT_EQ(GetQR_ImageInfo(a)->SymbolCount, 1);
    const TQR_Info* now = GetQR_Info(a, 0);
    EXPECT_EQ(now->Length, 12);
    EXPECT_EQ(zt::qrUtf8(std::u16string(reinterpret_cast<const char16_t*>(now->Text), now->Length)),
              "SECOND IMAGE");
    EXPECT_EQ(copy.Length, 11); // a copy already taken keeps its fields
    Disconnect_QR_Decoder(decoder);
}

} // namespace
