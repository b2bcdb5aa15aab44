// Small symbols on large camera frames, where the finder search scans every other line first and the
// lines between only beside a line that found run sequences: a finder of 2-pixel modules (a centre 6
// pixels across) must still gather enough lines in every direction, dark on light and light on dark.
// The 640 x 480 frames, scanned line by line, check that the light-on-dark search, which walks each line
// at the threshold the dark-on-light search adapts on the text, still finds its finders.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qr_image_read.h"

namespace {

struct FrameCase {
    int width;
    int height;
    float moduleSize;
    float angle;
    float x; // centre of the symbol, as a share of the frame
    float y;
    bool inverted; // light symbol on a dark page
};

std::string caseName(const FrameCase& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
           std::to_string(static_cast<int>(c.moduleSize * 10)) + "tenthsPx_" + (c.angle < 0 ? "minus" : "") +
           std::to_string(static_cast<int>(std::abs(c.angle))) + "deg_" +
           std::to_string(static_cast<int>(c.x * 100)) + "_" + std::to_string(static_cast<int>(c.y * 100)) +
           (c.inverted ? "_inverted" : "");
}

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << caseName(c);
}

class LargeFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(LargeFrames, SmallSymbolOnTexturedPageReads) {
    const FrameCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.option2 = 2;
    spec.data = "FRAME 0123456789";
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    zt::Canvas canvas(c.width, c.height, 235);
    canvas.printTexture(7);
    zt::Placement placement;
    placement.moduleSize = c.moduleSize;
    placement.angle = c.angle;
    placement.quietZone = 4;
    placement.x = c.x * static_cast<float>(c.width);
    placement.y = c.y * static_cast<float>(c.height);
    const zt::Corners corners = canvas.place(matrix, placement);
    zt::Finish finish;
    finish.blur = 0.5f;
    finish.noise = 4;
    finish.invert = c.inverted;
    const zt::QrRun run = zt::runQr(canvas.finish(finish), qrt::options(1, 3));
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(qrt::text(run.records[0]), spec.data);
    EXPECT_EQ(run.records[0].info.Polarity, c.inverted ? 2 : 1);
    qrt::expectCorners(run.records[0].info, corners, false, c.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(Frames, LargeFrames,
                         testing::Values(FrameCase{640, 480, 2.0f, 23, 0.6f, 0.4f, true},
                                         FrameCase{640, 480, 2.5f, -35, 0.3f, 0.6f, false},
                                         FrameCase{640, 480, 2.0f, 10, 0.25f, 0.3f, true},
                                         FrameCase{1280, 720, 2.0f, 0, 0.5f, 0.5f, false},
                                         FrameCase{1280, 720, 2.0f, 0, 0.5f, 0.5f, true},
                                         FrameCase{1280, 720, 2.0f, 17, 0.3f, 0.7f, false},
                                         FrameCase{1280, 720, 2.0f, 45, 0.8f, 0.3f, true},
                                         FrameCase{1920, 1080, 2.5f, 30, 0.2f, 0.2f, false},
                                         FrameCase{1920, 1080, 2.5f, -8, 0.9f, 0.85f, true},
                                         FrameCase{1920, 1080, 3.0f, 62, 0.5f, 0.5f, false}),
                         [](const auto& info) { return caseName(info.param); });

// The rows of one frame, laid out in memory as a host may hand them: one after the other, padded,
// bottom-up, or at uneven distances. Evenly spaced rows let the scan read columns and diagonals through
// one pointer; uneven ones keep a row pointer per sample, so the layouts compare the two reads.
enum class RowLayout { packed, padded, bottomUp, uneven };

struct LaidOut {
    std::vector<uint8_t> buffer;
    std::vector<uint8_t*> rows;
};

LaidOut layOut(const zembra_tools::GrayImage& image, RowLayout layout) {
    const int w = image.width;
    const int h = image.height;
    LaidOut l;
    std::vector<size_t> offsets(static_cast<size_t>(h));
    size_t end = 0;
    for (int r = 0; r < h; ++r) {
        const size_t at = layout == RowLayout::bottomUp ? static_cast<size_t>(h - 1 - r) * w : end;
        offsets[static_cast<size_t>(r)] = at;
        end = at + static_cast<size_t>(w) + (layout == RowLayout::padded ? 29 : 0) +
              (layout == RowLayout::uneven ? static_cast<size_t>(r % 3) * 5 : 0);
    }
    l.buffer.assign(std::max(end, static_cast<size_t>(w) * h), 0);
    for (int r = 0; r < h; ++r) {
        uint8_t* row = l.buffer.data() + offsets[static_cast<size_t>(r)];
        std::memcpy(row, image.pixels.data() + static_cast<size_t>(r) * w, static_cast<size_t>(w));
        l.rows.push_back(row);
    }
    return l;
}

struct LayoutRun {
    int returned = 0;
    TQR_ImageInfo image{};
    std::vector<TQR_Info> records;
    std::vector<std::u16string> texts;
};

LayoutRun runLaidOut(const zembra_tools::GrayImage& image, RowLayout layout, const TQR_OptMode& options) {
    LaidOut l = layOut(image, layout);
    LayoutRun run;
    Connect_Total_Decoder();
    void* decoder = Connect_QR_Decoder(0, 0);
    void* handle = Create_QR_Options(decoder, options);
    run.returned = DecodeQR_Bits(handle, image.height, image.width, l.rows.data());
    run.image = *GetQR_ImageInfo(handle);
    for (int i = 0; i < std::max(1, run.image.SymbolCount); ++i) {
        TQR_Info info = *GetQR_Info(handle, i);
        const char16_t* text = reinterpret_cast<const char16_t*>(info.Text);
        run.texts.emplace_back(text != nullptr ? std::u16string(text) : std::u16string());
        info.Text = nullptr;
        run.records.push_back(info);
    }
    Delete_QR_Options(handle);
    Disconnect_QR_Decoder(decoder);
    return run;
}

// A textured 1920 x 1080 page of turned symbols, both polarities searched: coarse lines, lane groups,
// diagonals from every edge and lines walked alone all read the frame, up to its last row and column.
TEST(LargeFrameRows, EveryLayoutOfTheRowsReadsTheSame) {
    zt::Canvas canvas(1920, 1080, 235);
    canvas.printTexture(11);
    const float angles[] = {0, 33, -58, 90, 12, -21};
    for (int k = 0; k < 6; ++k) {
        zt::SymbolSpec spec;
        spec.option2 = 1 + k % 3;
        spec.data = "ROWS " + std::to_string(k);
        zt::Placement placement;
        placement.moduleSize = 2.0f + 0.5f * static_cast<float>(k % 3);
        placement.angle = angles[k];
        placement.quietZone = 4;
        placement.x = 1920.0f * (0.12f + 0.38f * static_cast<float>(k % 3));
        placement.y = 1080.0f * (k < 3 ? 0.22f : 0.75f);
        canvas.place(zt::encodeOrFail(spec), placement);
    }
    zt::Finish finish;
    finish.blur = 0.5f;
    finish.noise = 4;
    const zembra_tools::GrayImage image = canvas.finish(finish);
    const TQR_OptMode options = qrt::options(10, 3);
    const LayoutRun uneven = runLaidOut(image, RowLayout::uneven, options);
    ASSERT_EQ(uneven.image.Status, 0);
    EXPECT_GE(uneven.image.SymbolCount, 4);
    for (const RowLayout layout : {RowLayout::packed, RowLayout::padded, RowLayout::bottomUp}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const LayoutRun run = runLaidOut(image, layout, options);
        EXPECT_EQ(run.returned, uneven.returned);
        EXPECT_EQ(std::memcmp(&run.image, &uneven.image, sizeof run.image), 0);
        ASSERT_EQ(run.records.size(), uneven.records.size());
        for (size_t i = 0; i < run.records.size(); ++i) {
            EXPECT_EQ(std::memcmp(&run.records[i], &uneven.records[i], sizeof run.records[i]), 0) << i;
            EXPECT_TRUE(run.texts[i] == uneven.texts[i]) << i;
        }
    }
}

} // namespace
