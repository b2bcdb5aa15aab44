// The result record of a decoded symbol or of the diagnosed failure.
#include <algorithm>
#include <cstring>

#include "qr/TQRDecoder.h"

int TQRDecoder::AppendQRInfo(int corrected) {
    if (recordCount >= options.MaxSymbols || recordCount >= LimitQRCount) return 0;
    TQR_Info& r = records[recordCount];
    const int length = std::clamp(block->TextLength, 0, MaxTextUnits - 1);
    // The text, its 0 unit and the 0 unit that the next record's empty text points at must fit; a record
    // that does not fit is refused so that the records already stored stay intact.
    if (poolUsed + length + 2 > textPoolSize) return 0;
    r.Polarity = pass;
    r.Mirrored = block->Mirrored;
    getCorners();
    if (checkTimeOutTerminated0(1) != 0) return -1;
    std::memcpy(r.Corners, resultCorners, sizeof r.Corners);
    r.Corrected = corrected;
    r.Modules = block->Dim;
    uint16_t* text = &pool[poolUsed];
    std::memcpy(text, block->TextUnits, sizeof(uint16_t) * length);
    text[length] = 0;
    poolUsed = static_cast<int16_t>(poolUsed + length + 1);
    pool[poolUsed] = 0;
    r.Text = text;
    r.Length = length;
    r.Version = block->Version;
    r.ECLevel = static_cast<unsigned char>(block->ECLevel);
    r.Mask = block->Mask;
    r.Micro = block->Micro;
    if (options.QualityMask != 0) {
        GetQP();
        if (checkTimeOutTerminated0(2) != 0) return -1;
        r.Quality = quality;
    }
    if (r.Length > 3) {
        r.Length -= 3;
        r.Text += 3;
    }
    ++recordCount;
    return 0;
}
