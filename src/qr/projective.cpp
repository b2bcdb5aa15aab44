// Placeholder until the projective map lands: every map is degenerate.
#include "qr/projective.h"

void Proector::init(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float c[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 8; ++i)
        corners[i] = c[i];
    degenerate = true;
}
