// atom: process-wide string atoms, the sequence hash and singleton static
// data shared by every module of the process. One shared library per process.
#pragma once
#include <platform/abi.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h> // char16_t for C callers
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes of the singleton functions.
enum {
    SL_ATOM_OK = 0,
    SL_ATOM_BAD_ARGUMENT = 3,
    SL_ATOM_NOT_FOUND = 6,          // no data of that id yet / unknown atom
    SL_ATOM_OUT_OF_MEMORY = 8,      // no memory left for the atom or the block
    SL_ATOM_INCORRECT_ID = 15,      // the id is not acceptable for that size
    SL_ATOM_STORAGE_DESTROYED = 16, // the singleton storage has been cleared
};

typedef void (SL_STDCALL* SLSingletonCallback)(void* data);

// The atom of a name given in the ANSI code page (Windows-1252). Equal names
// give equal atoms in every module; an atom is never 0 or -1. Returns 0, or 3
// for a null argument.
SL_EXPORT int32_t SL_STDCALL SLGetAtomFromString(const char* name, int32_t* atom);
// The same for UTF-16 text. A name gives one atom whichever way it is spelt:
// "caf\xE9" and u"caf\u00E9" share theirs. 3 for text with a lone surrogate.
SL_EXPORT int32_t SL_STDCALL SLGetAtomFromStringW(const char16_t* name, int32_t* atom);
// The text of an atom in the ANSI code page (a character of a wide name that
// the code page cannot hold reads '?'). *text points into the atom table and
// stays valid for the life of the process. 6 for an unknown atom.
SL_EXPORT int32_t SL_STDCALL SLGetStringFromAtom(int32_t atom, const char** text);

// A stable 32-bit hash of `length` bytes, the same in every module and run:
// 32-bit FNV-1a (offset basis 2166136261, prime 16777619). 3 for a null
// hash, or null bytes with a non-zero length.
SL_EXPORT int32_t SL_STDCALL CalculateSequenceHash(const void* bytes, uint32_t length, uint32_t* hash);

// Process-wide singleton static data by numeric id: one zero-filled block
// per id (aligned for any type), made by the first Create of that id, which
// runs `create` on it (either callback may be null).
// An id is bound to the size it was created with: asking for it with another
// size, or any size below 1, answers 15 (SL_ATOM_INCORRECT_ID). So every
// module sharing a block must agree on its size.
// Get: 0 and the block, 3 for a null out pointer, 6 when no block of that id
// exists yet (also while another thread's create callback for it runs), 15,
// or 16 once the storage has been cleared.
SL_EXPORT int32_t SL_STDCALL GetSingletonStaticData(int32_t id, int32_t size, void** data);
// Create: 0 when the block exists afterwards (a second Create of the same id
// and size is 0 and runs nothing), 15, 16 once cleared, 8 when out of memory.
// The create callback runs without any lock of atom held, so it may ask other
// libraries for services; a Create of the same id on another thread waits
// until the callback has returned. The creating thread itself sees the block
// at once (from inside its callback too).
SL_EXPORT int32_t SL_STDCALL CreateSingletonStaticData(int32_t id, int32_t size,
    SLSingletonCallback create, SLSingletonCallback destroy);
// 0 while the storage can be used, non-zero once it has been cleared.
SL_EXPORT int32_t SL_STDCALL IsSingletonStaticDataStorageAvailable(void);
// Process clean-up: marks the storage destroyed for good, then runs every
// destroy callback (newest block first) and frees the blocks. A callback
// whose library has been unloaded since its block was created is not run
// (its block is freed all the same). 0, or 16 when the storage had already
// been cleared.
SL_EXPORT int32_t SL_STDCALL ClearSingletonStaticDataStorage(void);
// The same function under the name the application host calls it by.
SL_EXPORT int32_t SL_STDCALL CleanupSingletonStaticDataStorage(void);

#ifdef __cplusplus
}
#endif
