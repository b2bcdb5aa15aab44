// The finder's windowed line reads (the lines between coarse lines are read only around hits) against
// reads of the whole line: a window may miss what lies outside it, but must add nothing a whole read
// refuses, and must keep the edges it sees.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PDF417/decoder.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// The last bar's rise lies on the line's last sample: the backward list must still open with that bar,
// as it does when one more light sample follows.
struct FinalBarCase {
    const char* name;
    std::vector<int> samples;
};

class Pdf417FinalBar : public testing::TestWithParam<FinalBarCase> {};

TEST_P(Pdf417FinalBar, BackwardListKeepsABarEndingOnTheLastSample) {
    const std::vector<int>& cut = GetParam().samples;
    std::vector<int> longer = cut;
    longer.push_back(cut.back());
    const int n = static_cast<int>(cut.size());
    auto backward = [](const std::vector<int>& s) {
        const int size = static_cast<int>(s.size());
        // Sized as for an image far wider than the line, so that no edge is cut off.
        TBarCols_PDF417 forward(16 * size), back(16 * size);
        forward.SetLevel(40);
        forward.Clear();
        forward.GetAlternedBarsY(s.data(), size, true);
        back.ReverseOf(forward, size, 0);
        return std::vector<int>(back.Edges.get(), back.Edges.get() + back.EdgeCount);
    };
    const std::vector<int> expected = backward(longer), got = backward(cut);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(got.size(), expected.size());
    // The longer line's backward positions count one more sample from its far end.
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(got[k], expected[k] - 1) << "edge " << k << " of " << n << " samples";
}

std::vector<int> Bars(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> s;
    for (const auto& [value, count] : runs)
        s.insert(s.end(), static_cast<size_t>(count), value);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Pdf417FinalBar,
    testing::Values(
        FinalBarCase{"OneBar", Bars({{220, 6}, {20, 5}, {220, 1}})},
        FinalBarCase{"ThreeBars", Bars({{220, 10}, {20, 5}, {220, 5}, {30, 9}, {210, 3}, {20, 4}, {220, 1}})},
        FinalBarCase{"SoftRise", Bars({{200, 8}, {40, 6}, {200, 4}, {40, 3}, {90, 1}, {200, 1}})}),
    [](const testing::TestParamInfo<FinalBarCase>& info) { return std::string(info.param.name); });

struct Hit {
    bool start;
    int position, width;
};

// A row through a rendered symbol, read by the engine's finder as a whole line and in windows.
class WindowedRow {
  public:
    WindowedRow(bool mirror, int sampleMode, float moduleSize) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_PDF417;
        spec.data = "WINDOWED LINE READS";
        spec.option1 = 2;
        spec.option2 = 3;
        zt::Placement p;
        p.moduleSize = moduleSize;
        p.quietZone = 4;
        p.mirror = mirror;
        image_ = zt::renderAlone(zt::encodeOrFail(spec), p, zt::Finish(), 4).image;
        rows_ = image_.rowPointers();
        engine_ = std::make_unique<T_Embeded_Decoder_PDF417>(image_.height + 1, image_.width + 1);
        engine_->InitBits(image_.height, image_.width, rows_.data());
        engine_->SetTransp(0);
        engine_->SampleMode = sampleMode;
        engine_->BarCols->SetLevel(40);
        engine_->BackCols->SetLevel(40);
        line_ = image_.height / 2;
        whole_ = engine_->GetLineEnds(line_);
    }
    int whole() const { return whole_; }

    // Start and stop hits, forward or backward, of samples from .. to - 1.
    std::vector<Hit> hits(SampleSpan window, bool backward) {
        for (T_POINTS* list : {&engine_->StartPoints, &engine_->StopPoints, &engine_->BackStartPoints,
                               &engine_->BackStopPoints})
            list->Clear();
        engine_->PDFFindStartStop(line_, true, window, nullptr);
        std::vector<Hit> found;
        for (const bool start : {true, false}) {
            const T_POINTS& list = backward ? (start ? engine_->BackStartPoints : engine_->BackStopPoints)
                                            : (start ? engine_->StartPoints : engine_->StopPoints);
            for (int i = 0; i < list.Count; ++i)
                found.push_back(
                    {start, static_cast<int>(list.Items[i].y), static_cast<int>(list.Items[i].w)});
        }
        return found;
    }

  private:
    zembra_tools::GrayImage image_;
    std::vector<uint8_t*> rows_;
    std::unique_ptr<T_Embeded_Decoder_PDF417> engine_;
    int line_ = 0, whole_ = 0;
};

