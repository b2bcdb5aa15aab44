// The result record: corners in the caller's pixels, text with its identifier, header fields and
// the ISO/IEC 15415 grades that the quality mask asks for.

#include <algorithm>
#include <cstring>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"

namespace {

// Hundredths, rounded: the form in which ISO/IEC 15415 states its grade thresholds.
int Hundredths(float value) {
    return static_cast<int>(value * 100.0f + 0.5f);
}

float ContrastGrade(float percent) {
    if (percent >= 70) return 4;
    if (percent >= 55) return 3;
    if (percent >= 40) return 2;
    if (percent >= 20) return 1;
    return 0;
}

// Grades of a value that is good while small: grade 4 up to the first bound, and so on.
float UpperBoundGrade(float value, const int (&bounds)[4]) {
    const int g = Hundredths(value);
    if (g < 0) return 0;
    for (int k = 0; k < 4; k++)
        if (g <= bounds[k]) return static_cast<float>(4 - k);
    return 0;
}

// Grades of a value that is good while large.
float LowerBoundGrade(float value, const int (&bounds)[4]) {
    const int g = Hundredths(value);
    for (int k = 0; k < 4; k++)
        if (g >= bounds[k]) return static_cast<float>(4 - k);
    return 0;
}

constexpr int axialBounds[4] = {6, 8, 10, 12};
constexpr int gridBounds[4] = {38, 50, 63, 75};
constexpr int uecBounds[4] = {62, 50, 37, 25};
constexpr int patternBounds[4] = {400, 350, 300, 250};

} // namespace

bool TDMDecoder::AppendDMInfo(int index, int result, int textOffset) {
    TDM_Info& info = Records[index];
    std::memset(&info, 0, sizeof info);
    info.InkLevel = 127;
    float* quality = &info.Quality.SC;
    for (int i = 0; i < 15; i++)
        quality[i] = -1.0f;
    info.Text = NoText + 3;
    info.Corrected = result;
    if (CornerCount != 4) {
        info.SymbolRows = info.SymbolCols = -1;
        return true;
    }
    info.SymbolRows = SymbolRows;
    info.SymbolCols = SymbolCols;
    info.DotPeen = DotPeenActive;
    info.Mirrored = Mirrored;
    info.InkLevel = InkLevel;

    // The filters and the closing of the dot image write each result a fixed number of pixels up
    // and left of its pixel; the dot-peen and half-scale searches work at half the caller's scale.
    int shift = 0;
    const int filter = OptMode.FilterMode;
    if (filter == 3 || filter == 6)
        shift = 2;
    else if (filter == 5)
        shift = 1;
    else if (filter == 4)
        shift = AutoFilterChoice;
    for (int i = 0; i < 4; i++) {
        int r = static_cast<int>(Corners[i].row), c = static_cast<int>(Corners[i].col);
        if (DotPeenActive) {
            r = 2 * (r + DotShift) + 1;
            c = 2 * (c + DotShift) + 1;
        }
        r += shift;
        c += shift;
        if (OptMode.SearchEffort == 1) {
            r *= 2;
            c *= 2;
        }
        info.Corners[i] = TDM_Point{static_cast<float>(r), static_cast<float>(c)};
    }

    if (result >= 0) {
        const int n = Parser->TextLength;
        if (n < 3 || textOffset < 0 || textOffset + n + 1 > TextCapacity || n >= TDMParser::TextCapacity)
            return false;
        std::memcpy(TextBuffer + textOffset, Parser->Text, n + 1);
        info.Text = TextBuffer + textOffset + 3;
        info.Length = n - 3;
        if (Parser->ReaderProgramming) {
            info.StructTotal = 255;
        } else if (Parser->StructTotal > 0) {
            info.StructTotal = Parser->StructTotal;
            info.StructPosition = Parser->StructPosition;
            info.FileId1 = Parser->FileId1;
            info.FileId2 = Parser->FileId2;
        }
    }

    TDM_Quality& q = info.Quality;
    float overall = 4.0f;
    q.AN = AxialNU();
    q.AN_Grade = UpperBoundGrade(q.AN, axialBounds);
    overall = std::min(overall, q.AN_Grade);
    q.SC = static_cast<float>(GetSymbolContrast());
    q.SC_Grade = ContrastGrade(q.SC);
    overall = std::min(overall, q.SC_Grade);
    if (OptMode.QualityMask == 0) {
        q.Decode_Grade = 0;
        q.Overall_Grade = 0;
        return true;
    }
    q.UEC = GetUEC();
    q.UEC_Grade = LowerBoundGrade(q.UEC, uecBounds);
    overall = std::min(overall, q.UEC_Grade);
    q.GN = GridNU();
    q.GN_Grade = UpperBoundGrade(q.GN, gridBounds);
    overall = std::min(overall, q.GN_Grade);
    q.PrintGrowth0 = PrintGrowth(0);
    q.PrintGrowth1 = PrintGrowth(1);
    if (OptMode.QualityMask & 8) {
        GetInstantCells();
        q.MOD_Grade = ModulationGrade;
        overall = std::min(overall, q.MOD_Grade);
        int sum = 0, lowest = 4;
        for (int s : SegmentGrades) {
            sum += s;
            lowest = std::min(lowest, s);
        }
        q.FPD = static_cast<float>(sum) / 5.0f;
        q.FPD_Grade = std::min(LowerBoundGrade(q.FPD, patternBounds), static_cast<float>(lowest));
        overall = std::min(overall, q.FPD_Grade);
    }
    if (result >= 0) {
        q.Decode_Grade = 4.0f;
    } else {
        q.Decode_Grade = 0;
        overall = 0;
    }
    q.Overall_Grade = overall;
    return true;
}
