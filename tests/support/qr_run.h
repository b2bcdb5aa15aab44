#pragma once

#include <string>
#include <vector>

#include <image_io.h>

#include "zembra/qr.h"

namespace zt {

// One TQR_Info record copied out of the decoder, with its text as owned units.
struct QrRecord {
    TQR_Info info;
    std::u16string identifier; // "]Q1" .. "]Q6" when the record carries one
    std::u16string text;       // the data, without the identifier
};

struct QrRun {
    int returned = 0; // DecodeQR_Bits
    TQR_ImageInfo image{};
    std::vector<QrRecord> records;
};

// Options a host would start from: one symbol, dark on light, both mirror states, QR Code only.
TQR_OptMode qrDefaults();

// Runs the QR family's whole call sequence (connect, create options, decode, image information, one
// record per symbol, delete, disconnect) on a copy of `image`; the caller's image is not changed.
QrRun runQr(const zembra_tools::GrayImage& image, const TQR_OptMode& options = qrDefaults());

// Units 0..255 as the bytes they stand for (byte-mode data); larger units as UTF-8.
std::string qrUtf8(const std::u16string& units);

} // namespace zt
