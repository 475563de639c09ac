// atom: process-wide string atoms, the sequence hash and singleton static
// data shared by every module of the process. One shared library per process.
#pragma once
#include <platform/abi.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Result codes of the singleton functions.
enum {
    SL_ATOM_OK = 0,
    SL_ATOM_BAD_ARGUMENT = 3,
    SL_ATOM_NOT_FOUND = 6,          // no data of that id yet / unknown atom
    SL_ATOM_INCORRECT_ID = 15,      // the id is not acceptable for that size
    SL_ATOM_STORAGE_DESTROYED = 16, // the singleton storage has been cleared
};

typedef void (SL_STDCALL* SLSingletonCallback)(void* data);

// The atom of a name. Equal names give equal atoms in every module; an atom
// is never 0 or -1. Returns 0, or 3 for a null argument.
SL_EXPORT int32_t SL_STDCALL SLGetAtomFromString(const char* name, int32_t* atom);
// The same for UTF-16 text: the atom of its UTF-8 form, so that a name gives
// one atom whichever way it is spelt.
SL_EXPORT int32_t SL_STDCALL SLGetAtomFromStringW(const char16_t* name, int32_t* atom);
// The text of an atom. *text points into the atom table and stays valid for
// the life of the process. 6 for an unknown atom.
SL_EXPORT int32_t SL_STDCALL SLGetStringFromAtom(int32_t atom, const char** text);

// A stable 32-bit hash of `length` bytes, the same in every module and run.
SL_EXPORT int32_t SL_STDCALL CalculateSequenceHash(const void* bytes, uint32_t length, uint32_t* hash);

// Process-wide singleton static data by numeric id.
SL_EXPORT int32_t SL_STDCALL GetSingletonStaticData(int32_t id, int32_t size, void** data);
SL_EXPORT int32_t SL_STDCALL CreateSingletonStaticData(int32_t id, int32_t size,
    SLSingletonCallback create, SLSingletonCallback destroy);
// 0 while the storage can be used, non-zero once it has been cleared.
SL_EXPORT int32_t SL_STDCALL IsSingletonStaticDataStorageAvailable(void);
// Process clean-up: runs every destroy callback (newest block first), frees
// the blocks and marks the storage destroyed for good.
SL_EXPORT int32_t SL_STDCALL ClearSingletonStaticDataStorage(void);

#ifdef __cplusplus
}
#endif
