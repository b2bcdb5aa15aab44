#include <cstdio>

#include "family.h"
#include "zembra/linear.h"

namespace zembra_tools {

namespace {

// The type masks read one after another: a mask holds either width-modulated types or DataBar types.
constexpr int kTypeMasks[] = {-1, 0x380000};

void decodeLinearTypes(GrayImage& image, bool grade, int typeMask, std::vector<Found>& found) {
    void* handle = Connect_L_Decoder(0, 0);
    if (!handle) return;
    TL_OptMode options = {100, typeMask, 0, grade ? 1 : 0, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1,
                          -1,  65,       3};
    void* withOptions = Create_L_Options(handle, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    if (withOptions && Decode_L_Bits(withOptions, image.height, image.width, rows.data()) >= 0) {
        const TL_ImageInfo* info = GetL_ImageInfo(withOptions);
        for (int i = 0; info && i < info->Count; ++i) {
            const TL_Info* symbol = GetL_Info(withOptions, i);
            if (!symbol) continue;
            Found f;
            f.family = "linear";
            f.identifier.assign(symbol->ResDecode - 3, 3);
            f.text = escapeBytes(reinterpret_cast<const unsigned char*>(symbol->ResDecode), symbol->Length);
            for (int k = 0; k < 8; ++k)
                f.corners[k] = symbol->Rects[k];
            if (grade) {
                const LINEAR_QUALITY& q = symbol->Quality;
                char buf[256];
                std::snprintf(buf, sizeof buf,
                              "SC=%.2f Rmin=%.2f ECmin=%.2f MOD=%.2f Defects=%.2f Decodability=%.2f "
                              "grade=%.0f average=%.1f",
                              q.SC, q.Rmin, q.ECmin, q.MOD, q.Defects, q.Decodability, q.OverallGrade,
                              q.AvgOverallGrade);
                f.grades = buf;
            }
            found.push_back(f);
        }
    }
    Disconnect_L_Decoder(handle);
}

} // namespace

void decodeLinear(GrayImage image, bool grade, std::vector<Found>& found) {
    for (int mask : kTypeMasks)
        decodeLinearTypes(image, grade, mask, found);
}

} // namespace zembra_tools
