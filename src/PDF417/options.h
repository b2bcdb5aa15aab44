#pragma once

#include "zembra/pdf417.h"

// Process-wide defaults: MaxSymbolCount 1 and the rest zero at load, set by the first connect.
extern TPDF417_Embedded_OptMode DefaultMode;

void InitDefaultMode();
// Stores the value, 0 for a negative one.
void SetMaxSymbolCount(TPDF417_Embedded_OptMode& mode, int value);
// Sets SpeedMode (99 stands for 2) and its preset of sampling and refinement options.
void SetSpeedMode(TPDF417_Embedded_OptMode& mode, int value);
// Applies the older seven-field record over `mode`.
void AssignLegacy(TPDF417_Embedded_OptMode& mode, const TPDF417_OptMode& legacy);
void CopyOptions(TPDF417_Embedded_OptMode& to, const TPDF417_Embedded_OptMode& from);
