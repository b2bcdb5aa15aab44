/*
 * Point and line helpers for location: chaining scan hits into lines and measuring the distance
 * between two lines.
 */
#pragma once

#include "PDF417/UTypesPointLines.h"

void SortPoints_Row(T_POINTS& points);
void PointsToLines(T_POINTS& points, T_VECTORS& lines, int gap);
float Area3(const TVECTOR& L, const TPOINT& p);
bool DistBetweenVectors(const TVECTOR& a, const TVECTOR& b, float& d);
bool MGSN(float A[][3], float* x, int n, int m);
