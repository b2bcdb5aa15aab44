// The mode message (layers and data codeword count, corrected over GF(16)) and the correction of the
// data codewords over the field the layer count selects.

#include <cmath>

#include "aztec/T_AZ_Options.h"
#include "aztec/symbol_tables.h"

namespace az {

namespace {

constexpr int fullModeData = 4; // 4-bit words: 5 bits of layers - 1, 11 bits of data codewords - 1
constexpr int fullModeCheck = 6;
constexpr int compactModeData = 2; // 2 bits of layers - 1, 6 bits of data codewords - 1
constexpr int compactModeCheck = 5;
constexpr int modeWordBits = 4;
constexpr int fullModeRing = 7;
constexpr int compactModeRing = 5;
// Top bit of the data codeword count field (6 bits compact, 11 bits full-range).
constexpr int compactInitFlag = 1 << 5;
constexpr int fullInitFlag = 1 << 10;
// A read of the closer look must leave this many bits of check unspent: the chance that codewords read
// on a wrong grid pass the correction all the same stays below one in a million. A symbol made with
// three check codewords of twelve bits, read with one corrected, passes by chance about one time in
// three, and would otherwise turn a misplaced grid into a misread.
constexpr double closerCheckBits = 20;

} // namespace

int T_AZ_Options::GetModeBits() {
    unsigned short* w = Polinom_Aztec.word;
    if (FullFound) {
        AZ_Info.Type = 0;
        BitStream.fill = true;
        BitStream.useH = true;
        BitStream.stuffing = false;
        BitStream.Init(w, modeWordBits);
        BitStream.Clear();
        const int d = fullModeRing;
        // Clockwise from the top left, leaving out the reference line through the middle of each side.
        for (int x = -5; x <= 5; ++x)
            if (x != 0) BitStream.AppendBit(GetRealPixel(x, -d));
        for (int y = -5; y <= 5; ++y)
            if (y != 0) BitStream.AppendBit(GetRealPixel(d, y));
        for (int x = 5; x >= -5; --x)
            if (x != 0) BitStream.AppendBit(GetRealPixel(x, d));
        for (int y = 5; y >= -5; --y)
            if (y != 0) BitStream.AppendBit(GetRealPixel(-d, y));
        SwapArray(w, 0, fullModeData + fullModeCheck - 1);
        int corrected = 0;
        if (Polinom_Aztec.RSDeCode_Berlecamp<Galua_xor_4>(fullModeData, fullModeCheck, corrected) < 0) {
            ImageInfo.Status = AZ_Mode_RS_Error;
            return AZ_Mode_RS_Error;
        }
        const int w9 = w[9], w8 = w[8], w7 = w[7], w6 = w[6];
        AZ_Info.Layers = (((w9 << 1) | (w8 >> 3)) & 31) + 1;
        AZ_Info.DataCodewords = (((w8 & 7) << 8) | (w7 << 4) | w6) + 1;
        CodewordCount = NB_DATABLOCK[AZ_Info.Layers];
        CodewordBits = NB_BITS[AZ_Info.Layers] / CodewordCount;
    }
    if (CompactFound) {
        AZ_Info.Type = 1;
        BitStream.fill = true;
        BitStream.useH = true;
        BitStream.stuffing = false;
        BitStream.Init(w, modeWordBits);
        BitStream.Clear();
        const int d = compactModeRing;
        for (int x = -3; x <= 3; ++x)
            BitStream.AppendBit(GetRealPixel(x, -d));
        for (int y = -3; y <= 3; ++y)
            BitStream.AppendBit(GetRealPixel(d, y));
        for (int x = 3; x >= -3; --x)
            BitStream.AppendBit(GetRealPixel(x, d));
        for (int y = 3; y >= -3; --y)
            BitStream.AppendBit(GetRealPixel(-d, y));
        SwapArray(w, 0, compactModeData + compactModeCheck - 1);
        int corrected = 0;
        if (Polinom_Aztec.RSDeCode_Berlecamp<Galua_xor_4>(compactModeData, compactModeCheck, corrected) < 0) {
            ImageInfo.Status = AZ_Mode_RS_Error;
            return AZ_Mode_RS_Error;
        }
        const int w6 = w[6], w5 = w[5];
        AZ_Info.Layers = (w6 >> 2) + 1;
        AZ_Info.DataCodewords = (((w6 & 3) << 4) | w5) + 1;
        CodewordCount = NB_DATABLOCK_COMPACT[AZ_Info.Layers];
        CodewordBits = NB_BITS_COMPACT[AZ_Info.Layers] / CodewordCount;
    }
    return 0;
}

bool T_AZ_Options::CheckDataBits() {
    unsigned short* w = Polinom_Aztec.word;
    w[CodewordCount] = 0;
    int nData = AZ_Info.DataCodewords;
    // A reader-initialisation symbol sets the top bit of the mode message's count field, which then
    // names more codewords than the symbol has; without that bit it is the true count.
    const int initFlag = AZ_Info.Type == 1 ? compactInitFlag : fullInitFlag;
    if (nData >= CodewordCount && nData > initFlag && nData - initFlag < CodewordCount) {
        nData -= initFlag;
        AZ_Info.DataCodewords = nData;
    }
    const int nCheck = CodewordCount - nData;
    // Any other count that leaves no check codeword cannot be trusted (nothing could confirm the
    // data), and reading on would return the check codewords as text.
    if (nCheck < 1) return false;
    int corrected = 0;
    int result;
    if (AZ_Info.Layers < 3)
        result = Polinom_Aztec.RSDeCode_Berlecamp<Galua_xor_6>(nData, nCheck, corrected);
    else if (AZ_Info.Layers <= 8)
        result = Polinom_Aztec.RSDeCode_Berlecamp<Galua_xor_8>(nData, nCheck, corrected);
    else if (AZ_Info.Layers <= 22)
        result = Polinom_Aztec.RSDeCode_Berlecamp<Galua_xor_10>(nData, nCheck, corrected);
    else
        result = Polinom_Aztec.RSDeCode_Berlecamp<Galua_xor_12>(nData, nCheck, corrected);
    if (result < 0) return false;
    AZ_Info.Corrected = corrected;
    const int q = AZ_Info.Type == 1 ? NB_LayerCompactQ[AZ_Info.Layers - 1] : NB_LayerQ[AZ_Info.Layers - 1];
    AZ_Info.Size = 2 * q + 1;
    SetRowCols();
    return true;
}

// Whether the correction of the data codewords left enough of the check unspent to trust a read: the
// syndromes formed, less what the corrected codewords used (their values and where they lie).
bool T_AZ_Options::ChecksLeft(int corrected) const {
    const int nCheck = CodewordCount - AZ_Info.DataCodewords;
    const int syndromes = nCheck / 2 * 2;
    const double n = CodewordCount;
    const double c = corrected;
    // log2 of the number of ways to choose the corrected positions.
    const double positions =
        (std::lgamma(n + 1) - std::lgamma(c + 1) - std::lgamma(n - c + 1)) / std::log(2.0);
    return (syndromes - corrected) * CodewordBits - positions >= closerCheckBits;
}

} // namespace az
