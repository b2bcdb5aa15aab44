// The PDF417 family's handles, options and records through the public interface.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <tuple>
#include <vector>

#include "support/pdf417_run.h"
#include "support/render.h"
#include "zembra/zembra.h"

namespace {

// A connected handle for one test, freed at the end.
struct Handle {
    void* h = nullptr;
    // Sized for the test images: the default engine holds a 5000 x 5000 image.
    explicit Handle(int rows = 400, int cols = 400) {
        Connect_Total_Decoder();
        h = Connect_PDF417_Decoder(rows, cols);
    }
    ~Handle() { Disconnect_PDF417_Decoder(&h); }
};

TEST(Pdf417Handles, InvalidHandlesAreRefusedEverywhere) {
    int foreign[64] = {};
    // The tag of a handle with no engine behind it.
    unsigned char tagOnly[64] = {'4', '1', '7', 'I', 0, 0, 0, 0};
    for (void* bad :
         {static_cast<void*>(nullptr), static_cast<void*>(foreign), static_cast<void*>(tagOnly)}) {
        unsigned char row[60] = {};
        unsigned char* rows[6] = {row, row, row, row, row, row};
        EXPECT_EQ(Decode_PDF417_Bits(bad, 6, 60, rows), PDF417_NOMEMORY);
        EXPECT_EQ(PDF417_Options_DecodeBitsF1(bad, 1, 60, row), PDF417_NOMEMORY);
        EXPECT_EQ(GetPDF417_ImageInfo(bad), nullptr);
        EXPECT_EQ(GetPDF417_Info(bad, 0), nullptr);
        EXPECT_EQ(PDF417_GetOptions(bad, PDF417_Property_SpeedMode), 0);
        EXPECT_EQ(PDF417_Options_ResultLevel(bad), 0);
        EXPECT_FALSE(PDF417_Options_Cleanup(bad));
        EXPECT_EQ(Create_PDF417_Options(bad, TPDF417_OptMode{1, 2, 0, 2, 0, 0, 2}), nullptr);
        PDF417_SetOptions(bad, PDF417_Property_SpeedMode, 1);
        void* ref = bad;
        Delete_PDF417_Options(&ref);
        EXPECT_EQ(ref, bad);
        Disconnect_PDF417_Decoder(&ref);
        EXPECT_EQ(ref, bad);
    }
    Delete_PDF417_Options(nullptr);
    Disconnect_PDF417_Decoder(nullptr);
}

TEST(Pdf417Handles, FreedHandlesAndOrphanedSiblingsAreRefused) {
    Connect_Total_Decoder();
    void* first = Connect_PDF417_Decoder(100, 100);
    ASSERT_NE(first, nullptr);
    void* second = Create_PDF417_Options(first, TPDF417_OptMode{1, 2, 0, 2, 0, 0, 2});
    void* third = Create_PDF417_Options(first, TPDF417_OptMode{1, 2, 0, 2, 0, 0, 2});
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    void* deleted = second;
    Delete_PDF417_Options(&second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(GetPDF417_ImageInfo(deleted), nullptr);
    // Disconnecting frees the engine: the other handle made on it is refused from then on.
    Disconnect_PDF417_Decoder(&first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(GetPDF417_ImageInfo(third), nullptr);
    unsigned char row[60] = {};
    unsigned char* rows[6] = {row, row, row, row, row, row};
    EXPECT_EQ(Decode_PDF417_Bits(third, 6, 60, rows), PDF417_NOMEMORY);
    void* ref = third;
    Disconnect_PDF417_Decoder(&ref);
    EXPECT_EQ(ref, third);
}

TEST(Pdf417Handles, EmbeddedConnectWithAnEngineMakesNothing) {
    T_Embeded_Decoder_PDF417* engine = nullptr;
    void* handle = nullptr;
    ASSERT_TRUE(Connect_EmbeddedPDF417_Decoder(100, 100, &engine, &handle));
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(handle, nullptr);
    void* untouched = nullptr;
    EXPECT_TRUE(Connect_EmbeddedPDF417_Decoder(0, 0, &engine, &untouched));
    EXPECT_EQ(untouched, nullptr);
    EXPECT_FALSE(Connect_EmbeddedPDF417_Decoder(0, 0, nullptr, &untouched));
    Disconnect_PDF417_Decoder(&handle);
}

TEST(Pdf417Handles, NewHandleHasClearedFailureRecordAndDefaults) {
    Handle h;
    ASSERT_NE(h.h, nullptr);
    const TPDF417_Info* info = GetPDF417_Info(h.h, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ErrorCode, PDF417_Rectangle_Error);
    EXPECT_EQ(info->Data, nullptr);
    EXPECT_EQ(info->CornersKnown, 0);
    EXPECT_EQ(info->Rows, -1);
    const TPDF417_ImageInfo* image = GetPDF417_ImageInfo(h.h);
    EXPECT_EQ(image->SymbolCount, 0);
    EXPECT_STREQ(image->BreakReasonText, "ALL_INSPECTED");
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_MaxSymbolCount), 1);
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_SpeedMode), SP_Smart);
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_CurveMode), 2);
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_CorrectTMode), 5);
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_DirectMode), DM_All);
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_ScanStep), 2);
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_Compact), 1);
    EXPECT_NE(DLLComment(), nullptr);
}

