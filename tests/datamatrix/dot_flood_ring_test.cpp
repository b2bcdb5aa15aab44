// The dot flood steps without edge checks: it stays on the map only because MarkBW leaves a ring of
// unlit cells round the dot image's cells. An earlier pass may leave light cells anywhere in the map,
// so with the whole map lit beforehand no flood may take a cell outside the ring, on any image size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "datamatrix/TDMDecoder.h"

namespace {

struct DotImage {
    int height, width;
    bool allLight; // one flood over everything; otherwise single dots in the outermost cells
};

class DmDotFloodRing : public testing::TestWithParam<DotImage> {};

TEST_P(DmDotFloodRing, FloodsStayInsideTheRing) {
    const auto [h, w, allLight] = GetParam();
    auto d = std::make_unique<TDMDecoder>(2 * h + 2, 2 * w + 2);
    // Rows exactly as wide as the dot image the filter writes (w - 1 pixels, rows 0..h - 2).
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h - 1), std::vector<uint8_t>(w - 1, 0));
    const int lastRow = h / 3, lastCol = w / 3;
    for (int r = 0; r < h - 1; r++)
        for (int c = 0; c < w - 1; c++) {
            const int cr = (r + 1) / 3, cc = (c + 1) / 3;
            const bool outer = cr == 1 || cc == 1 || cr == lastRow - 1 || cc == lastCol - 1;
            if (allLight || (outer && cr % 2 == 1 && cc % 2 == 1)) rows[r][c] = 255;
        }
    for (int r = 0; r < h - 1; r++)
        d->WorkRows[r] = rows[r].data();
    std::memset(d->CellMap, dm::White_Flag, static_cast<size_t>(d->CellMapRows) * d->CellMapCols);
    d->WorkHeight = h;
    d->WorkWidth = w;
    d->GetAllDots();
    for (int r = 0; r < d->CellMapRows; r++)
        for (int c = 0; c < d->CellMapCols; c++)
            if (r < 1 || c < 1 || r >= lastRow || c >= lastCol) {
                ASSERT_NE(d->CellRows[r][c], 0) << "cell " << r << "," << c << " taken by a flood";
            }
    if (!allLight) {
        int expected = 0;
        for (int cr = 1; cr < lastRow; cr++)
            for (int cc = 1; cc < lastCol; cc++)
                expected += (cr == 1 || cc == 1 || cr == lastRow - 1 || cc == lastCol - 1) && cr % 2 == 1 &&
                            cc % 2 == 1;
        EXPECT_EQ(d->DotCount, std::min(expected, dm::maxdotQ));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DmDotFloodRing,
                         testing::Values(DotImage{7, 7, true}, DotImage{8, 10, true}, DotImage{31, 771, true},
                                         DotImage{29, 775, false}, DotImage{241, 319, true},
                                         DotImage{240, 320, false}, DotImage{40, 3001, false},
                                         DotImage{3001, 40, false}));

} // namespace
