#pragma once

// The one record of live handles for every family. An entry point looks its handle up here before it
// touches the object behind it, so a deleted, foreign or never-issued pointer is refused instead of
// being read. Safe to use from several threads at once.

enum class HandleKind : unsigned char {
    LinearOptions = 1,
    DmDecoder,
    DmOptions,
    QrDecoder,
    QrOptions,
    Pdf417,
    AztecDecoder,
    AztecOptions,
};

// Records `handle` as live with `kind`; false when it could not be recorded (no memory).
bool RegisterHandle(const void* handle, HandleKind kind) noexcept;
// Forgets `handle`; false when it was not live as `kind` (then nothing changes).
bool UnregisterHandle(const void* handle, HandleKind kind) noexcept;
bool IsLiveHandle(const void* handle, HandleKind kind) noexcept;
