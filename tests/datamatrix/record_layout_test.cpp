// Hosts compiled against the Data Matrix records read them at these offsets (natural C alignment on x86-64).
#include <cstddef>

#include "zembra/datamatrix.h"

// A size or offset that moves when a field is added, reordered or resized fails the build here
// instead of shifting what a host reads.
static_assert(sizeof(TDM_OptMode) == 36);
static_assert(sizeof(TDM_ImageInfo) == 20);
static_assert(offsetof(TDM_ImageInfo, FilterChoice) == 16);
static_assert(sizeof(TDM_Quality) == 60);
static_assert(offsetof(TDM_Quality, SC_Grade) == 28);
static_assert(offsetof(TDM_Quality, Overall_Grade) == 56);
static_assert(sizeof(TDM_Point) == 8);
static_assert(offsetof(TDM_Info, Length) == 32);
static_assert(offsetof(TDM_Info, Text) == 40);
static_assert(offsetof(TDM_Info, Corrected) == 48);
static_assert(offsetof(TDM_Info, SymbolRows) == 52);
static_assert(offsetof(TDM_Info, SymbolCols) == 56);
static_assert(offsetof(TDM_Info, StructTotal) == 60);
static_assert(offsetof(TDM_Info, FileId2) == 72);
static_assert(offsetof(TDM_Info, Mirrored) == 76);
static_assert(offsetof(TDM_Info, DotPeen) == 80);
static_assert(offsetof(TDM_Info, InkLevel) == 84);
static_assert(offsetof(TDM_Info, Quality) == 88);
// Quality begins at 88 and is 60 bytes long, reaching 148, so the last 4 of the 152 bytes lie
// after it.
static_assert(sizeof(TDM_Info) == 152);
