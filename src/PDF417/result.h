#pragma once

#include <cstddef>
#include <memory>

#include "zembra/pdf417.h"

// Room for the decoded bytes of one symbol: 928 codewords give at most about 2,720 digits.
constexpr int DataBytesCapacity = 2712;

const char* PDF417_Errors(int code);

// One result record: the decoded bytes, the corners before rounding and the public record.
struct T_Embeded_Info {
    char DataBytes[DataBytesCapacity];
    float FloatCorners[8];
    TPDF417_Info Info;
    void Clear();
};

// The growable list of result records of one handle.
class TMultiInfo {
  public:
    TMultiInfo() { Clear(1); }
    void Clear(size_t n);
    void Clear() { Count = 0; }
    T_Embeded_Info* Add();
    T_Embeded_Info& operator[](int i) { return Items[i]; }
    int Count = 0;
    size_t Capacity = 0;

  private:
    std::unique_ptr<T_Embeded_Info[]> Items;
};
