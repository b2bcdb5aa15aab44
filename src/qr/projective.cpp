#include "qr/projective.h"

void Proector::init(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float c[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 8; ++i)
        corners[i] = c[i];
    ReCalc();
}

int Proector::ReCalc() {
    const float x0 = corners[0], y0 = corners[1], x1 = corners[2], y1 = corners[3];
    const float x2 = corners[4], y2 = corners[5], x3 = corners[6], y3 = corners[7];
    const float sx = (x1 - x0) + (x2 - x3);
    const float sy = (y1 - y0) + (y2 - y3);
    const float den = (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    cx = x0;
    cy = y0;
    // A NaN corner makes every coefficient NaN; refuse it like a flat outline.
    if (den == 0 || den != den) {
        degenerate = 1;
        return 1;
    }
    degenerate = 0;
    g = (sy * (x2 - x3) - sx * (y2 - y3)) / den;
    a = g * x1 + (x1 - x0);
    b = g * y1 + (y1 - y0);
    h = -(sy * (x1 - x3) - sx * (y1 - y3)) / den;
    d = h * x2 + (x2 - x0);
    e = h * y2 + (y2 - y0);
    return 1;
}
