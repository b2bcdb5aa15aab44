#pragma once

#include "qr/finder.h"

// One cluster of border points along a side of the symbol.
struct BorderItem {
    static constexpr int maxItBegs = 36;

    float centreCol;
    float centreRow;
    int limit; // twice the size the cluster was initialised with
    int colSum;
    int rowSum;
    int count; // every point added
    cr_item items[maxItBegs];
    int stored;
    int full;

    void init(int size);
    bool isContained(cr_item p, bool alongRows, float tolerance) const;
    void addPoint(cr_item p);
    void makeCenter();
    void translate(float dx, float dy);
    // Also counts in `near` the points beyond the line by no more than `reach`.
    void makeLineBorder(const float* line, float tolerance, float reach, int& beyond, int& on,
                        int& near) const;
};
