// Symbols printed without a quiet zone reach the edge of the image, where the locator and the size
// fit, which look a few pixels past the outline, find no paper. When the plain passes decode nothing
// and the image's edge shows module texture, the image is searched again inside a frame of paper, and
// what decodes there is reported in the caller's coordinates. Grading keeps to the caller's image
// (InCallerImage).

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datamatrix/TDMDecoder.h"

namespace {

constexpr int leastEdgeContrast = 40; // grey levels between ink and paper on an edge line
// Modules span two pixels or more, so runs of one pixel are rare along a symbol's edge; noise makes
// about a third of its runs that short. A line with more than this share of one-pixel runs is not
// taken for module texture; a stricter share would refuse symbols of under two pixels a module.
constexpr int shortRunShareDivisor = 4; // at most 1 / 4 of the runs one pixel long

// Light and dark stretches along one line of pixels next to an image edge.
struct EdgeLine {
    int transitions = 0;
    int lightPixels = 0;
    int darkPixels = 0;
    int shortRuns = 0; // runs of one pixel

    bool moduleTexture() const { return shortRuns * shortRunShareDivisor <= transitions; }
};

template <typename Pixel> EdgeLine ScanLine(int length, Pixel pixel) {
    EdgeLine line;
    int lo = 255, hi = 0;
    for (int i = 0; i < length; ++i) {
        lo = std::min(lo, static_cast<int>(pixel(i)));
        hi = std::max(hi, static_cast<int>(pixel(i)));
    }
    if (hi - lo < leastEdgeContrast) return line;
    // Hysteresis round the middle grey keeps noise on paper from counting as modules.
    const int band = (hi - lo) / 6, mid = (hi + lo) / 2;
    int state = pixel(0) >= mid ? 1 : 0;
    int lastChange = -2;
    for (int i = 0; i < length; ++i) {
        const int v = pixel(i);
        if ((state == 1 && v < mid - band) || (state == 0 && v > mid + band)) {
            state = 1 - state;
            ++line.transitions;
            if (i - lastChange == 1) ++line.shortRuns;
            lastChange = i;
        }
        (state == 1 ? line.lightPixels : line.darkPixels)++;
    }
    return line;
}

} // namespace

EdgeEvidence FindEdgeEvidence(int rows, int cols, uint8_t** rowPointers) {
    EdgeEvidence evidence;
    if (rows < 8 || cols < 8 || rowPointers == nullptr) return evidence;
    // The locator wants a few pixels of paper past the outline, so symbols that stop short of the edge
    // count too: lines from one pixel in (the outermost is often a scan's or a crop's artefact) to
    // most of the frame's width.
    const int depths[] = {1, 4, 8};
    EdgeLine lines[4];
    for (int depth : depths) {
        if (2 * depth >= rows || 2 * depth >= cols) break;
        const int bottom = rows - 1 - depth, right = cols - 1 - depth;
        const EdgeLine at[4] = {
            ScanLine(cols, [&](int i) { return rowPointers[depth][i]; }),
            ScanLine(rows, [&](int i) { return rowPointers[i][right]; }),
            ScanLine(cols, [&](int i) { return rowPointers[bottom][i]; }),
            ScanLine(rows, [&](int i) { return rowPointers[i][depth]; }),
        };
        for (int s = 0; s < 4; ++s)
            if (at[s].moduleTexture() && at[s].transitions > lines[s].transitions) lines[s] = at[s];
    }
    int light = 0, dark = 0;
    for (int s = 0; s < 4; ++s) {
        const EdgeLine& line = lines[s];
        const int beside = std::max(lines[(s + 1) % 4].transitions, lines[(s + 3) % 4].transitions);
        // A symbol crossing an edge shows ink bounded on both sides there; one in a corner shows a
        // single change on each of the two edges that meet at the corner.
        const bool crossed = line.transitions >= 2 || (line.transitions == 1 && beside >= 1);
        if (!crossed) continue;
        evidence.cut = true;
        light += line.lightPixels;
        dark += line.darkPixels;
    }
    // The edge is mostly the paper the symbol is printed on; a symbol that fills the image leaves
    // both about equal.
    evidence.lightPaper = light >= dark;
    evidence.plainPaper = light >= 2 * dark || dark >= 2 * light;
    return evidence;
}

