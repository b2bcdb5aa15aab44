// Decode on one candidate's corners, result records, the failure record kept over a decode, and the
// test whether a candidate lies inside a symbol already decoded.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "PDF417/decoder.h"

namespace {

// The values and grades of TPDF417_Quality before its reserved field.
constexpr int QualityMeasures = 19;
static_assert(offsetof(TPDF417_Quality, Reserved) == QualityMeasures * sizeof(float),
              "the quality block is 19 floats and the reserved one");

// A point this close to a corner of a decoded symbol counts as inside it (pixels).
constexpr float CornerRadius = 5;
constexpr float Pi = 3.14159265358979f;
// The angles seen from a point inside a quadrilateral sum to a full turn; outside they cancel.
constexpr int OutsideTurn = 6;

// b - a wrapped into -179 .. 180 degrees.
int SubAlpha(int a, int b) {
    int d = b - a;
    if (d >= 180) d -= 360;
    if (d < -179) d += 360;
    return d;
}

// How far into the outline, in pattern widths, a side is tested against the symbols already decoded.
constexpr float SideDepthPatterns = 0.5f;

bool PointInCorners(float column, float row, const float* quad) {
    int angles[4];
    for (int k = 0; k < 4; ++k) {
        const float dc = quad[2 * k + 1] - column, dr = quad[2 * k] - row;
        const float d = norma(dr, dc);
        if (d < CornerRadius) return true;
        const float s = dc / d;
        float angle = std::asin(std::fmax(-1.0f, std::fmin(1.0f, s))) * 180 / Pi;
        if (dr < 0) {
            if (s > 0)
                angle = 180 - angle;
            else if (s < 0)
                angle = -180 - angle;
        }
        angles[k] = Round(angle);
    }
    int sum = 0;
    for (int k = 0; k < 4; ++k)
        sum += SubAlpha(angles[k], angles[(k + 1) % 4]);
    return !(-OutsideTurn < sum && sum < OutsideTurn);
}

} // namespace

const char* PDF417_Errors(int code) {
    switch (code) {
    case 0:
        return "OK";
    case -1:
    case -16:
        return "BarCode not found";
    case -4:
        return "Unknown Col Count";
    case -5:
        return "Unknown Row Count";
    case -6:
        return "Unknown Error Correction";
    case -7:
        return "Erasures Limit Error";
    case -8:
    case -17:
    case -18:
    case -19:
        return "RS Correction Error";
    case -9:
        return "Char Encodation Error";
    case -10:
        return "Not Found Start Pattern";
    case -11:
        return "Not Found Stop Pattern";
    case -12:
        return "Not Found Indicators";
    case -13:
        return "Geometry Error";
    case -99:
        return "Unsuffice memory";
    case -200:
        return "Non Initialized Library";
    default:
        return "??";
    }
}

void T_Embeded_Info::Clear() {
    Info.Corrections = Info.Columns = Info.Rows = Info.ECLevel = -1;
    Info.CornersKnown = 0;
    Info.DataLength = 0;
    DataBytes[0] = 0;
    Info.Data = Info.Data2 = DataBytes;
    Info.ErrorCode = -1;
    Info.ErrorText = PDF417_Errors(-1);
    std::memset(Info.SymbolCorners, 0, sizeof Info.SymbolCorners);
    std::memset(FloatCorners, 0, sizeof FloatCorners);
    // A cleared attempt measured nothing: every value and grade reads "not measured" (-1), as a failure
    // record that no attempt of the decode replaced reports it, never an F or an earlier decode's values.
    float* q = &Info.Quality.SC;
    std::fill(q, q + QualityMeasures, -1.0f);
    Info.Quality.Reserved = 0;
}

void TMultiInfo::Clear(size_t n) {
    if (n > Capacity) {
        Items.reset();
        Capacity = 0;
        Items.reset(new T_Embeded_Info[n]());
        Capacity = n;
    }
    Count = 0;
    for (size_t i = 0; i < n && i < Capacity; ++i)
        Items[i].Info.DataLength = 0;
}

