#pragma once

#include <memory>

#include "PDF417/UTypesPointLines.h"

enum TTransp : int { TR_Rows = 0, TR_Cols = 1 };
enum TMirrors : int { MR_Forward = 0, MR_Backward = 1 };

// Width of the white frame around the image copy: coordinates this far outside the image read white.
constexpr int FrameWidth = 50;
// Size used for a non-positive engine size argument.
constexpr int DefaultEngineSize = 5000;
// Largest engine size: the square buffer is (Size + 100)^2 bytes, about 400 MB at this size.
constexpr int MaxEngineSize = 20000;
// Finder scan lines start and end this far outside the image (in the white frame).
constexpr int ScanMargin = 8;
// Scan segments shorter than this give no samples (too short for one 17-module pattern).
constexpr int MinScanSamples = 18;

// The engine's private copy of the image inside a square white-framed buffer, the current reading
// orientation (scan lines along rows or columns, forward or backward), the mapping of working
// (row, column) back to the caller's image, and the sampling of a segment in three modes.
// The quotients (first + n x step) / divisor for n = 0, 1, 2, ... (divisor > 0), truncated as integer
// division does, one after the other without a division each: the floor quotient and its remainder are
// carried. Walks along a line sample with it.
class TruncatedSteps {
  public:
    TruncatedSteps(long long first, long long step, long long divisor) : divisor_(divisor) {
        quotient_ = FloorDiv(first, divisor);
        remainder_ = first - quotient_ * divisor;
        stepQuotient_ = FloorDiv(step, divisor);
        stepRemainder_ = step - stepQuotient_ * divisor;
    }
    // A negative inexact quotient truncates one above its floor.
    int Value() const { return static_cast<int>(quotient_ + (quotient_ < 0 && remainder_ != 0 ? 1 : 0)); }
    // The same while the numerator is not negative, where truncation and floor agree.
    int Floor() const { return static_cast<int>(quotient_); }
    // Without a branch: the carry follows the step's fraction, which few lines make predictable.
    void Next() {
        remainder_ += stepRemainder_;
        const long long carry = remainder_ >= divisor_ ? 1 : 0;
        quotient_ += stepQuotient_ + carry;
        remainder_ -= divisor_ & -carry;
    }

  private:
    static long long FloorDiv(long long a, long long d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }
    long long divisor_, quotient_ = 0, remainder_ = 0, stepQuotient_ = 0, stepRemainder_ = 0;
};

// The truncated quotients j d / steps for j = 0, 1, 2, ... (steps > 0), as TruncatedSteps from zero but
// cheaper where d may be negative: a negative quotient truncates to the negated floor quotient of -d, so
// the floor quotient of |d| and its remainder are carried and the sign applied. Indicator walks use it.
class WalkSteps {
  public:
    WalkSteps(long long d, int steps)
        : sign_(d < 0 ? -1 : 1), divisor_(steps), stepQuotient_((d < 0 ? -d : d) / steps),
          stepRemainder_((d < 0 ? -d : d) % steps) {}
    int Value() const { return static_cast<int>(sign_ * quotient_); }
    void Next() {
        remainder_ += stepRemainder_;
        const long long carry = remainder_ >= divisor_ ? 1 : 0;
        quotient_ += stepQuotient_ + carry;
        remainder_ -= divisor_ & -carry;
    }

  private:
    long long sign_, divisor_, stepQuotient_, stepRemainder_, quotient_ = 0, remainder_ = 0;
};

class T_Rows {
  public:
    T_Rows(int a, int b);

    void InitBits(int rows, int cols, unsigned char** rowPointers);
    void InitBits1(int rows, int cols, const unsigned char* buffer);
    void SetTransp(int orientation);
    void SetTransp(TTransp transp, TMirrors mirror);
    int GetLineEnds(int line);
    int ScanOneRow(int r1, int c1, int r2, int c2, int n, int* out);
    bool ConvertRowCol(TTransp transp, TMirrors mirror, float r, float c, float& R, float& C) const;
    bool ConvertRowCol(float r, float c, float& R, float& C) const {
        return ConvertRowCol(Transp, Mirror, r, c, R, C);
    }
    void ConvertTPoint(TTransp transp, TMirrors mirror, TCPOINT& p) const;
    void ConvertTPoint(TTransp transp, TMirrors mirror, TPOINT& p) const;
    void ConvertTPoint(TPOINT& p) const { ConvertTPoint(Transp, Mirror, p); }
    TVECTOR ConvertTRect(TTransp transp, TMirrors mirror, const TVECTOR& v) const;
    TVECTOR ConvertTRect(const TVECTOR& v) const { return ConvertTRect(Transp, Mirror, v); }
    bool rowcolIn(int r, int c, int margin) const {
        return Bounds[2] + margin <= r && r < Bounds[3] - margin && Bounds[0] + margin <= c &&
               c < Bounds[1] - margin;
    }
    // Pixel of the caller's image orientation; callers keep within the frame.
    int Pixel(int r, int c) const { return RowBase[r][c]; }
    // Pixel, or white anywhere beyond the frame: for points computed from measured geometry.
    int SafePixel(int r, int c) const { return rowcolIn(r, c, 0) ? RowBase[r][c] : 255; }

    int CapCols = 0;
    int CapRows = 0;
    int Size = 0;
    int ImageRows = 0, ImageCols = 0;
    int WorkWidth = 0, WorkHeight = 0;
    int Bounds[4] = {};
    TMirrors Mirror = MR_Forward;
    TTransp Transp = TR_Rows;
    int SampleMode = 0;
    int LineEnds[4] = {};

  protected:
    std::unique_ptr<unsigned char[]> Square;
    std::unique_ptr<unsigned char*[]> RowTable;
    unsigned char** RowBase = nullptr;
    std::unique_ptr<int[]> LineBuffer;          // 2 x (Size + 5) ints: one sampled scan line
    std::unique_ptr<unsigned char[]> ColumnRun; // as many bytes: a column's pixels in a row of their own

  private:
    void LoadRows(int rows, int cols);
    int ScanRowLike(bool alongRow, int fixed, int from, int to, int n, int* out);
};
