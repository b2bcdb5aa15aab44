/*
 * Holds the decoder's option record: a process-wide default written once, speed presets,
 * translation from the older record and property-indexed get and set. SetSpeedMode overwrites
 * CurveMode, CorrectTMode, Gauss, Voting, Compact and Binarize, so SpeedMode must be set before
 * any of those, or its preset silently replaces them. Unknown speeds and Compact read DefaultMode,
 * so InitDefaultMode must have run first; otherwise those fields take the load-time zeros. Setters
 * reject an out-of-range value by leaving the field unchanged, except MaxSymbolCount, which clamps
 * negatives to 0, and TimeOut, which is stored unchecked.
 */
#include "PDF417/options.h"

TPDF417_Embedded_OptMode DefaultMode = {1, 0, false, 0, 0, 0, 0, false, false, 0, 0, false, false};

void InitDefaultMode() {
    // Every connect would write the same values: the first one writes them, once, so that connects on
    // several threads do not race on the record.
    static const bool written = [] {
        // CalcGrade and TimeOut are never written here and keep their load-time values. CurveMode
        // 2 differs from the SP_Smart preset's 3, so these defaults and a record passed through
        // SetSpeedMode(SP_Smart) disagree on it.
        DefaultMode.MaxSymbolCount = 1;
        DefaultMode.SpeedMode = SP_Smart;
        DefaultMode.DirectMode = DM_All;
        DefaultMode.CurveMode = 2;
        DefaultMode.CorrectTMode = 5;
        DefaultMode.Gauss = true;
        DefaultMode.Voting = true;
        DefaultMode.ScanStep = 2;
        DefaultMode.PreFilter = 0;
        DefaultMode.Compact = true;
        DefaultMode.Binarize = false;
        return true;
    }();
    (void)written;
}

void SetMaxSymbolCount(TPDF417_Embedded_OptMode& mode, int value) {
    mode.MaxSymbolCount = value < 0 ? 0 : value;
}

void SetSpeedMode(TPDF417_Embedded_OptMode& mode, int value) {
    mode.SpeedMode = value == 99 ? SP_Smart : value;
    switch (mode.SpeedMode) {
    case SP_Robust:
        mode.CurveMode = 2, mode.CorrectTMode = 4, mode.Gauss = false, mode.Voting = true;
        break;
    case SP_Fast:
        mode.CurveMode = 2, mode.CorrectTMode = 2, mode.Gauss = false, mode.Voting = false;
        break;
    case SP_Smart:
        mode.CurveMode = 3, mode.CorrectTMode = 5, mode.Gauss = true, mode.Voting = true;
        break;
    // Any other speed, for example a value within the property's range that is none of the three
    // presets, copies the four fields from DefaultMode.
    default:
        mode.CurveMode = DefaultMode.CurveMode;
        mode.CorrectTMode = DefaultMode.CorrectTMode;
        mode.Gauss = DefaultMode.Gauss;
        mode.Voting = DefaultMode.Voting;
        break;
    }
    // Compact is reset to the default and Binarize cleared after every branch, so a speed change
    // undoes earlier settings of both.
    mode.Compact = DefaultMode.Compact;
    mode.Binarize = false;
}

void AssignLegacy(TPDF417_Embedded_OptMode& mode, const TPDF417_OptMode& legacy) {
    SetMaxSymbolCount(mode, legacy.MaxSymbolCount);
    SetSpeedMode(mode, legacy.SpeedMode);
    mode.CalcGrade = legacy.CalcGrade != 0;
    mode.PreFilter = legacy.PreFilter;
    mode.DirectMode = legacy.DirectMode;
    mode.TimeOut = legacy.TimeOut;
    mode.ScanStep = legacy.ScanStep;
    // A legacy ScanStep below 1 means "pick for the speed": for example, legacy speed 99 and step
    // 0 end as SP_Smart with step 1.
    if (mode.ScanStep < 1) {
        if (mode.SpeedMode == SP_Robust || mode.SpeedMode == SP_Fast)
            mode.ScanStep = 2;
        else if (mode.SpeedMode == SP_Smart)
            mode.ScanStep = 1;
        else
            mode.ScanStep = DefaultMode.ScanStep;
    }
    mode.Binarize = false;
}

void CopyOptions(TPDF417_Embedded_OptMode& to, const TPDF417_Embedded_OptMode& from) {
    to = from;
    // Re-clamps after the copy, so a negative count in the source arrives as 0.
    SetMaxSymbolCount(to, from.MaxSymbolCount);
}

void PDF417_Embedded_SetOptions(TPDF417_Embedded_OptMode& mode, int property, int value) {
    switch (property) {
    case PDF417_Property_MaxSymbolCount:
        SetMaxSymbolCount(mode, value);
        break;
    case PDF417_Property_SpeedMode:
        // A value in range reapplies the whole preset, even when it equals the current speed.
        if (value >= 0 && value <= PDF417_Property_SpeedMode_Max) SetSpeedMode(mode, value);
        break;
    case PDF417_Property_CalcGrade:
        if (value >= 0) mode.CalcGrade = value != 0;
        break;
    case PDF417_Property_DirectMode:
        if (value >= 0 && value <= PDF417_Property_DirectMode_Max) mode.DirectMode = value;
        break;
    case PDF417_Property_CurveMode:
        if (value >= 0 && value <= PDF417_Property_CurveMode_Max) mode.CurveMode = value;
        break;
    case PDF417_Property_CorrectTMode:
        if (value >= 0 && value <= PDF417_Property_CorrectTMode_Max) mode.CorrectTMode = value;
        break;
    case PDF417_Property_TimeOut:
        mode.TimeOut = value;
        break;
    case PDF417_Property_Gauss:
        if (value >= 0) mode.Gauss = value != 0;
        break;
    case PDF417_Property_Voting:
        if (value >= 0) mode.Voting = value != 0;
        break;
    case PDF417_Property_Compact:
        if (value >= 0) mode.Compact = value != 0;
        break;
    case PDF417_Property_Binarize:
        if (value >= 0) mode.Binarize = value != 0;
        break;
    case PDF417_Property_ScanStep:
        if (value >= 1) mode.ScanStep = value;
        break;
    default:
        break;
    }
}

int PDF417_Embedded_GetOptions(TPDF417_Embedded_OptMode& mode, int property) {
    switch (property) {
    case PDF417_Property_MaxSymbolCount:
        return mode.MaxSymbolCount;
    case PDF417_Property_SpeedMode:
        return mode.SpeedMode;
    case PDF417_Property_CalcGrade:
        return mode.CalcGrade ? 1 : 0;
    case PDF417_Property_DirectMode:
        return mode.DirectMode;
    case PDF417_Property_CurveMode:
        return mode.CurveMode;
    case PDF417_Property_CorrectTMode:
        return mode.CorrectTMode;
    case PDF417_Property_TimeOut:
        return mode.TimeOut;
    case PDF417_Property_Gauss:
        return mode.Gauss ? 1 : 0;
    case PDF417_Property_Voting:
        return mode.Voting ? 1 : 0;
    case PDF417_Property_Compact:
        return mode.Compact ? 1 : 0;
    case PDF417_Property_Binarize:
        return mode.Binarize ? 1 : 0;
    case PDF417_Property_ScanStep:
        return mode.ScanStep;
    default:
        // An unknown property reads as 0, the same as a stored zero or false.
        return 0;
    }
}
