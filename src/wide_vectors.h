#pragma once

// Whether this processor runs AVX2. The 32-byte paths are compiled for AVX2 alone (a target attribute on
// each function) and taken only where this answers true, so the library still runs on any x86-64. Asked
// once per process; safe from several threads at once.
bool HasWideVectors() noexcept;