bool TDMDecoder::FillFrame(int rows, int cols, uint8_t** rowPointers) {
    const int F = dm::frameWidth;
    if (FrameImage == nullptr || FrameRows == nullptr || rows < 1 || cols < 1 ||
        rows + 2 * F > CapacityRows() || cols + 2 * F > CapacityCols())
        return false;
    const int width = cols + 2 * F;
    for (int r = 0; r < rows + 2 * F; ++r)
        FrameRows[r] = FrameImage + static_cast<size_t>(r) * width;
    // Plain minimum and maximum over values (not iterators), which the compiler vectorises.
    uint8_t light = 0, dark = 255;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = rowPointers[r];
        std::memcpy(FrameRows[r + F] + F, row, cols);
        for (int c = 0; c < cols; ++c) {
            dark = std::min(dark, row[c]);
            light = std::max(light, row[c]);
        }
    }
    FrameLight = light;
    FrameDark = dark;
    return true;
}

bool TDMDecoder::TakeFrameCopy(int rows, int cols, uint8_t** rowPointers) {
    if (FrameCopyState == FrameCopy::Wanted)
        FrameCopyState = FillFrame(rows, cols, rowPointers) ? FrameCopy::Taken : FrameCopy::Failed;
    return FrameCopyState == FrameCopy::Taken;
}

void TDMDecoder::PaintFrame(int rows, int cols, uint8_t paper) {
    const int F = dm::frameWidth;
    const int width = cols + 2 * F;
    FramePaper = paper;
    for (int r = 0; r < F; ++r) {
        std::memset(FrameRows[r], paper, width);
        std::memset(FrameRows[rows + F + r], paper, width);
    }
    for (int r = F; r < rows + F; ++r) {
        std::memset(FrameRows[r], paper, F);
        std::memset(FrameRows[r] + F + cols, paper, F);
    }
}

int TDM_Options::RetryFramed(int rows, int cols, int plainResult, const EdgeEvidence& edge) {
    TDMDecoder& d = *Decoder;
    // What the plain passes found (the best rejected candidate) stands when the frame finds nothing.
    const TDM_ImageInfo plainInfo = ImageInfo;
    const TDM_Info plainFirst = Records[0];
    const int F = dm::frameWidth;
    // Paper as light (or as dark) as the image's own: the frame adds no contrast the symbol lacks.
    // A frame of ink round a light image looks like one huge candidate everywhere, so an edge that is
    // clearly light gets only the light frame. Otherwise both are tried, the edge's majority first: a
    // dark edge may as well be the surroundings of a label as the paper of an inverted symbol.
    const bool lightFirst = OptMode.Polarity == 1 || (OptMode.Polarity == 3 && edge.lightPaper);
    const uint8_t papers[2] = {lightFirst ? d.FrameLight : d.FrameDark,
                               lightFirst ? d.FrameDark : d.FrameLight};
    const int tries = OptMode.Polarity == 3 && !(edge.lightPaper && edge.plainPaper) ? 2 : 1;
    for (int t = 0; t < tries; ++t) {
        d.PaintFrame(rows, cols, papers[t]);
        d.FrameWidth = F;
        const int result = RunPasses(rows + 2 * F, cols + 2 * F, d.FrameRows);
        d.FrameWidth = 0;
        if (d.Status != 0) continue;
        for (int i = 0; i < ImageInfo.SymbolCount; ++i)
            for (TDM_Point& p : Records[i].Corners) {
                p.Row -= static_cast<float>(F);
                p.Col -= static_cast<float>(F);
            }
        return result;
    }
    ImageInfo = plainInfo;
    Records[0] = plainFirst;
    return plainResult;
}
