// The host's signer as the forms table takes it: a context and three
// callbacks. Sign and GetCertificate are called twice: first with a null
// buffer and capacity 0, answering kAFSignerSizeWritten with the size they
// need in *outSize; then with a zero-filled buffer of that size, answering
// 0 once it is filled. Release is called once, with the context, when the
// signer is no longer used.
#pragma once

#include "platform/abi.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kAFSignerSizeWritten = 9 };

typedef int32_t(SL_STDCALL* AFSignerSignProc)(void* context, const uint8_t* data, uint32_t dataLength, uint8_t* buffer,
    uint32_t capacity, uint32_t* outSize);
typedef int32_t(SL_STDCALL* AFSignerGetCertificateProc)(void* context, uint8_t* buffer, uint32_t capacity,
    uint32_t* outSize);
typedef void(SL_STDCALL* AFSignerReleaseProc)(void* context);

typedef struct AFSignerRec {
    void* context;
    AFSignerSignProc sign;
    AFSignerGetCertificateProc getCertificate;
    AFSignerReleaseProc release;
} AFSignerRec;

#ifdef __cplusplus
}
#endif
