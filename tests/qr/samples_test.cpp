// Regression over the real photographs: a minimum number read per folder and orientation, no misread.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/qr_run.h"
#include "support/samples.h"

namespace {

// The peer collection writes text as UTF-8 without ECI escapes; byte-mode data may be either UTF-8
// bytes or Latin-1 characters.
bool sameText(const std::u16string& units, const std::string& expected) {
    // Removes ECI escapes before comparing: a backslash followed by six digits is dropped along
    // with the digits.
    std::u16string plain;
    for (size_t i = 0; i < units.size(); ++i) {
        // i + 6 < size guarantees that all six digit positions exist before they are read.
        if (units[i] == u'\\' && i + 6 < units.size()) {
            bool digits = true;
            for (size_t k = 1; k <= 6; ++k)
                digits = digits && units[i + k] >= u'0' && units[i + k] <= u'9';
            if (digits) {
                // With the loop's ++i this moves past the sixth digit. The backslash itself was
                // never appended.
                i += 6;
                continue;
            }
        }
        plain += units[i];
    }
    // First try: the units as UTF-8.
    const std::string bytes = zt::qrUtf8(plain);
    if (bytes == expected) return true;
    std::string latin1;
    for (char16_t u : plain) {
        // Second try: each unit 0x80..0xFF is taken as a Latin-1 byte and written as two UTF-8
        // bytes, e.g. 0xE9 becomes 0xC3 0xA9.
        if (u >= 0x80 && u < 0x100) {
            latin1 += static_cast<char>(0xC0 | (u >> 6));
            latin1 += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            latin1 += zt::qrUtf8(std::u16string(1, u));
        }
    }
    return latin1 == expected;
}

class QrSamples : public testing::TestWithParam<zt::PhotoFloor> {};

TEST_P(QrSamples, ReadsWithoutMisreads) {
    // The callback turns each image into reads, each a text and whether it matches the sample.
    // expectPhotoFloor reports false when the sample folder is absent.
    const bool found = zt::expectPhotoFloor(GetParam(), [](const auto& image, const zt::Sample& sample) {
        std::vector<zt::PhotoRead> reads;
        // By the options helper's layout these are at most one symbol, polarity 3, mirror 3 and
        // kinds 2.
        const zt::QrRun run = zt::runQr(image, {1, 3, 3, 0, 0, 0, 0, 0, 2, 0});
        // A run with a nonzero status counts as no reads for this image.
        if (run.image.Status != 0) return reads;
        for (const zt::QrRecord& record : run.records)
            reads.push_back({zt::qrUtf8(record.text), sameText(record.text, sample.expected)});
        return reads;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

// Each floor is a folder and four minimum read counts, one per orientation.
INSTANTIATE_TEST_SUITE_P(Photos, QrSamples,
                         testing::Values(zt::PhotoFloor{"qrcode-1", {8, 8, 7, 8}},
                                         zt::PhotoFloor{"qrcode-3", {14, 14, 14, 13}},
                                         zt::PhotoFloor{"qrcode-5", {9, 9, 9, 9}}),
                         [](const auto& info) { return zt::photoFloorName(info.param); });

// The photo enlarged twice (bilinear) into the middle of a 640 x 480 frame of its own mean grey.
zembra_tools::GrayImage enlargedOnFrame(const zembra_tools::GrayImage& photo) {
    // Output is twice the photo's size. The sum of all pixels gives the frame's mean grey.
    const int w = photo.width * 2, h = photo.height * 2;
    long sum = 0;
    for (const uint8_t p : photo.pixels)
        sum += p;
    zembra_tools::GrayImage frame;
    // The frame is at least 640 x 480 and leaves at least 8 pixels around the enlarged photo.
    frame.width = std::max(640, w + 16);
    frame.height = std::max(480, h + 16);
    frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height,
                        static_cast<uint8_t>(sum / std::max<size_t>(1, photo.pixels.size())));
    const int left = (frame.width - w) / 2, top = (frame.height - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Output pixel x samples the photo at (x - 0.5) / 2, aligning pixel centres. x = 3
            // gives 1.25, so x0 = 1 and fx = 0.25. x = 0 would give -0.25, hence the clamp at 0.
            const float sx = std::max(0.0f, (static_cast<float>(x) - 0.5f) / 2);
            const float sy = std::max(0.0f, (static_cast<float>(y) - 0.5f) / 2);
            const int x0 = std::min(static_cast<int>(sx), photo.width - 1);
            const int y0 = std::min(static_cast<int>(sy), photo.height - 1);
            // At the last row or column x1 or y1 equals x0 or y0, so the edge pixel is repeated.
            const int x1 = std::min(x0 + 1, photo.width - 1), y1 = std::min(y0 + 1, photo.height - 1);
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            const auto at = [&](int px, int py) {
                return static_cast<float>(photo.pixels[static_cast<size_t>(py) * photo.width + px]);
            };
            // Interpolates along the top and bottom source rows, then between them. Adding 0.5
            // before the cast rounds the non-negative result to nearest.
            const float top0 = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
            const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
            frame.pixels[static_cast<size_t>(top + y) * frame.width + left + x] =
                static_cast<uint8_t>(top0 + (bottom - top0) * fy + 0.5f);
        }
    return frame;
}

// Enlarged onto a camera-sized frame (where a finder search may spare lines of a large frame), the photos
// keep their floors with no misread.
class EnlargedPhotos : public testing::TestWithParam<zt::PhotoFloor> {};

TEST_P(EnlargedPhotos, EnlargedOnAFrameReadWithoutMisreads) {
    const bool found = zt::expectPhotoFloor(GetParam(), [](const auto& image, const zt::Sample& sample) {
        std::vector<zt::PhotoRead> reads;
        const zt::QrRun run = zt::runQr(enlargedOnFrame(image), {1, 3, 3, 0, 0, 0, 0, 0, 2, 0});
        if (run.image.Status != 0) return reads;
        for (const zt::QrRecord& record : run.records)
            reads.push_back({zt::qrUtf8(record.text), sameText(record.text, sample.expected)});
        return reads;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

INSTANTIATE_TEST_SUITE_P(Photos, EnlargedPhotos,
                         testing::Values(zt::PhotoFloor{"qrcode-1", {8, 8, 8, 8}},
                                         zt::PhotoFloor{"qrcode-3", {14, 14, 14, 14}},
                                         zt::PhotoFloor{"qrcode-5", {9, 9, 9, 9}}),
                         [](const auto& info) { return zt::photoFloorName(info.param); });

TEST(QrSamples, PhotosWithoutSymbolsReadNothing) {
    // The folder holds photos with no QR symbol. The test is skipped when the folder is absent.
    const bool found = zt::expectNothingRead("falsepositives-1", [](const auto& image) {
        return zt::runQr(image, {10, 3, 3, 0, 0, 0, 0, 0, 2, 0}).image.Status == 0;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

} // namespace
