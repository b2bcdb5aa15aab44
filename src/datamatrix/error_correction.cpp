// Error correction of the interleaved ECC 200 blocks.
#include <algorithm>
#include <cstring>

#include "datamatrix/reed_solomon.h"
#include "datamatrix/TDMParser.h"

namespace {

// 144 x 144: ten blocks, 1558 data and 620 error-correction codewords.
constexpr int kBigBlocks = 10;
constexpr int kBigData = 1558;
constexpr int kBigEcc = 620;
// A failed block weighs the attempt's total far below any correction count.
constexpr int kFailedBlock = 10000;

} // namespace

int TDMParser::attemptBlocks() {
    UEC = 1.0f;
    int total = 0;
    int d = DataPerBlock;
    int n = d + EccPerBlock;
    for (int b = 0; b < Blocks; ++b) {
        // Only the 144 x 144 symbol has a block 8: its last two blocks are one data codeword shorter.
        if (b == 8) {
            --d;
            --n;
        }
        if (n > BlockCapacity || n <= 0) {
            UEC = 0.0f;
            return total - kFailedBlock;
        }
        for (int k = 0; k < n; ++k) {
            const int pos = k * Blocks + b;
            BlockBuffer[n - 1 - k] = pos < CodewordCapacity ? Codewords[pos] : 0;
        }
        int result = 0;
        DM::RSDeCode_Berlecamp(d, EccPerBlock, BlockBuffer, result);
        if (result < 0) {
            UEC = 0.0f;
            return total - kFailedBlock;
        }
        for (int k = 0; k < n; ++k) {
            const int pos = k * Blocks + b;
            if (pos < CodewordCapacity) Codewords[pos] = BlockBuffer[n - 1 - k];
        }
        total += result;
        UEC = std::min(
            UEC, std::max(0.0f, 1.0f - 2.0f * static_cast<float>(result) / static_cast<float>(EccPerBlock)));
    }
    return total;
}

int TDMParser::Reed_Solomon() {
    if (Blocks <= 0) {
        UEC = 0.0f;
        return -kFailedBlock;
    }
    const bool big = Blocks == kBigBlocks;
    if (big) {
        std::memcpy(SaveArea, Codewords, kBigData);
        std::memcpy(SaveArea + SaveEccOffset, Codewords + kBigData, kBigEcc);
    }
    const int total = attemptBlocks();
    if (total >= 0 || !big) return total;

    // Some writers interleave the 144 x 144 error-correction codewords without the two-block
    // rotation; read them that way before giving up.
    std::memcpy(Codewords, SaveArea, kBigData);
    for (int i = 0; i < kBigEcc / kBigBlocks; ++i)
        for (int j = 0; j < kBigBlocks; ++j)
            Codewords[kBigData + kBigBlocks * i + j] =
                SaveArea[SaveEccOffset + kBigBlocks * i + (j + 8) % kBigBlocks];
    return attemptBlocks();
}
