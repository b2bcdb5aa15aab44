// The result records and the text pool they share.
#include <gtest/gtest.h>

#include <memory>

#include "qr/TQRDecoder.h"

namespace {

struct Engine {
    std::unique_ptr<TQRDecoder> d = std::make_unique<TQRDecoder>(0, 0);
    Engine() {
        d->options = {10, 1, 3, 0, 0, 0, 0, 0, 0, 0};
        d->block->Version = 40;
        d->block->Dim = 177;
        d->block->ECLevel = 'L';
    }
    // A decoded text of `units` units: the identifier, then a running count.
    int append(int units) {
        Proection& b = *d->block;
        b.TextUnits[0] = u']';
        b.TextUnits[1] = u'Q';
        b.TextUnits[2] = u'1';
        for (int i = 3; i < units; ++i)
            b.TextUnits[i] = static_cast<uint16_t>(i);
        b.TextLength = units;
        return d->AppendQRInfo(0);
    }
};

TEST(QrRecord, TextBehindTheIdentifier) {
    Engine e;
    ASSERT_EQ(e.append(3 + 2953), 0);
    ASSERT_EQ(e.d->recordCount, 1);
    const TQR_Info& r = e.d->records[0];
    EXPECT_EQ(r.Length, 2953);
    EXPECT_EQ(r.Text, e.d->pool + 3);
    EXPECT_EQ(r.Text[-3], u']');
    EXPECT_EQ(r.Text[2952], 2955);
    EXPECT_EQ(r.Text[2953], 0);
    EXPECT_EQ(e.d->poolUsed, 2957);
}

TEST(QrRecord, IdentifierAloneIsTheText) {
    Engine e;
    ASSERT_EQ(e.append(3), 0);
    EXPECT_EQ(e.d->records[0].Length, 3);
    EXPECT_EQ(e.d->records[0].Text[0], u']');
    EXPECT_EQ(e.d->records[0].Text[3], 0);
}

// Ten full-capacity texts cannot all fit the pool: a record that does not fit is refused and the ones
// stored stay intact.
TEST(QrRecord, FullPoolRefusesTheRecord) {
    Engine e;
    const int full = MaxTextUnits - 1;
    ASSERT_EQ(e.append(full), 0);
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(e.append(full), 0);
    ASSERT_EQ(e.d->recordCount, 1);
    EXPECT_EQ(e.d->records[0].Length, MaxResLen);
    EXPECT_EQ(e.d->records[0].Text[MaxResLen - 1], full - 1);
    EXPECT_EQ(e.d->records[0].Text[MaxResLen], 0);
    EXPECT_LT(e.d->poolUsed, textPoolSize);

    ASSERT_EQ(e.append(100), 0);
    ASSERT_EQ(e.d->recordCount, 2);
    EXPECT_EQ(e.d->records[1].Length, 97);
    EXPECT_EQ(e.d->records[0].Text[MaxResLen - 1], full - 1);
}

TEST(QrRecord, NothingPastMaxSymbols) {
    Engine e;
    e.d->options.MaxSymbols = 2;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(e.append(10), 0);
    EXPECT_EQ(e.d->recordCount, 2);
}

} // namespace
