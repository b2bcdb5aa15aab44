/*
 * Pulls the bit stream out of an unmasked sample grid and repairs it. Modules are read in
 * placement order into RawCodewords, and each bit's module and each codeword's block are recorded.
 * The codewords are then de-interleaved into Codewords, with the data of all blocks first and the
 * check codewords after, and every block is corrected in place. getStreamData passes the resulting
 * data codeword count to the parser.
 */
#include "qr/codewords.h"

#include "qr/TQRDecoder.h"

#include "qr/qr_tables.h"
#include "qr/reed_solomon.h"

#include <cstring>

namespace {

// Returns null for an out-of-range version or level, and for a Micro entry whose E is 0.
const qr_tables::BlockLayout* blockLayout(const Proection& p, bool micro) {
    if (micro) {
        if (p.Version < 1 || p.Version > 4 || p.ECIndex < 0 || p.ECIndex > 2) return nullptr;
        const qr_tables::BlockLayout& l = qr_tables::numerrMicro[p.Version - 1][p.ECIndex];
        return l.E > 0 ? &l : nullptr;
    }
    if (p.Version < 1 || p.Version > 40 || p.ECIndex < 0 || p.ECIndex > 3) return nullptr;
    return &qr_tables::numerr[p.Version - 1][p.ECIndex];
}

} // namespace

int extractCodewords(Proection& p, bool micro, int& dataCodewords) {
    dataCodewords = 0;
    const qr_tables::BlockLayout* layout = blockLayout(p, micro);
    const int n = p.Dim;
    if (layout == nullptr || n < 11 || n > MaxProectionRowCount) {
        p.Corrected = -13;
        p.MaxBlockCorrections = -1;
        return 4;
    }
    const int E = layout->E, B1 = layout->B1, C1 = layout->C1, K1 = layout->K1, B2 = layout->B2;
    const int Bt = B1 + B2, Ec = C1 - K1;
    // Blocks after the first B1 carry one codeword more than C1; for example B1 = 2, C1 = 36, B2 =
    // 2 gives T = 72 + 74 = 146.
    const int T = B1 * C1 + B2 * (C1 + 1), Dc = T - E;
    p.TotalCodewords = T;
    std::memset(p.RawCodewords, 0, static_cast<size_t>(T));

    // Placement: two-module columns from the right edge, alternately upward and downward, right
    // module first; in QR Code the vertical timing line (column 6) is stepped over.
    const bool shortLast = micro && (p.Version == 1 || p.Version == 3);
    // Bits fill each codeword from bit 7 down.
    int i = 0, b = 7;
    bool up = true;
    for (int right = n - 1; right >= 1 && i < T; right -= 2) {
        if (!micro && right == 6) right = 5;
        for (int step = 0; step < n && i < T; ++step) {
            const int row = up ? n - 1 - step : step;
            for (int col = right; col >= right - 1 && i < T; --col) {
                if (!p.DataMap[row][col]) continue;
                p.RawCodewords[i] = static_cast<uint8_t>(p.RawCodewords[i] | (p.Unmasked[row][col] & 1) << b);
                p.BitCells[8 * i + b] = {static_cast<uint8_t>(row), static_cast<uint8_t>(col)};
                // Interleaved order: the first K1 * Bt data codewords cycle over all blocks, and
                // the remaining data codewords cycle over the long blocks only. The check
                // codewords then cycle over all blocks again; the block is stored one-based.
                const int block = i < K1 * Bt ? i % Bt : (i < Dc ? B1 + i % Bt : (i - Dc) % Bt);
                p.CodewordBlock[i] = static_cast<uint8_t>(block + 1);
                // M1 and M3 end their data on a codeword of four modules.
                const int lastBit = (shortLast && i == Dc - 1) ? 4 : 0;
                if (--b < lastBit) {
                    ++i;
                    b = 7;
                }
            }
        }
        up = !up;
    }

    p.BlockCapacity = Ec / 2;
    for (int j = 0; j < Bt; ++j) {
        // A long block starts one codeword later for each long block before it: with B1 = 2 and K1
        // = 15, block 3 starts at 3 * 15 + 1 = 46.
        uint8_t* data = p.Codewords + j * K1 + (j > B1 ? j - B1 : 0);
        for (int m = 0; m < K1; ++m)
            data[m] = p.RawCodewords[m * Bt + j];
        // A long block's extra data codeword comes from the last B2 codewords of the data region.
        if (j >= B1) data[K1] = p.RawCodewords[Dc - B2 + (j - B1)];
        for (int m = 0; m < Ec; ++m)
            p.Codewords[Dc + j * Ec + m] = p.RawCodewords[Dc + j + m * Bt];
    }

    p.MaxBlockCorrections = -1;
    int total = 0;
    for (int j = 0; j < Bt; ++j) {
        const int k = j < B1 ? K1 : K1 + 1;
        uint8_t* data = p.Codewords + j * K1 + (j > B1 ? j - B1 : 0);
        uint8_t* check = p.Codewords + Dc + j * Ec;
        // Coefficients are stored from the highest power down: data[0] multiplies x^(k+Ec-1) and
        // the last check codeword multiplies x^0.
        uint8_t poly[256];
        for (int m = 0; m < k; ++m)
            poly[k + Ec - 1 - m] = data[m];
        for (int m = 0; m < Ec; ++m)
            poly[Ec - 1 - m] = check[m];
        int res = 0;
        // One uncorrectable block fails the whole symbol, leaving Codewords partly corrected.
        if (RSDeCode_BerlecampQR(k, Ec, poly, res) < 0) {
            p.MaxBlockCorrections = -1;
            p.Corrected = -13;
            return 4;
        }
        if (res > p.MaxBlockCorrections) p.MaxBlockCorrections = res;
        total += res;
        for (int m = 0; m < k; ++m)
            data[m] = poly[k + Ec - 1 - m];
        for (int m = 0; m < Ec; ++m)
            check[m] = poly[Ec - 1 - m];
    }
    p.Corrected = total;
    dataCodewords = Dc;
    return 0;
}

int TQRDecoder::getStreamData() {
    // When the time budget is spent, this returns -1 before any codeword is read.
    if (checkTimeOutTerminated0(34)) return -1;
    int dataCodewords = 0;
    const int r = extractCodewords(*block, microMode != 0, dataCodewords);
    parser.DataCodewords = dataCodewords;
    return r;
}
