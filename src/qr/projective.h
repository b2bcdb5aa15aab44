#pragma once

// Perspective map from the unit square onto a located symbol.
class Proector {
  public:
    void init(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
    int ReCalc();
    float Calc(float u, float v, float& x, float& y) const;
    float Calc(float u, float v, int& x, int& y) const;

    float a = 0, b = 0, g = 0;
    float d = 0, e = 0, h = 0;
    float cx = 0, cy = 0;
    bool degenerate = true;
    float corners[8] = {};
};
