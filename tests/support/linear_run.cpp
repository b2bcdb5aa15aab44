#include "support/linear_run.h"

namespace zt {

TL_OptMode linearDefaults() {
    TL_OptMode o{};
    o.Count = 1;
    o.TypeCode = -1;
    o.ParamQ = 1;
    o.QuietZone = -1;
    o.EC_Factor = 2;
    o.ScanDir = 2;
    o.ScanStep = 8;
    o.ColBeg = o.ColEnd = o.RowBeg = o.RowEnd = -1;
    o.TADFNum = 65;
    o.Color = 3;
    return o;
}

LinearRun readLinear(void* handle, int decodeResult) {
    LinearRun run;
    run.decodeResult = decodeResult;
    const TL_ImageInfo* info = GetL_ImageInfo(handle);
    if (info == nullptr) return run;
    run.count = info->Count;
    run.rejReason = info->RejReason;
    run.bReason = info->BReason;
    for (int i = 0; i < info->Count; ++i) {
        const TL_Info* r = GetL_Info(handle, i);
        if (r == nullptr) break;
        LinearSymbol s;
        s.rreason = r->RReason;
        s.type = r->Btype;
        s.ident.assign(r->ResDecode - 3, 3);
        s.text.assign(r->ResDecode, r->Length);
        for (int k = 0; k < 8; ++k)
            s.corners[k] = r->Rects[k];
        s.bestLine = r->BestLine;
        for (int j = 0; j < 10; ++j) {
            s.lines[j] = r->ScanLine[j];
            s.lineTexts.emplace_back(r->ScanLine[j].Text, r->ScanLine[j].Length);
        }
        s.quality = r->Quality;
        if (r->BarInfo) s.postal = *r->BarInfo;
        run.symbols.push_back(s);
    }
    return run;
}

LinearRun runLinear(zembra_tools::GrayImage& image, const TL_OptMode& options) {
    Connect_Total_Decoder();
    void* first = Connect_L_Decoder(0, 0);
    void* handle = Create_L_Options(first, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    int answer = Decode_L_Bits(handle, image.height, image.width, rows.data());
    LinearRun run = readLinear(handle, answer);
    Disconnect_L_Decoder(first);
    return run;
}

std::vector<float> elementWidths(const ModuleMatrix& m, float module) {
    const int r = m.rows / 2;
    std::vector<float> w;
    int c = 0;
    while (c < m.cols && !m.at(r, c))
        ++c;
    int last = m.cols - 1;
    while (last > c && !m.at(r, last))
        --last;
    while (c <= last) {
        const bool dark = m.at(r, c);
        int run = 0;
        while (c <= last && m.at(r, c) == dark) {
            ++run;
            ++c;
        }
        w.push_back(static_cast<float>(run) * module);
    }
    return w;
}

LinearRun runLinear(zembra_tools::GrayImage& image) {
    return runLinear(image, linearDefaults());
}

} // namespace zt