struct WindowCase {
    const char* name;
    bool mirror; // the symbol reads from the right: its hits are the backward ones
    int sampleMode;
    float moduleSize;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// Samples a window keeps before a hit it must find as the whole line does: the finder reads its windows
// this far beyond the hits it expects, as the first edges of a window may lie a sample apart from the
// whole line's (the window sees less of the light before them).
constexpr int WarmUp = 16;

class Pdf417Windows : public testing::TestWithParam<WindowCase> {};

// Windows cut at every sample of the row, so that some begin inside a symbol's bars: each hit a window
// reports lies where the whole line has one (at two pixels a module, the end of a bar cut by the window
// passed for a pattern's first bar), and every hit of the whole line well inside the window is found.
TEST_P(Pdf417Windows, AddNoHitTheWholeLineRefuses) {
    const WindowCase& c = GetParam();
    WindowedRow row(c.mirror, c.sampleMode, c.moduleSize);
    const bool backward = c.mirror;
    const std::vector<Hit> whole = row.hits({0, row.whole()}, backward);
    ASSERT_GE(whole.size(), 2u) << "the row holds the start and the stop pattern";
    int windowedHits = 0;
    for (int cut = 1; cut < row.whole() - 1; ++cut) {
        // Forward the window's start is open, backward its end.
        const SampleSpan window = backward ? SampleSpan{0, cut} : SampleSpan{cut, row.whole()};
        const std::vector<Hit> found = row.hits(window, backward);
        auto same = [](const Hit& a, const Hit& b) {
            return a.start == b.start && std::abs(a.position - b.position) <= 1 &&
                   std::abs(a.width - b.width) <= 1;
        };
        for (const Hit& h : found) {
            ++windowedHits;
            bool matched = false;
            for (const Hit& w : whole)
                matched = matched || same(w, h);
            EXPECT_TRUE(matched) << (h.start ? "start" : "stop") << " hit at " << h.position << " width "
                                 << h.width << " in the window cut at sample " << cut;
        }
        for (const Hit& w : whole) {
            // Samples of the whole line the pattern covers (see PDFFindStartStop): a backward hit's
            // position counts from the line's far end.
            const int first = backward ? row.whole() - 8 - w.position - w.width : w.position + 8;
            const int inside = backward ? cut - (first + w.width) : first - cut;
            if (inside < WarmUp + w.width / 4) continue;
            bool matched = false;
            for (const Hit& h : found)
                matched = matched || same(w, h);
            EXPECT_TRUE(matched) << (w.start ? "start" : "stop") << " hit at " << w.position
                                 << " missed by the window cut at sample " << cut;
        }
    }
    // The windows that hold a pattern with its quiet space still find it.
    EXPECT_GT(windowedHits, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Pdf417Windows,
    testing::Values(WindowCase{"Forward", false, 1, 3}, WindowCase{"Backward", true, 1, 3},
                    WindowCase{"ForwardSmoothed", false, 2, 3}, WindowCase{"BackwardSmoothed", true, 2, 3},
                    WindowCase{"BackwardSharpened", true, 4, 3}, WindowCase{"ForwardTwoPixels", false, 1, 2},
                    WindowCase{"BackwardTwoPixels", true, 1, 2},
                    WindowCase{"ForwardSmoothedTwoPixels", false, 2, 2},
                    WindowCase{"BackwardSharpenedTwoPixels", true, 4, 2}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

} // namespace
