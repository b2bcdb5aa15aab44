// The postal driver: the recogniser of the enabled postal type finds the one bar row of the image, and
// a single line read along it gives at most one result.
#include <algorithm>
#include <cstring>

#include "linear/decoder.h"

// Reads at most one postal symbol into result slot ResCount and returns false at the first stage
// that fails.
bool T_L_Decoder::shline_PN() {
    // RejReason is only ever lowered here: to RR_NOT_KEPT now, to RR_NOTHING_READ once a line is
    // scanned, and to RR_OK on success.
    if (RejReason > RR_NOT_KEPT) RejReason = RR_NOT_KEPT;
    PQ.initBest();
    PQ.init(ResCount);
    int row1 = -1, col1 = -1, row2 = -1, col2 = -1, thickness = -1;
    int bars = 0;
    // TypeMask must equal exactly one postal bit. A mask with any other bit set returns false.
    if (TypeMask == typeBit(LT_POSTNET))
        bars = RecognizePostnet(ColBeg, RowBeg, ColEnd, RowEnd, row1, col1, row2, col2, thickness);
    else if (TypeMask == typeBit(LT_IMB))
        bars = Recognize_IMB(ColBeg, RowBeg, ColEnd, RowEnd, row1, col1, row2, col2, thickness);
    else if (TypeMask == typeBit(LT_FOURSTATE))
        bars = Recognize_TADF(ColBeg, RowBeg, ColEnd, RowEnd, row1, col1, row2, col2, thickness);
    else
        return false;
    // Every type needs at least 10 bars, and IMB needs at least 50.
    if (bars < 10 || (TypeMask == typeBit(LT_IMB) && bars < 50)) return false;
    // If all four points are still -1, the recogniser never set them.
    if (row1 == -1 && col1 == -1 && row2 == -1 && col2 == -1) return false;
    // The recogniser's points are image content: keep them inside the image.
    RowColToArea(row1, col1);
    RowColToArea(row2, col2);
    thickness = std::max(thickness, 0);

    if (RejReason > RR_NOTHING_READ) RejReason = RR_NOTHING_READ;
    GradientLine = 0;
    // The scan line is widened by k times the bar thickness. Thickness 4 gives 12 for POSTNET and
    // 8 for the other two types.
    const int k = TypeMask == typeBit(LT_POSTNET) ? 3 : 2;
    int length = 0;
    ScanLen = getScanLine(col1, row1, col2, row2, k * thickness, k * thickness, length);
    if (length <= 0) return false;

    std::memset(Hist, 0, sizeof(Hist));
    // The histogram skips 2 thicknesses at the start and 2.5 thicknesses plus one sample at the
    // end. With thickness 4 and ScanLen 200, it counts samples 8 to 189.
    const int from = 2 * thickness, to = ScanLen - (5 * thickness) / 2 - 1;
    for (int i = std::max(from, 0); i <= to && i < ScanLen; ++i)
        ++Hist[std::min(ScanVal[i] / (5 * length), 255)];
    int thr = -1;
    makeHist(ScanLen - (9 * thickness) / 2, Hist, thr);
    if (thr == -1) return false;
    // thr is a bin of width 5*length, so limit is twice that bin's lower edge in raw scan units.
    // For example, thr 20 and length 3 give 600.
    int limit = thr * 10 * length;
    if (!searchborders(limit, length)) return false;

    TrackExtent = 0;
    // The extent starts as an empty range, with minimum 10000 above maximum 0, before makelin
    // runs.
    ExtMinRow = ExtMinCol = 10000;
    ExtMaxRow = ExtMaxCol = 0;
    float decodability = -1.0f;
    bool quietZoneOk = false, checkOk = false;
    const int type = makelin(limit, length, decodability, quietZoneOk, checkOk);
    // The type is stored before the check, so a negative type is recorded too.
    LastPostalType = type;
    if (type < 0) return false;

    AbsPos p1, p2;
    defBorder(p1, p2);
    T_Result& res = Results[ResCount];
    res.setPChar(Text, TextLen);
    if (ParamQ) {
        defQual(length);
        PQ.fill_QUAL_PN(4, decodability, 0);
        if (type == LT_IMB) fillReflectance(Reversed, 65);
        if (type == LT_FOURSTATE) {
            fillReflectance(Reversed, TADFBarCount);
            BarInfo.barCount = TADFBarCount;
        }
    } else {
        PQ.Grades[ResCount][0].Decode = 4.0f;
        PQ.BestLine[ResCount] = 0;
    }
    // The scan record is filled in both branches, with the edges from defBorder.
    PQ.fill_SCAN(0, quietZoneOk, checkOk, p1.col, p1.row, p2.col, p2.row, Text, TextLen);
    // A failed checksum outranks a missing quiet zone, and either one still keeps the result.
    res.RReason = !checkOk ? RR_CHECK_FAILED : !quietZoneOk ? RR_NO_QUIET_ZONE : RR_OK;
    res.setBtype(type);
    RejReason = RR_OK;
    // The slot counts only once everything in it is filled.
    ++ResCount;
    return true;
}
