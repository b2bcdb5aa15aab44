// Data codewords to text: the Upper, Lower, Mixed, Punct and Digit modes with their latches and
// shifts, byte runs, FNC1 and ECI flags.

#include "aztec/word_stream.h"

namespace az {

namespace {

// Character sets of ISO/IEC 24778 (2008), table 3. Control positions hold their names; they are acted
// on before any table is consulted and never output.
const char* const UpperTable[32] = {"CTRL_PS", " ", "A", "B", "C",       "D",       "E",       "F",
                                    "G",       "H", "I", "J", "K",       "L",       "M",       "N",
                                    "O",       "P", "Q", "R", "S",       "T",       "U",       "V",
                                    "W",       "X", "Y", "Z", "CTRL_LL", "CTRL_ML", "CTRL_DL", "CTRL_BS"};
// Same layout as UpperTable, but ParseLower treats position 28 as a one-character shift to Upper,
// not a latch.
const char* const LowerTable[32] = {"CTRL_PS", " ", "a", "b", "c",       "d",       "e",       "f",
                                    "g",       "h", "i", "j", "k",       "l",       "m",       "n",
                                    "o",       "p", "q", "r", "s",       "t",       "u",       "v",
                                    "w",       "x", "y", "z", "CTRL_US", "CTRL_ML", "CTRL_DL", "CTRL_BS"};
// Positions 1 to 27 are ASCII control codes and symbols; ParseMixed treats 28 to 30 as latches to
// Lower, Upper and Punct.
const char* const MixedTable[32] = {
    "CTRL_PS", " ",    "\x01", "\x02", "\x03", "\x04", "\x05",    "\x06",    "\x07",    "\x08",   "\x09",
    "\x0a",    "\x0b", "\x0c", "\x0d", "\x1b", "\x1c", "\x1d",    "\x1e",    "\x1f",    "@",      "\\",
    "^",       "_",    "`",    "|",    "~",    "\x7f", "CTRL_LL", "CTRL_UL", "CTRL_PL", "CTRL_BS"};
// Position 0 is never emitted, because ParsePunct reads code 0 as a flag. Positions 2 to 5 emit
// two characters each.
const char* const PunctTable[32] = {"",  "\r", "\r\n", ". ", ", ", ": ", "!", "\"", "#", "$",      "%",
                                    "&", "'",  "(",    ")",  "*",  "+",  ",", "-",  ".", "/",      ":",
                                    ";", "<",  "=",    ">",  "?",  "[",  "]", "{",  "}", "CTRL_UL"};
// Digit codes are 4 bits wide; ParseDigit treats 14 as a latch to Upper and 15 as a one-letter
// shift to Upper.
const char* const DigitTable[16] = {"CTRL_PS", " ", "0", "1", "2", "3", "4",       "5",
                                    "6",       "7", "8", "9", ",", ".", "CTRL_UL", "CTRL_US"};

constexpr char fnc1Byte = 29; // GS, the FNC1 mark in the text

} // namespace

// Reads n bits and records in cut whether the stream ran past its end. Every caller checks cut
// right after the read, so an overrunning value is never emitted.
int AZParseMap::Read(int n) {
    const int v = stream->GetBitsL(n);
    cut = stream->Overrun();
    return v;
}

// Rewinds the stream, empties text and starts in Upper with no shift pending. It then hands
// control to the current mode's parser until the stream ends or a read overruns. Each parser
// returns after a latch changes mode, so the switch picks up the new mode. The result is left in
// text, and 0 is returned in every case.
int AZParseMap::ParseMap() {
    stream->Seek(0, 0);
    stream->useH = false;
    stream->stuffing = true;
    text = "";
    mode = Upper;
    One = false;
    cut = false;
    while (!stream->EndOfStream() && !cut) {
        switch (mode) {
        case Upper:
            ParseUpper();
            break;
        case Lower:
            ParseLower();
            break;
        case Mixed:
            ParseMixed();
            break;
        case Punct:
            ParsePunct();
            break;
        default:
            ParseDigit();
            break;
        }
    }
    return 0;
}

void AZParseMap::Emit(const char* entry) {
    text.Add(entry);
}

// One marks a pending one-character shift. After the shifted item, the flag is cleared and true
// tells the shifted parser to return. For example, Lower code 28 sets One and calls ParseUpper,
// which emits one letter and returns, so ParseLower carries on in Lower.
bool AZParseMap::ShiftDone() {
    if (!One) return false;
    One = false;
    return true;
}

void AZParseMap::ParseUpper() {
    while (!stream->EndOfStream()) {
        const int code = Read(5);
        if (cut) return;
        switch (code) {
        case 0:
            // P/S: one punctuation item, then back to this loop, since mode is unchanged.
            One = true;
            ParsePunct();
            break;
        // Latches only set mode and return; ParseMap then dispatches to the new parser.
        case 28:
            mode = Lower;
            return;
        case 29:
            mode = Mixed;
            return;
        case 30:
            mode = Digit;
            return;
        case 31:
            // B/S: one byte run, after which decoding resumes in Upper.
            One = true;
            ParseBytes();
            break;
        default:
            Emit(UpperTable[code]);
            if (ShiftDone()) return;
        }
    }
}

void AZParseMap::ParseLower() {
    while (!stream->EndOfStream()) {
        const int code = Read(5);
        if (cut) return;
        switch (code) {
        case 0:
            One = true;
            ParsePunct();
            break;
        case 28:
            One = true;
            ParseUpper();
            break;
        case 29:
            mode = Mixed;
            return;
        case 30:
            mode = Digit;
            return;
        case 31:
            One = true;
            ParseBytes();
            break;
        default:
            Emit(LowerTable[code]);
            if (ShiftDone()) return;
        }
    }
}

void AZParseMap::ParseMixed() {
    while (!stream->EndOfStream()) {
        const int code = Read(5);
        if (cut) return;
        switch (code) {
        case 0:
            One = true;
            ParsePunct();
            break;
        case 28:
            mode = Lower;
            return;
        case 29:
            mode = Upper;
            return;
        case 30:
            mode = Punct;
            return;
        case 31:
            One = true;
            ParseBytes();
            break;
        default:
            Emit(MixedTable[code]);
            if (ShiftDone()) return;
        }
    }
}

void AZParseMap::ParsePunct() {
    while (!stream->EndOfStream()) {
        const int code = Read(5);
        if (cut) return;
        // Code 31 latches to Upper.
        if (code == 31) {
            mode = Upper;
            return;
        }
        if (code == 0) {
            // FLG(n): n = 0 is FNC1; 1..7 announce an ECI designator of n digits, which is dropped.
            const int n = Read(3);
            if (cut) return;
            if (n == 0) {
                text.Add(fnc1Byte);
            } else {
                for (int i = 0; i < n; ++i)
                    Read(4);
                if (cut) return;
            }
        } else {
            Emit(PunctTable[code]);
        }
        // A shifted punctuation item or flag ends here and returns to the mode that shifted.
        if (ShiftDone()) return;
    }
}

void AZParseMap::ParseDigit() {
    while (!stream->EndOfStream()) {
        const int code = Read(4);
        if (cut) return;
        switch (code) {
        case 0:
            One = true;
            ParsePunct();
            break;
        // Code 14 latches to Upper; code 15 shifts for a single Upper character.
        case 14:
            mode = Upper;
            return;
        case 15:
            One = true;
            ParseUpper();
            break;
        default:
            Emit(DigitTable[code]);
            if (ShiftDone()) return;
        }
    }
}

// One B/S run: a 5-bit count, or 0 and an 11-bit count above 31, then that many bytes.
void AZParseMap::ParseBytes() {
    // Every caller sets One before calling, so ShiftDone ends the loop after one run.
    for (;;) {
        if (stream->EndOfStream()) return;
        int count = Read(5);
        // The !cut test avoids a second read after an overrun. For example, a 5-bit 0 followed by
        // an 11-bit 5 gives 36 bytes.
        if (count == 0 && !cut) count = Read(11) + 31;
        if (cut) return;
        // If the stream ends before count bytes are read, the run stops with the bytes read so
        // far.
        while (count > 0 && !stream->EndOfStream()) {
            const int byte = Read(8);
            if (cut) return;
            text.Add(static_cast<char>(byte));
            --count;
        }
        if (ShiftDone()) return;
    }
}

} // namespace az
