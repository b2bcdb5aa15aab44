/*
 * Packs bits into an array of fixed-width codewords and reads them back, with optional stuffed-bit
 * skipping. Init sets the width and masks, and Clear must follow before any append. Appends always
 * go at the end, while reads go at pos, which SetPos keeps within 0..length. Each word is preset
 * to the fill value when it is started.
 */
#include "aztec/word_stream.h"

namespace az {

void T_AZ_WordStream::Init(unsigned short* w, int b) {
    words = w;
    // The width is clamped to 1..16 so that every mask and shift fits an unsigned short.
    bitsPerWord = b < 1 ? 1 : (b > 16 ? 16 : b);
    mask = (1u << bitsPerWord) - 1;
    // All bits of a word except bit 0, the bit GetBit checks when stuffing is on.
    stuffMask = mask ^ 1u;
}

void T_AZ_WordStream::Preset() {
    // This allows wordIndex equal to capacity, the look-ahead word past the appendable words.
    if (wordIndex <= capacity) words[wordIndex] = fill ? static_cast<unsigned short>(mask) : 0;
}

void T_AZ_WordStream::Clear() {
    length = 0;
    overrun = false;
    Seek(0, 0);
    Preset();
}

void T_AZ_WordStream::SetPos(int p) {
    pos = p < 0 ? 0 : (p > length ? length : p);
    wordIndex = pos / bitsPerWord;
    bitIndex = pos % bitsPerWord;
}

int T_AZ_WordStream::Seek(int offset, int whence) {
    overrun = false;
    const int base = whence == 0 ? 0 : (whence == 1 ? pos : length);
    SetPos(base + offset);
    return pos;
}

void T_AZ_WordStream::AppendBitH(bool bit) {
    if (wordIndex >= capacity) return;
    const unsigned short m = static_cast<unsigned short>(1u << (bitsPerWord - 1 - bitIndex));
    words[wordIndex] = bit ? (words[wordIndex] | m) : (words[wordIndex] & ~m);
    ++length;
    SetPos(length);
    // A bitIndex of 0 after an append means a new word has begun, so it is preset to the fill
    // value.
    if (bitIndex == 0) Preset();
}

void T_AZ_WordStream::AppendBitL(bool bit) {
    if (wordIndex >= capacity) return;
    const unsigned short m = static_cast<unsigned short>(1u << bitIndex);
    words[wordIndex] = bit ? (words[wordIndex] | m) : (words[wordIndex] & ~m);
    ++length;
    SetPos(length);
    if (bitIndex == 0) Preset();
}

bool T_AZ_WordStream::GetBitH() const {
    if (pos >= length) return fill;
    return (words[wordIndex] >> bitIndex) & 1;
}

bool T_AZ_WordStream::GetBitL() const {
    if (pos >= length) return fill;
    return (words[wordIndex] >> (bitsPerWord - 1 - bitIndex)) & 1;
}

bool T_AZ_WordStream::GetBit() {
    // With 6-bit words, a word whose bits above bit 0 read 00000 or 11111 has its last bit
    // skipped.
    if (stuffing && bitIndex == bitsPerWord - 1 && pos < length) {
        const unsigned int w = words[wordIndex] & stuffMask;
        if (w == 0 || w == stuffMask) SetPos(pos + 1);
    }
    if (pos >= length) overrun = true;
    const bool bit = useH ? GetBitH() : GetBitL();
    if (pos < length) SetPos(pos + 1);
    return bit;
}

int T_AZ_WordStream::GetBitsL(int n) {
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 1) | (GetBit() ? 1 : 0);
    return v;
}

} // namespace az
