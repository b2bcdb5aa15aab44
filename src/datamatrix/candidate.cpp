// Candidate processing: an outline is refined from coarse to fine, its L checked, its grid sized
// and sampled, and its codewords decoded; a failed first attempt moves the corners once more.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datamatrix/TDMDecoder.h"

namespace {

// Small symbols decode from noise now and then: a 10 x 10 symbol needing 2 corrections, or a
// 144-module symbol needing 3, is only believed when its grid fits well.
bool Doubtful(const TDMDecoder& d, int result) {
    const float fit = d.GridFitError;
    const int tolerant = d.TolerantFit;
    return (d.GridRows == 10 && fit > static_cast<float>(2 * (7 - tolerant)) && result >= 2) ||
           (d.GridRows * d.GridCols == 144 && fit > static_cast<float>(28 - 8 * tolerant) && result >= 3);
}

} // namespace

int TDMDecoder::ProcessRect() {
    const float f = LineDensity;
    // Each candidate starts with the strict grid fit: the tolerant fit a failed candidate
    // switched on would otherwise judge every later candidate of the image.
    TolerantFit = 0;
    GridFitError = 9999.0f;
    if (!GetStartCorners()) return -1;
    int result = -1;
    SymbolRows = SymbolCols = -1;
    const TDMPoint* P = LCorners;
    const float L = std::max(std::max(std::fabs(P[1].row - P[0].row), std::fabs(P[1].col - P[0].col)),
                             std::max(std::fabs(P[1].row - P[2].row), std::fabs(P[1].col - P[2].col)));
    float scale = std::max(L / 864.0f, 0.2f);
    // A symbol's outline has paper beyond at least one side within an eighth of its size; an outline
    // in texture or noise finds none and is dropped before the finer corrections.
    // The tolerant locate's own L fit keeps outlines the L check drops, so only the strict one asks
    // the coarse outline for an L, and the outline after the second correction for the L and a clock
    // track, before the finer corrections.
    const bool strict = OptMode.LocateMode != 1;
    // The refinement; false when the outline is dropped. `closed` tells whether it was dropped for
    // scoring ink all round, as an outline closed on a band. The first correction searches outward and
    // then inward, or, from inside a quiet zone, inward first.
    bool closed = false;
    auto refine = [&](float firstStep) {
        int papered = 0;
        closed = false;
        return CorrectCorners(firstStep, L / 8, 1.1f * f, 0, &papered) >= 1 && papered > 0 &&
               (!strict || LShapeLikely()) && CorrectCorners(8 * scale, L / 4, 1.1f * f, 0) >= 1 &&
               (!strict || ArmsAndClockLikely(&closed)) && CorrectCorners(5 * scale, 20, 1.1f * f, 0) >= 1 &&
               CorrectCorners(3 * scale, 10, 1.1f * f, 0) >= 1;
    };
    bool refined = refine(1.5f);
    // A quiet zone narrower than the cell marking's reach joins the symbol's spot to a ground darker
    // than the paper (a label on a box): the spot's outline lies on the ground, which looks like the
    // paper round a light symbol, and refined as such the outline closes on the quiet zone, with ink on
    // every side. A band of that colour all round just inside the outline is the quiet zone; the symbol,
    // of the other polarity, lies inside it. Only an outline dropped so is looked at again, and only
    // when the other polarity is asked for.
    const uint8_t otherInk = static_cast<uint8_t>(~InkLevel);
    const int polarity = OptMode.Polarity;
    const bool otherAsked =
        polarity == 3 || (polarity == 1 && otherInk == 0) || (polarity == 2 && otherInk == 255);
    if (!refined && closed && otherAsked && QuietZoneInside()) {
        InkLevel = otherInk;
        PaperLevel = static_cast<uint8_t>(~otherInk);
        refined = refine(-1.5f);
    }
    if (!refined) {
        CornerCount = 0;
        return -2;
    }
    CorrectCorners(scale, 0.7f, f, 0);

    // A doubtful decode is a failed candidate: the stage-0 mark it left is taken back and the
    // candidate is recorded as a poor grid fit, so later passes still run.
    auto decode = [&](bool& doubtful) {
        const int status = Status, stage = Rejected.stage, records = RecordCount,
                  stored = Rejected.recordCount;
        int r = DecodeMappingMatrix();
        doubtful = r >= 0 && Doubtful(*this, r);
        if (doubtful) {
            Status = status;
            Rejected.stage = stage;
            RecordCount = static_cast<int16_t>(records);
            Rejected.recordCount = stored;
            StoreRejectedParams(3);
            r = -1;
        }
        return r;
    };

    const int maxRetries = OptMode.LocateMode == 1 ? 1 : 0;
    int retries = 0;
    for (;;) {
        // Attempt: L check, then sizing and decoding, once more with the tolerant grid fit.
        if (!Check_L_shape1()) {
            if (Rejected.stage == 1 || Rejected.stage == 2) {
                CornerCount = 0;
                result = -2;
                StoreRejectedParams(2);
            }
            return result;
        }
        bool accepted = false;
        for (;;) {
            GetMappingMatrixDims();
            const int cells = GridRows * GridCols;
            const float limit = static_cast<float>(dm::maxpattCrit - 6 * TolerantFit -
                                                   (GridRows == 10 ? 12 : 0) - (cells == 144 ? 4 : 0) -
                                                   (GridRows == 14 ? 3 : 0) - (cells == 256 ? 1 : 0));
            bool retry = false;
            if (GridFitError < limit) {
                const int lastMode = OptMode.SearchEffort != 1 && AdjustedSampling ? 1 : 0;
                for (int m = 0; m <= lastMode && !accepted; m++) {
                    retry = false;
                    if (!MakeMappingMatrix(m)) {
                        StoreRejectedParams(2);
                        continue;
                    }
                    bool doubtful = false;
                    result = decode(doubtful);
                    if (result >= 0) {
                        accepted = true;
                        break;
                    }
                    if (doubtful || OptMode.SearchEffort < 5) continue;
                    const bool sampled = MakeMappingMatrix(2);
                    if (sampled) {
                        result = decode(doubtful);
                        if (result >= 0) {
                            accepted = true;
                            break;
                        }
                    }
                    retry = !sampled || (result < 0 && !doubtful);
                }
            } else {
                StoreRejectedParams(3);
            }
            if (accepted || !retry) break;
            if (TolerantFit == 1) {
                TolerantFit = 0;
                break;
            }
            TolerantFit = 1;
        }
        if (accepted || retries > maxRetries) return result;

        // Corner retry: lengthen the arms, place the far corner again and refine once more.
        retries++;
        TDMPoint saved[4];
        std::memcpy(saved, LCorners, sizeof saved);
        const int savedCount = CornerCount;
        Extend_L_Bounds();
        LCorners[3] = TDMPoint{LCorners[0].row + LCorners[2].row - LCorners[1].row,
                               LCorners[0].col + LCorners[2].col - LCorners[1].col};
        LocateCorner3();
        bool again = CorrectCorners(0.6f, L / 8, 1.1f * f, 0) >= 1;
        if (again && scale < 4)
            again = CorrectCorners(6 * scale, L / 4, 1.1f * f, 2) >= 1 &&
                    CorrectCorners(3 * scale, 10, 1.1f * f, 2) >= 1;
        if (again) {
            CorrectCorners(scale, 0.7f, f, 0);
            float movement = 0;
            for (int i = 0; i < 4; i++) {
                const float dr = LCorners[i].row - saved[i].row, dc = LCorners[i].col - saved[i].col;
                movement += dr * dr + dc * dc;
            }
            if (movement > 8.0f || GridFitError <= static_cast<float>(41 - 6 * TolerantFit)) {
                scale = 4.0f;
                continue;
            }
        }
        std::memcpy(LCorners, saved, sizeof saved);
        CornerCount = savedCount;
        return CornerCount == 0 ? -2 : result;
    }
}
