#pragma once

// The one record of live handles for every family. A handle the caller holds is a token this registry
// issued, never the address of the object behind it: an entry point turns the token into its object
// here before it touches anything, so a deleted, foreign or never-issued handle is refused instead of
// being read. Tokens are never issued twice in a process, so a stale handle stays refused even when
// its object's memory has since been given to a new handle (on this thread or another). Safe to use
// from several threads at once; no cap on the number of handles.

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

// Records `object` as live with `kind` and answers its new token (never null); null when it could not
// be recorded (no memory) or when `object` is null.
void* RegisterHandle(void* object, HandleKind kind) noexcept;
// The object behind `token` when it is live as `kind`, else null.
void* LookupHandle(const void* token, HandleKind kind) noexcept;
// Forgets `token` and answers its object, for the one caller that then frees it; null when `token` was
// not live as `kind` (then nothing changes).
void* UnregisterHandle(const void* token, HandleKind kind) noexcept;
// Forgets the token of `object`, for handles freed along with their owner; false when `object` had no
// live token of `kind`.
bool UnregisterObject(const void* object, HandleKind kind) noexcept;
// True when `p` has the form of a token, issued or not. Such a value is never the address of memory,
// so an entry point that takes the address of the caller's handle can tell the handle itself passed in
// its place and refuse it without writing through it.
bool IsHandleToken(const void* p) noexcept;