T_Embeded_Info* TMultiInfo::Add() {
    if (static_cast<size_t>(Count) >= Capacity) return nullptr;
    T_Embeded_Info* slot = &Items[Count++];
    slot->Clear();
    return slot;
}

int T_Embeded_Decoder_PDF417::PDFDecode_On_Corners() {
    ResultCode = -12;
    if (!CornersCopied) {
        CornersCopied = true;
        Corners = LineCorners;
    }
    for (const TCPOINT& p : LineCorners.p)
        if (!rowcolIn(static_cast<int>(p.row), static_cast<int>(p.col), 0)) {
            ResultCode = -1;
            CornersCopied = false;
            return -1;
        }
    // A compact candidate's right side is guessed square to its start line; a symbol seen at a slant has
    // its rows at another angle, and is tried once more with its top and bottom edges followed: at every
    // scan setting when its row indicators gave its size, as a lean of a few degrees leaves them readable
    // and fails only the far columns; at the last one also when they did not.
    for (bool followed = false;; followed = true) {
        Corners = LineCorners;
        CornersCopied = true;
        ClearMatrix(false);
        const bool sized = GetRC_on_Corners(Rows, Columns, ECLevel);
        if (CheckTerminated()) return ResultCode = -1;
        CurrentGrade.Rows = Rows;
        CurrentGrade.Columns = Columns;
        CurrentGrade.ECLevel = ECLevel;
        ResultCode = sized ? PDFFindCornersIXYXY_HG() : -12;
        if (ResultCode == 0 || ResultCode == -1 || !CompactCandidate || !(sized || FollowUnsizedCompact) ||
            followed || OverBudget() || !FollowCompactEdges())
            return ResultCode;
    }
}

void T_Embeded_Decoder_PDF417::ConvertAllTPoints() {
    CornersKnown = true;
    CurrentGrade.CornersKnown = true;
    auto convert = [&](T_TM_CORNERS& c) {
        for (TCPOINT& p : c.p)
            ConvertTPoint(static_cast<TTransp>(c.TTransp), static_cast<TMirrors>(c.TMirrors), p);
    };
    convert(LineCorners);
    convert(OutCorners);
    for (int k = 0; k < 4; ++k) {
        ReportCorners.p[k] = OutCorners.p[k];
        CurrentGrade.GradeCorners[k] = TPOINT(OutCorners.p[k].row, OutCorners.p[k].col);
    }
    ReportCorners.width = OutCorners.width;
    for (int i = 0; i < Candidates.Count; ++i) {
        convert(Candidates[i].LineCorners);
        convert(Candidates[i].OutCorners);
        Candidates[i].LineCorners.TTransp = Candidates[i].LineCorners.TMirrors = 0;
        Candidates[i].OutCorners.TTransp = Candidates[i].OutCorners.TMirrors = 0;
    }
    for (int i = 0; i < StartPoints.Count; ++i)
        ConvertTPoint(StartPoints.Items[i]);
    for (int i = 0; i < StopPoints.Count; ++i)
        ConvertTPoint(StopPoints.Items[i]);
    SetTransp(0);
}

void T_Embeded_Decoder_PDF417::ResultToInfo(T_Embeded_Info* info) {
    TPDF417_Info& out = info->Info;
    out.ErrorCode = ResultCode;
    out.Corrections = Corrections;
    out.Columns = Columns;
    out.Rows = Rows;
    out.ECLevel = ECLevel;
    out.CornersKnown = CornersKnown ? 1 : 0;
    out.ErrorText = PDF417_Errors(out.ErrorCode);
    if (CornersKnown) {
        static constexpr int normal[4] = {0, 1, 2, 3}, reversed[4] = {1, 0, 3, 2};
        const int* order = CurrentGrade.RowsReversed ? reversed : normal;
        for (int k = 0; k < 4; ++k) {
            info->FloatCorners[2 * k] = OutCorners.p[order[k]].row;
            info->FloatCorners[2 * k + 1] = OutCorners.p[order[k]].col;
        }
        for (int k = 0; k < 8; ++k) {
            int v = static_cast<int>(info->FloatCorners[k]);
            SetMinMax(v, 0, (k % 2 == 0 ? ImageRows : ImageCols) - 1);
            out.SymbolCorners[k] = v;
        }
    } else {
        std::memset(info->FloatCorners, 0, sizeof info->FloatCorners);
        std::memset(out.SymbolCorners, 0, sizeof out.SymbolCorners);
    }
    CurrentGrade.CopyTo(out.Quality);
    if (out.ErrorCode != 0) {
        out.DataLength = 0;
        out.Data = out.Data2 = nullptr;
        return;
    }
    out.Data = out.Data2 = info->DataBytes;
    out.DataLength = 0;
    Convert.Decodation(info->DataBytes, out.DataLength, DataBytesCapacity);
}

