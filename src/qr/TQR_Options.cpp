/*
 * Wraps one decoder with its own option set, a result summary and a private array of result
 * records. The constructor registers the object on the decoder and the destructor unregisters it.
 * DecodeBitsF pushes the stored mode into the decoder, runs it, and copies the count, status and
 * timer words into info. GetQR_Info then copies single records out of the decoder into the private
 * array and returns pointers into that array.
 */
#include "qr/TQR_Options.h"

#include <cstring>

#include "qr/TQRDecoder.h"

TQR_Options::TQR_Options(TQRDecoder* owner, const TQR_OptMode& validated)
    : mode(validated), info{}, records(new TQR_Info[validated.MaxSymbols]), decoder(owner) {
    decoder->AddOption(this);
}

TQR_Options::~TQR_Options() {
    decoder->RemoveOption(this);
    delete[] records;
}

TQR_OptMode TQR_Options::validate(const TQR_OptMode& given) {
    TQR_OptMode m = given;
    if (m.MaxSymbols <= 0) m.MaxSymbols = 1;
    if (m.MaxSymbols > LimitQRCount) m.MaxSymbols = LimitQRCount;
    if (m.Polarity < 1 || m.Polarity > 3) m.Polarity = 1;
    if (m.Mirror < 1 || m.Mirror > 3) m.Mirror = 3;
    m.Reserved1 = 0;
    // Any nonzero mask becomes 0xFFFF, so the field only switches quality output on or off.
    if (m.QualityMask != 0) m.QualityMask = 0xFFFF;
    m.Reserved2 = 0;
    if (m.TimeOut <= 0) m.TimeOut = 0;
    if (m.AutoFilter != 1) m.AutoFilter = 0;
    if (m.SymbolKinds < 0 || m.SymbolKinds > 2) m.SymbolKinds = 0;
    if (m.GeometryMode != 1) m.GeometryMode = 0;
    return m;
}

int TQR_Options::DecodeBitsF(int rows, int cols, unsigned char** rowPtrs) {
    info.SymbolCount = 0;
    info.Status = 1;
    info.Timer1 = 0;
    // A refused image leaves the previous records alone, so it is refused before the decoder is touched.
    if (rowPtrs == nullptr || rows <= 0 || cols <= 0) return 0;
    for (int r = 0; r < rows; ++r)
        if (rowPtrs[r] == nullptr) return 0;

    decoder->options = mode;
    decoder->status = 1;
    std::memset(&decoder->quality, 0, sizeof decoder->quality);
    if (decoder->InitBits(rows, cols, rowPtrs) != 0) return 0;

    const int run = decoder->Run();
    info.SymbolCount = decoder->recordCount;
    info.Status = decoder->status;
    // Timer2 to Timer4 are set only on success, so after a failed run they keep the values of the
    // last good run.
    if (run < 0) {
        info.Timer1 = decoder->timer->words[1];
        return 0;
    }
    info.Timer2 = decoder->timer->words[2];
    info.Timer3 = decoder->timer->words[3];
    info.Timer4 = decoder->timer->words[4];
    return 1;
}

TQR_Info* TQR_Options::GetQR_Info(int index) {
    if (index >= 0 && index < info.SymbolCount) {
        records[index] = decoder->records[index];
        return &records[index];
    }
    // An out-of-range index, including every index when no symbol was found, gets record 0 with
    // zero length and text pointing at emptyText.
    records[0] = decoder->records[0];
    records[0].Length = 0;
    records[0].Text = &emptyText;
    return &records[0];
}
