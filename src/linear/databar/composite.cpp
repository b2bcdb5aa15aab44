// The 2D composite component reader. Its codeword layer (GF(929) Reed-Solomon and conversion) is not in
// the library yet, so no line is read as a component row and a linked DataBar symbol is stored with
// the reason that its component was not read.
#include "linear/decoder.h"

int T_L_Decoder::decodePDF417_(float&) {
    return -1;
}