void T_Embeded_Decoder_PDF417::CheckResults() {
    const TPDF417_Info& c = CurrentResult.Info;
    const TPDF417_Info& k = BadResult.Info;
    auto take = [&]() {
        std::memcpy(&BadResult, &CurrentResult, sizeof BadResult);
        // The copy's data must be its own, never the record it came from.
        if (BadResult.Info.Data != nullptr) BadResult.Info.Data = BadResult.Info.Data2 = BadResult.DataBytes;
    };
    if (c.CornersKnown == 0 && k.CornersKnown != 0) return;
    if (c.CornersKnown != 0 && k.CornersKnown == 0) return take();
    if (c.Corrections < 0 && k.Corrections >= 0) return;
    if (c.Corrections >= 0 && k.Corrections < 0) return take();
    if (c.Corrections >= 0 && k.Corrections >= 0) {
        if (c.Corrections < k.Corrections) return take();
        if (c.Corrections > k.Corrections) return;
    }
    if (c.Rows < 0 && k.Rows > 0) return;
    if (c.Rows > 0 && k.Rows < 0) return take();
    if (c.Columns < 0 && k.Columns > 0) return;
    if (c.Columns > 0 && k.Columns < 0) return take();
    if (c.ECLevel < 0 && k.ECLevel > 0) return;
    if (c.ECLevel >= 1 && k.ECLevel < 0) return take();
}

bool T_Embeded_Decoder_PDF417::SideInMultiResults() const {
    if (HandleResults == nullptr || HandleResults->Count == 0) return false;
    float R[4], C[4];
    for (int k = 0; k < 4; ++k)
        ConvertRowCol(static_cast<TTransp>(OutCorners.TTransp), static_cast<TMirrors>(OutCorners.TMirrors),
                      OutCorners.p[k].row, OutCorners.p[k].col, R[k], C[k]);
    // Middles of the start side (corners 0, 1) and of the stop side (2, 3), each moved into the outline by
    // half a pattern width: a point inside the candidate's own start or stop pattern.
    const float leftR = (R[0] + R[1]) / 2, leftC = (C[0] + C[1]) / 2;
    const float rightR = (R[2] + R[3]) / 2, rightC = (C[2] + C[3]) / 2;
    const float across = norma(rightR - leftR, rightC - leftC);
    if (across <= 0) return false;
    const float f = std::min(0.5f, SideDepthPatterns * OutCorners.width / across);
    const float dr = f * (rightR - leftR), dc = f * (rightC - leftC);
    for (int k = 0; k < HandleResults->Count; ++k) {
        const float* quad = (*HandleResults)[k].FloatCorners;
        if (PointInCorners(leftC + dc, leftR + dr, quad) || PointInCorners(rightC - dc, rightR - dr, quad))
            return true;
    }
    return false;
}

bool T_Embeded_Decoder_PDF417::CornersIn(const T_TM_CORNERS& candidate, const float* quad) const {
    float row = 0, col = 0;
    for (TCPOINT p : candidate.p) {
        float R, C;
        ConvertRowCol(static_cast<TTransp>(candidate.TTransp), static_cast<TMirrors>(candidate.TMirrors),
                      p.row, p.col, R, C);
        row += R / 4;
        col += C / 4;
    }
    return PointInCorners(col, row, quad);
}
