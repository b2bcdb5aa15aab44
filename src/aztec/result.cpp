// The symbol's four corners and its text, as the result record reports them.

#include "aztec/T_AZ_Options.h"
#include "aztec/symbol_tables.h"

namespace az {

void T_AZ_Options::SetRowCols() {
    int q = 0;
    const T_Proector* map = nullptr;
    if (AZ_Info.Type == 1 && CompactFound) {
        q = NB_LayerCompactQ[AZ_Info.Layers - 1];
        map = &CompactMap;
    } else if (AZ_Info.Type == 0 && FullFound) {
        q = NB_LayerQ[AZ_Info.Layers - 1];
        map = &FullMap;
    } else {
        return;
    }
    // Centres of the corner modules in the symbol's own frame: top left, bottom left, bottom right,
    // top right.
    const int offsets[4][2] = {{-q, -q}, {-q, q}, {q, q}, {q, -q}};
    for (int k = 0; k < 4; ++k) {
        const T_xFloat_Point p = map->CalcFloat(offsets[k][0], offsets[k][1]);
        AZ_Info.Corners[k][0] = p.y.value * static_cast<float>(Scale);
        AZ_Info.Corners[k][1] = p.x.value * static_cast<float>(Scale);
    }
}

int T_AZ_Options::PaseMap() {
    SwapArray(Polinom_Aztec.word, 0, CodewordCount - 1);
    BitStream.Seek(CodewordBits * AZ_Info.DataCodewords, 0);
    BitStream.Truncate();
    BitStream.Seek(0, 0);
    TextMap.text = "";
    TextMap.stream = &BitStream;
    TextMap.ParseMap();
    return 0;
}

} // namespace az
