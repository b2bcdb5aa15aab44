#include <cstdio>
#include <utility>

#include "family.h"
#include "zembra/linear.h"

namespace zembra_tools {

namespace {

// One decode with `options`; appends what it found and answers how many.
size_t decodePass(void* handle, TL_OptMode options, GrayImage image, bool grade, std::vector<Found>& found) {
    void* withOptions = Create_L_Options(handle, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    const size_t before = found.size();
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
    if (withOptions) Delete_L_Options(withOptions);
    return found.size() - before;
}

constexpr int typeBit(int type) {
    return 0x100 << type;
}

// The type bits a symbology selects, in one of the family's type masks.
struct TypeBits {
    Selection symbology;
    int bits;
};

// Types the standard driver reads together in one decode; an add-on form goes with its main symbology.
constexpr TypeBits kStandardTypes[] = {
    {symbology::Code128, typeBit(1)},
    {symbology::Code39, typeBit(2)},
    {symbology::Codabar, typeBit(3)},
    {symbology::Itf, typeBit(4)},
    {symbology::Ean13, typeBit(5) | typeBit(14)},
    {symbology::Ean8, typeBit(6)},
    {symbology::Upce, typeBit(7) | typeBit(15)},
    {symbology::Code93, typeBit(16)},
};

// DataBar types run their own driver, so they get a decode of their own.
constexpr TypeBits kDataBarTypes[] = {
    {symbology::DataBar, typeBit(11)},
    {symbology::DataBarLimited, typeBit(12)},
    {symbology::DataBarExpanded, typeBit(13)},
};

template <size_t N> int typeMask(const TypeBits (&types)[N], Selection selection) {
    int mask = 0;
    for (const TypeBits& t : types)
        if (selection & t.symbology) mask |= t.bits;
    return mask;
}

// Single type codes, each read in a decode of its own.
constexpr int kPostNet = 8;
constexpr int kIntelligentMail = 9;
constexpr int kPharmacode = 10;
constexpr int kFourState = 17;
// Four-state bar counts: the two layouts the reader corrects with Reed-Solomon, and any count.
constexpr int kBars37 = 37;
constexpr int kBars69 = 69;
constexpr int kAnyBarCount = 99;

} // namespace

void decodeLinear(GrayImage image, Selection selection, bool grade, std::vector<Found>& found) {
    void* handle = Connect_L_Decoder(0, 0);
    if (!handle) return;
    TL_OptMode options = {100, -1, 0, grade ? 1 : 0, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1, -1, 65, 3};
    for (const int mask : {typeMask(kStandardTypes, selection), typeMask(kDataBarTypes, selection)}) {
        if (!mask) continue;
        options.TypeCode = mask;
        decodePass(handle, options, image, grade, found);
    }
    if (selection & symbology::Pharmacode) {
        // PharmacodeDir 0 reads the bars from the left (from the top when they lie across the image).
        options.TypeCode = kPharmacode;
        decodePass(handle, options, image, grade, found);
    }
    // Postal types are read one type per decode.
    size_t postalFound = 0;
    if (selection & symbology::PostNet) {
        options.TypeCode = kPostNet;
        postalFound += decodePass(handle, options, image, grade, found);
    }
    if (selection & symbology::IntelligentMail) {
        options.TypeCode = kIntelligentMail;
        postalFound += decodePass(handle, options, image, grade, found);
    }
    options.TypeCode = kFourState;
    if (selection & symbology::FourStateAny) {
        // Any bar count reads the 37 and 69-bar layouts as their own passes would, and an Intelligent Mail
        // symbol's bars as letters: it runs alone, and only when no other postal symbol was there.
        options.TADFNum = kAnyBarCount;
        if (!postalFound) decodePass(handle, options, image, grade, found);
    } else {
        for (const auto& [layout, bars] :
             {std::pair{symbology::FourState37, kBars37}, {symbology::FourState69, kBars69}}) {
            if (!(selection & layout)) continue;
            options.TADFNum = bars;
            decodePass(handle, options, image, grade, found);
        }
    }
    Disconnect_L_Decoder(handle);
}

} // namespace zembra_tools
