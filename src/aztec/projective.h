#pragma once

// The projective map from module coordinates to image pixels, and the small least-squares solver that
// fits the sides of the bullseye rings.

#include "aztec/az_types.h"

namespace az {

class T_Proector {
  public:
    xFloat Coef[3][3]; // (c0 c1 c2) multiply u, (c3 c4 c5) multiply v, (c6 c7 c8) are constant
    int Orient[4] = {1, 0, 0, 1};
    unsigned char Valid = 0;
    T_xFloat_Point P[4]; // image points of the unit corners (0,0), (1,0), (0,1), (1,1)
    T_xFloat_Point Origin;
    T_xFloat_Point Far;

    bool SetFPoint(const T_xFloat_Point& p0, const T_xFloat_Point& p1, const T_xFloat_Point& p2,
                   const T_xFloat_Point& p3);
    bool SetPoint(int y0, int x0, int y1, int x1);
    bool ReCalc();
    T_xFloat_Point Calc(const T_xFloat_Point& q) const;
    T_xFloat_Point CalcFloat(int i, int j) const;
    T_int_Point CalcInt(int i, int j) const;

    void RotL0() { SetOrient(1, 0, 0, 1); }
    void RotL0T() { SetOrient(0, 1, 1, 0); }
    void RotL90() { SetOrient(0, 1, -1, 0); }
    void RotL90T() { SetOrient(-1, 0, 0, 1); }
    void RotL180() { SetOrient(-1, 0, 0, -1); }
    void RotL180T() { SetOrient(0, -1, -1, 0); }
    void RotL270() { SetOrient(0, -1, 1, 0); }
    void RotL270T() { SetOrient(1, 0, 0, -1); }

  private:
    void SetOrient(int a, int b, int c, int d) {
        Orient[0] = a;
        Orient[1] = b;
        Orient[2] = c;
        Orient[3] = d;
    }
};

// Least squares by modified Gram-Schmidt on the augmented matrix A (n rows, m columns, row stride ld;
// the last column is the right-hand side). X[0..m-2] receive the solution.
bool MGSN_X(xFloat* A, xFloat* X, xFloat* R, xFloat* Q, int ld, int n, int m);

template <int Rows_, int Cols_> class T_MGSN {
  public:
    xFloat X[Cols_];
    xFloat R[Cols_][Cols_];
    xFloat Q[Rows_][Cols_];
    xFloat Rows[Rows_][Cols_];
    int RowCount = 0;
    int ColCount = 0;

    bool Clear(int cols) {
        RowCount = 0;
        if (cols > Cols_) return false;
        ColCount = cols;
        return true;
    }
    bool Add(const xFloat* row) {
        if (RowCount >= Rows_) return false;
        for (int k = 0; k < ColCount; ++k)
            Rows[RowCount][k] = row[k];
        ++RowCount;
        return true;
    }
    bool MGSN() {
        if (RowCount == 0) return false;
        return MGSN_X(&Rows[0][0], X, &R[0][0], &Q[0][0], Cols_, RowCount, ColCount);
    }
};

} // namespace az
