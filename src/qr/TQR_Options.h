#pragma once

#include "zembra/qr.h"

class TQRDecoder;

// The object behind a QR options handle, bound to one decoder.
struct TQR_Options {
    TQR_OptMode mode;
    TQR_ImageInfo info;
    TQR_Info* records; // MaxSymbols copies handed out by GetQR_Info
    TQRDecoder* decoder;

    // Registers itself on the decoder; the caller checks the registry has room first.
    TQR_Options(TQRDecoder* owner, const TQR_OptMode& validated);
    ~TQR_Options();
    TQR_Options(const TQR_Options&) = delete;
    TQR_Options& operator=(const TQR_Options&) = delete;

    // Replaces every out-of-range field; no record is refused.
    static TQR_OptMode validate(const TQR_OptMode& given);

    int DecodeBitsF(int rows, int cols, unsigned char** rowPtrs);
    TQR_Info* GetQR_Info(int index);

  private:
    // The empty text of the emptied record 0 that an out-of-range index gets.
    uint16_t emptyText = 0;
};