// (property, value set, property read back, value expected)
using OptionCase = std::tuple<int, int, int, int>;
class Pdf417Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Pdf417Options, SetterAcceptsOnlyItsRange) {
    const auto [property, value, readBack, expected] = GetParam();
    Handle h;
    PDF417_SetOptions(h.h, property, value);
    EXPECT_EQ(PDF417_GetOptions(h.h, readBack), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pdf417Options,
    ::testing::Values(OptionCase{PDF417_Property_SpeedMode, 3, PDF417_Property_SpeedMode, SP_Smart},
                      OptionCase{PDF417_Property_SpeedMode, 3, PDF417_Property_CurveMode, 2},
                      OptionCase{PDF417_Property_SpeedMode, 1, PDF417_Property_CurveMode, 2},
                      OptionCase{PDF417_Property_SpeedMode, 1, PDF417_Property_CorrectTMode, 2},
                      OptionCase{PDF417_Property_SpeedMode, 1, PDF417_Property_Gauss, 0},
                      OptionCase{PDF417_Property_SpeedMode, 1, PDF417_Property_Voting, 0},
                      OptionCase{PDF417_Property_SpeedMode, 2, PDF417_Property_CurveMode, 3},
                      OptionCase{PDF417_Property_SpeedMode, 0, PDF417_Property_CorrectTMode, 4},
                      OptionCase{PDF417_Property_CalcGrade, 7, PDF417_Property_CalcGrade, 1},
                      OptionCase{PDF417_Property_CalcGrade, -1, PDF417_Property_CalcGrade, 0},
                      OptionCase{PDF417_Property_ScanStep, 5, PDF417_Property_ScanStep, 5},
                      OptionCase{PDF417_Property_ScanStep, 0, PDF417_Property_ScanStep, 2},
                      OptionCase{PDF417_Property_MaxSymbolCount, -4, PDF417_Property_MaxSymbolCount, 0},
                      OptionCase{PDF417_Property_DirectMode, 4, PDF417_Property_DirectMode, DM_All},
                      OptionCase{PDF417_Property_DirectMode, 3, PDF417_Property_DirectMode, DM_Vertical},
                      OptionCase{PDF417_Property_CurveMode, 4, PDF417_Property_CurveMode, 2},
                      OptionCase{PDF417_Property_CorrectTMode, 0, PDF417_Property_CorrectTMode, 0},
                      OptionCase{PDF417_Property_TimeOut, -5, PDF417_Property_TimeOut, -5},
                      OptionCase{PDF417_Property_Compact, 0, PDF417_Property_Compact, 0},
                      OptionCase{PDF417_Property_TestValue, 5, PDF417_Property_TestValue, 0},
                      OptionCase{PDF417_Property_Debug, 5, PDF417_Property_Debug, 0},
                      OptionCase{55, 5, 55, 0}));

// (legacy SpeedMode, legacy ScanStep, expected SpeedMode, expected ScanStep, expected CurveMode)
using LegacyCase = std::tuple<int, int, int, int, int>;
class Pdf417LegacyRecord : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(Pdf417LegacyRecord, AppliesPresetAndScanStepFallback) {
    const auto [speed, step, speedOut, stepOut, curveOut] = GetParam();
    Handle h;
    void* created = Create_PDF417_Options(h.h, TPDF417_OptMode{3, speed, 1, 2, 0, 0, step});
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(PDF417_GetOptions(created, PDF417_Property_SpeedMode), speedOut);
    EXPECT_EQ(PDF417_GetOptions(created, PDF417_Property_ScanStep), stepOut);
    EXPECT_EQ(PDF417_GetOptions(created, PDF417_Property_CurveMode), curveOut);
    EXPECT_EQ(PDF417_GetOptions(created, PDF417_Property_MaxSymbolCount), 3);
    EXPECT_EQ(PDF417_GetOptions(created, PDF417_Property_CalcGrade), 1);
    Delete_PDF417_Options(&created);
    EXPECT_EQ(created, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pdf417LegacyRecord,
                         ::testing::Values(LegacyCase{2, 0, 2, 1, 3}, LegacyCase{1, -3, 1, 2, 2},
                                           LegacyCase{99, 0, 2, 1, 3}, LegacyCase{0, 4, 0, 4, 2},
                                           LegacyCase{7, 0, 7, 2, 2}));

zembra_tools::GrayImage Blank(int width, int height) {
    return zt::uniformImage(width, height, 200);
}

TEST(Pdf417Records, FailedDecodeReportsTheFailureRecord) {
    Handle h;
    PDF417_SetOptions(h.h, PDF417_Property_MaxSymbolCount, 0);
    zembra_tools::GrayImage image = Blank(120, 80);
    std::vector<uint8_t*> rows = image.rowPointers();
    EXPECT_EQ(Decode_PDF417_Bits(h.h, image.height, image.width, rows.data()), 0);
    EXPECT_EQ(DecodePDF417_Bits(h.h, image.height, image.width, rows.data()), 0);
    const TPDF417_ImageInfo* info = GetPDF417_ImageInfo(h.h);
    EXPECT_EQ(info->SymbolCount, 0);
    EXPECT_EQ(info->BreakReason, 0);
    const TPDF417_Info* failure = GetPDF417_Info(h.h, 0);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->ErrorCode, info->ErrorCode);
    EXPECT_EQ(failure->Data, nullptr);
    EXPECT_EQ(GetPDF417_Info(h.h, -3), failure);
    EXPECT_EQ(GetPDF417_Info(h.h, 1), nullptr);
    // A MaxSymbolCount of 0 is raised to 1 by the decode and stays so.
    EXPECT_EQ(PDF417_GetOptions(h.h, PDF417_Property_MaxSymbolCount), 1);
}

// A symbol whose data cells are all blank: its attempt fails after the grid is read, so a graded decode
// fills the failure record's quality.
zembra_tools::GrayImage Erased() {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "QUALITY OF AN EARLIER DECODE";
    spec.option1 = 2;
    spec.option2 = 3;
    zt::ModuleMatrix m = zt::encodeOrFail(spec);
    constexpr int firstDataModule = 34; // start pattern and left row indicator come first
    for (int r = 0; r < m.rows; ++r)
        for (int c = firstDataModule; c < firstDataModule + 17 * spec.option2; ++c)
            m.dark[static_cast<size_t>(r) * m.cols + c] = 0;
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    return zt::renderAlone(m, p, zt::Finish(), 8).image;
}

// A graded attempt that failed (every data cell blank) fills the failure record's quality; a later
// decode with no attempt at all must report a cleared record, not those values again.
TEST(Pdf417Records, FailureRecordDoesNotKeepAnEarlierDecodesQuality) {
    zembra_tools::GrayImage erased = Erased();
    Handle h;
    PDF417_SetOptions(h.h, PDF417_Property_CalcGrade, 1);
    std::vector<uint8_t*> rows = erased.rowPointers();
    ASSERT_EQ(Decode_PDF417_Bits(h.h, erased.height, erased.width, rows.data()), 0);
    ASSERT_GT(GetPDF417_Info(h.h, 0)->Quality.SC, 0) << "the failed attempt was not graded";
    zembra_tools::GrayImage blank = Blank(120, 80);
    rows = blank.rowPointers();
    ASSERT_EQ(Decode_PDF417_Bits(h.h, blank.height, blank.width, rows.data()), 0);
    const TPDF417_Quality& q = GetPDF417_Info(h.h, 0)->Quality;
    EXPECT_EQ(q.SC, -1);
    EXPECT_EQ(q.Rmax, -1);
    EXPECT_EQ(q.OverallGrade, -1);
}

// Every value and grade of a quality block but the reserved one, in the record's order.
std::vector<float> Measures(const TPDF417_Quality& q) {
    return {q.SC,
            q.Rmin,
            q.Rmax,
            q.GlobalThreshold,
            q.ECmin,
            q.MOD,
            q.Defects,
            q.Decodability,
            q.ModuleRowRatio,
            q.UEC,
            q.DecodeGrade,
            q.SCGrade,
            q.RminGrade,
            q.ECminGrade,
            q.MODGrade,
            q.DefectsGrade,
            q.DecodabilityGrade,
            q.UECGrade,
            q.OverallGrade};
}

// A failure record that no attempt filled (a new handle, a page with nothing on it, an image too small to
// decode) measured nothing: each value and grade says so (-1), none reads as an F.
TEST(Pdf417Records, FailureRecordOfNoAttemptMeasuredNothing) {
    Handle h;
    const std::vector<float> unmeasured(19, -1.0f);
    EXPECT_EQ(Measures(GetPDF417_Info(h.h, 0)->Quality), unmeasured) << "new handle";
    PDF417_SetOptions(h.h, PDF417_Property_CalcGrade, 1);
    zembra_tools::GrayImage blank = Blank(120, 80);
    std::vector<uint8_t*> rows = blank.rowPointers();
    ASSERT_EQ(Decode_PDF417_Bits(h.h, blank.height, blank.width, rows.data()), 0);
    EXPECT_EQ(Measures(GetPDF417_Info(h.h, 0)->Quality), unmeasured) << "blank page";
    Handle fresh;
    ASSERT_EQ(Decode_PDF417_Bits(fresh.h, 5, 120, rows.data()), 0);
    EXPECT_EQ(Measures(GetPDF417_Info(fresh.h, 0)->Quality), unmeasured) << "image too small";
}

// A symbol whose rows are shifted against each other in bands of two: its start and stop patterns
// make many outlines, each read in full and failing, until the decode's sampling budget runs out.
zt::ModuleMatrix Sheared() {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "BUDGET 0123456789 ABCDEFGHIJKLMNOP";
    spec.option1 = 2;
    spec.option2 = 3;
    spec.option3 = 12;
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    constexpr int maxShift = 8, band = 6;
    zt::ModuleMatrix sheared = m;
    sheared.cols = m.cols + 2 * maxShift;
    sheared.dark.assign(static_cast<size_t>(sheared.rows) * sheared.cols, 0);
    for (int r = 0; r < m.rows; ++r) {
        const int shift = (r / band) % 2 == 0 ? 0 : 3 + (r / band) % 5;
        for (int c = 0; c < m.cols; ++c)
            sheared.dark[static_cast<size_t>(r) * sheared.cols + c + shift] =
                m.dark[static_cast<size_t>(r) * m.cols + c];
    }
    return sheared;
}

const char* const ReadBeforeTheStop = "READ BEFORE THE STOP";

// A symbol, and below it the sheared one: a decode asked for several symbols reads the first and runs
// out of budget on the second.
zembra_tools::GrayImage BudgetPage() {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = ReadBeforeTheStop;
    spec.option1 = 2;
    spec.option2 = 3;
    zt::Canvas canvas(300, 180, 235);
    zt::Placement p;
    p.moduleSize = 2;
    p.x = 150;
    p.y = 45;
    canvas.place(zt::encodeOrFail(spec), p);
    p.y = 135;
    canvas.place(Sheared(), p);
    return canvas.finish();
}

// A decode that leaves candidates unread when its budget runs out says it was stopped ("Terminated",
// not "All Iinspected"), and reports the symbols it read before.
TEST(Pdf417Records, BudgetStopSaysTerminatedAndKeepsWhatWasRead) {
    const zt::Pdf417Run run = zt::runPdf417(BudgetPage(), {{PDF417_Property_MaxSymbolCount, 5}});
    EXPECT_EQ(run.image.BreakReason, 2);
    EXPECT_STREQ(run.image.BreakReasonText, "Terminated");
    ASSERT_EQ(run.returned, 1);
    EXPECT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(run.records[0].data, ReadBeforeTheStop);
}

// An image refused before any work (too small, or without rows) is a decode of no attempt that was not
// stopped, also on a handle whose decode before failed a graded attempt or ran out of
// budget: neither that failure record nor that break reason is reported for it.
TEST(Pdf417Records, RefusedImageReportsNothingOfTheDecodeBefore) {
    Handle h;
    PDF417_SetOptions(h.h, PDF417_Property_CalcGrade, 1);
    PDF417_SetOptions(h.h, PDF417_Property_MaxSymbolCount, 5);
    const std::vector<float> unmeasured(19, -1.0f);
    std::vector<uint8_t> small(static_cast<size_t>(5 * 120), 255);
    std::vector<uint8_t*> smallRows(5, small.data());
    const std::function<int()> refusals[] = {
        [&] { return Decode_PDF417_Bits(h.h, 5, 120, smallRows.data()); },
        [&] { return PDF417_Options_DecodeBitsF1(h.h, 5, 120, small.data()); },
        [&] { return Decode_PDF417_Bits(h.h, 100, 100, nullptr); },
        [&] { return PDF417_Options_DecodeBitsF1(h.h, 100, 100, nullptr); }};
    for (size_t k = 0; k < std::size(refusals); ++k) {
        zembra_tools::GrayImage erased = Erased();
        std::vector<uint8_t*> rows = erased.rowPointers();
        ASSERT_EQ(Decode_PDF417_Bits(h.h, erased.height, erased.width, rows.data()), 0);
        ASSERT_GT(GetPDF417_Info(h.h, 0)->Quality.SC, 0) << "the failed attempt was not graded";
        EXPECT_EQ(refusals[k](), 0) << "refusal " << k;
        EXPECT_EQ(GetPDF417_ImageInfo(h.h)->ErrorCode, -1) << "refusal " << k;
        EXPECT_EQ(GetPDF417_Info(h.h, 0)->ErrorCode, -1) << "refusal " << k;
        EXPECT_EQ(Measures(GetPDF417_Info(h.h, 0)->Quality), unmeasured) << "refusal " << k;

        zembra_tools::GrayImage page = BudgetPage();
        rows = page.rowPointers();
        ASSERT_EQ(Decode_PDF417_Bits(h.h, page.height, page.width, rows.data()), 1);
        ASSERT_EQ(GetPDF417_ImageInfo(h.h)->BreakReason, 2);
        EXPECT_EQ(refusals[k](), 0) << "refusal " << k;
        EXPECT_EQ(GetPDF417_ImageInfo(h.h)->BreakReason, 0) << "refusal " << k;
        EXPECT_EQ(GetPDF417_ImageInfo(h.h)->SymbolCount, 0) << "refusal " << k;
    }
}

TEST(Pdf417Records, TooSmallImagesAndBadRowsReportNothing) {
    Handle h;
    for (auto [w, hgt] :
         {std::pair{52, 52}, std::pair{120, 5}, std::pair{5, 120}, std::pair{0, 0}, std::pair{-5, 100}}) {
        std::vector<uint8_t> pixels(static_cast<size_t>(std::max(w, 1)) * std::max(hgt, 1), 255);
        std::vector<uint8_t*> rows(static_cast<size_t>(std::max(hgt, 1)), pixels.data());
        EXPECT_EQ(Decode_PDF417_Bits(h.h, hgt, w, rows.data()), 0);
        EXPECT_EQ(PDF417_Options_DecodeBitsF1(h.h, hgt, w, pixels.data()), 0);
    }
    EXPECT_EQ(Decode_PDF417_Bits(h.h, 100, 100, nullptr), 0);
    EXPECT_EQ(PDF417_Options_DecodeBitsF1(h.h, 100, 100, nullptr), 0);
}

// An image is decoded when it holds 6 x 53 pixels either way round (the finder reads columns as it reads
// rows), and refused before any work otherwise: only a decoded one has the 2 x 2 maximum filter written
// into its rows, which takes a lone dark pixel away.
TEST(Pdf417Records, ImagesOfSixBy53EitherWayRoundAreDecoded) {
    Handle h;
    void* filtered = Create_PDF417_Options(h.h, TPDF417_OptMode{1, 1, 0, 2, -1, 0, 2});
    ASSERT_NE(filtered, nullptr);
    struct SizeCase {
        int width, height;
        bool decoded;
    };
    for (const SizeCase& c :
         {SizeCase{53, 6, true}, SizeCase{6, 53, true}, SizeCase{40, 400, true}, SizeCase{400, 40, true},
          SizeCase{52, 52, false}, SizeCase{53, 5, false}, SizeCase{5, 53, false}, SizeCase{5, 400, false}}) {
        zembra_tools::GrayImage image = Blank(c.width, c.height);
        image.pixels[2 * c.width + 2] = 10;
        std::vector<uint8_t*> rows = image.rowPointers();
        EXPECT_EQ(Decode_PDF417_Bits(filtered, c.height, c.width, rows.data()), 0);
        EXPECT_EQ(image.pixels[2 * c.width + 2] != 10, c.decoded) << c.width << " x " << c.height;
    }
    Delete_PDF417_Options(&filtered);
}

TEST(Pdf417Records, NegativeTimeOutStopsWithTimeoutReason) {
    Handle h;
    PDF417_SetOptions(h.h, PDF417_Property_TimeOut, -1);
    zembra_tools::GrayImage image = Blank(300, 200);
    std::vector<uint8_t*> rows = image.rowPointers();
    EXPECT_EQ(Decode_PDF417_Bits(h.h, image.height, image.width, rows.data()), 0);
    const TPDF417_ImageInfo* info = GetPDF417_ImageInfo(h.h);
    EXPECT_EQ(info->BreakReason, 1);
    EXPECT_STREQ(info->BreakReasonText, "Timeout");
    EXPECT_EQ(info->SymbolCount, 0);
    ASSERT_TRUE(PDF417_Options_Cleanup(h.h));
    EXPECT_EQ(info->BreakReason, 0);
    EXPECT_STREQ(info->BreakReasonText, "ALL_INSPECTED");
}

TEST(Pdf417Records, OneMillisecondLimitStopsALongDecode) {
    Handle h(1081, 1921);
    PDF417_SetOptions(h.h, PDF417_Property_TimeOut, 1);
    // A noisy full-HD frame takes every pass of every orientation: far longer than 1 ms.
    zt::Canvas canvas(1920, 1080, 128);
    zt::Finish f;
    f.noise = 40;
    zembra_tools::GrayImage image = canvas.finish(f);
    std::vector<uint8_t*> rows = image.rowPointers();
    EXPECT_EQ(Decode_PDF417_Bits(h.h, image.height, image.width, rows.data()), 0);
    EXPECT_EQ(GetPDF417_ImageInfo(h.h)->BreakReason, 1);
    EXPECT_STREQ(GetPDF417_ImageInfo(h.h)->BreakReasonText, "Timeout");
}

TEST(Pdf417Records, PreFilterWritesIntoTheCallersRowsOnlyWithRowPointers) {
    Handle h;
    void* filtered = Create_PDF417_Options(h.h, TPDF417_OptMode{1, 1, 0, 2, -1, 0, 2});
    ASSERT_NE(filtered, nullptr);
    zembra_tools::GrayImage image = Blank(80, 20);
    image.pixels[5 * 80 + 5] = 10; // one dark pixel: the 2 x 2 maximum removes it
    zembra_tools::GrayImage buffer = image;
    std::vector<uint8_t*> rows = image.rowPointers();
    Decode_PDF417_Bits(filtered, image.height, image.width, rows.data());
    EXPECT_EQ(image.pixels[5 * 80 + 5], 200);
    EXPECT_EQ(image.pixels[4 * 80 + 4], 200);
    PDF417_Options_DecodeBitsF1(filtered, buffer.height, buffer.width, buffer.pixels.data());
    EXPECT_EQ(buffer.pixels[5 * 80 + 5], 10);
    Delete_PDF417_Options(&filtered);
}

} // namespace
