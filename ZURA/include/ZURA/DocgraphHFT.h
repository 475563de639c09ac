/* The library, document, page-list, document-property and page entries of
 * DocgraphHFT, with the records and callbacks they take. */
#pragma once

#include <ZURA/HFTTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A rectangle of the tables: left, top, right, bottom in PDF user space
 * (top is the larger y). */
typedef struct SLRectF {
    float left;
    float top;
    float right;
    float bottom;
} SLRectF;

/* A date: year, month, day, hour, minute, second and the offset from UTC
 * in whole hours. No size field. */
typedef struct PDDateRec {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    int16_t utcOffsetHours;
} PDDateRec;

/* PDInit's record; size must be sizeof(ZURAInitData). The three folders are
 * required; the file-system object is not read. */
typedef struct ZURAInitData {
    int32_t size;
    struct ServiceObject* fileSystem;
    const char16_t* resourcesFolder;
    const char16_t* temporaryFolder;
    const char16_t* applicationDataFolder;
} ZURAInitData;

/* The progress monitor of open and save; size must be
 * sizeof(_SLProgressMonitorRec). Every callback is optional and takes the
 * monitor's user data first. */
typedef struct _SLProgressMonitorRec {
    int32_t size;
    void(ZURA_STDCALL* Begin)(void* data);
    void(ZURA_STDCALL* End)(void* data, int32_t result);
    void(ZURA_STDCALL* SetRange)(void* data, int32_t first, int32_t last);
    void(ZURA_STDCALL* GetRange)(void* data, int32_t range[2]);
    void(ZURA_STDCALL* SetPosition)(void* data, int32_t position);
    void* reserved;
    int32_t(ZURA_STDCALL* SetText)(void* data, const char16_t* text);
    PDBool(ZURA_STDCALL* IsCancelled)(void* data);
} _SLProgressMonitorRec;

/* The host's password callback: 0 with a zero-terminated password in the out
 * pointer tries it; 10 means the user cancelled; another value ends the open
 * with that value. */
typedef int32_t(ZURA_STDCALL* PDPasswordCallback)(void* data, const char16_t** password);

/* PDDocOpen's record; size must be sizeof(_PDDocOpenParamsRec). */
typedef struct _PDDocOpenParamsRec {
    int32_t size;
    struct ServiceObject* fileSystem; /* optional; must be the default file system */
    const char16_t* path;
    PDPasswordCallback passwordCallback;
    void* passwordData;
    _SLProgressMonitorRec* monitor;
    void* monitorData;
} _PDDocOpenParamsRec;

/* The optimised-save options; no size field. */
typedef struct _PDDocSaveOptionsRec {
    uint32_t metadataOptions; /* bits 0 to 5: the six metadata options */
    int32_t metadataEnabled;
    int32_t grayscaleImages[6]; /* downsample method, target and threshold resolution, compression, quality, tile */
    int32_t colorImages[6];
    int32_t monochromeImages[5];
    int32_t imagesEnabled;
    uint8_t dropOutlines;
    uint8_t dropAttachments;
} _PDDocSaveOptionsRec;

enum PDDocSaveFlags { PD_SAVE_INCREMENTAL = 1, PD_SAVE_COPY = 4 };

/* PDDocSave's record; size must be sizeof(_PDDocSaveParamsRec). */
typedef struct _PDDocSaveParamsRec {
    int32_t size;
    uint32_t flags; /* PDDocSaveFlags */
    struct ServiceObject* fileSystem;
    const char16_t* path;
    _SLProgressMonitorRec* monitor;
    void* monitorData;
    const _PDDocSaveOptionsRec* options; /* optional */
} _PDDocSaveParamsRec;

/* One family and style handed to a font enumeration callback. */
typedef struct _PDFontFamilyRec {
    int32_t familyAtom;
    int32_t style; /* 0 regular, 1 bold, 2 italic, 3 bold italic */
    int32_t extra; /* installed fonts: low byte 1 for TrueType */
} _PDFontFamilyRec;

/* 0 continues, 10 stops with result 0, another value stops and is the
 * entry's result. */
typedef int32_t(ZURA_STDCALL* PDFontEnumCallback)(const _PDFontFamilyRec* family, void* data);

/* The document information. PDDocGetInfo's strings are borrowed: valid
 * until the information changes or the document goes. */
typedef struct _PDDocInfoRec {
    const char16_t* title;
    const char16_t* author;
    const char16_t* subject;
    const char16_t* keywords;
    const char16_t* creator;
    const char16_t* producer;
    PDDateRec creationDate;
    PDDateRec modDate;
} _PDDocInfoRec;

enum PDPageOperation { PD_PAGES_INSERTED = 0, PD_PAGES_DELETED = 1, PD_PAGES_MOVED = 2 };

/* The document signals' callbacks; the user data comes last. */
typedef void(ZURA_STDCALL* PDPageLoadedCallback)(uint32_t pageIndex, void* data);
typedef void(ZURA_STDCALL* PDAnnotChangedCallback)(int32_t operation, uint32_t pageIndex, PDAnnot annot, void* data);
typedef void(ZURA_STDCALL* PDPageContentChangedCallback)(uint32_t pageIndex, const SLRectF* rects, uint32_t count,
    void* data);
typedef void(ZURA_STDCALL* PDPagesChangedCallback)(int32_t operation, const uint32_t* indices, uint32_t count,
    void* data);
typedef void(ZURA_STDCALL* PDAttachmentChangedCallback)(const char16_t* name, int32_t operation, void* data);
typedef void(ZURA_STDCALL* PDOCConfigChangedCallback)(void* data);

/* Library and documents. */
typedef int32_t ZURA_STDCALL PDInitProc(const ZURAInitData* data);
typedef int32_t ZURA_STDCALL PDDoneProc(void);
typedef int32_t ZURA_STDCALL PDEnumSystemFontsProc(PDFontEnumCallback callback, void* data);
typedef int32_t ZURA_STDCALL PDDocEnumFontsProc(PDDoc doc, PDFontEnumCallback callback, void* data);
typedef int32_t ZURA_STDCALL PDDocCreateProc(PDDoc* out);
typedef int32_t ZURA_STDCALL PDDocOpenProc(const _PDDocOpenParamsRec* params, PDDoc* out);
typedef int32_t ZURA_STDCALL PDDocIsModifiedProc(PDDoc doc, PDBool* out);
typedef int32_t ZURA_STDCALL PDDocSetModifiedProc(PDDoc doc, int32_t modified);
typedef int32_t ZURA_STDCALL PDDocSaveProc(PDDoc doc, const _PDDocSaveParamsRec* params);
typedef int32_t ZURA_STDCALL PDDocCloseProc(PDDoc doc);
typedef int32_t ZURA_STDCALL PDDocPurgeCachesProc(PDDoc doc);
typedef int32_t ZURA_STDCALL PDDocGetFilePathProc(PDDoc doc, char16_t* buffer, uint32_t capacity, uint32_t* count);

/* Security and properties. */
typedef int32_t ZURA_STDCALL PDDocAuthenticateOwnerProc(PDDoc doc, const char16_t* password, int32_t length);
typedef int32_t ZURA_STDCALL PDDocSetEncryptionProc(PDDoc doc, int32_t kind, int32_t keyBits);
typedef int32_t ZURA_STDCALL PDDocGetEncryptionProc(PDDoc doc, int32_t* kind, int32_t* keyBits);
typedef int32_t ZURA_STDCALL PDDocSetUserPasswordProc(PDDoc doc, const char16_t* password, int32_t length);
typedef int32_t ZURA_STDCALL PDDocGetUserPasswordProc(PDDoc doc, char16_t* buffer, uint32_t capacity, uint32_t* count);
typedef int32_t ZURA_STDCALL PDDocSetOwnerPasswordProc(PDDoc doc, const char16_t* password, int32_t length);
typedef int32_t ZURA_STDCALL PDDocGetOwnerPasswordProc(PDDoc doc, char16_t* buffer, uint32_t capacity, uint32_t* count);
typedef int32_t ZURA_STDCALL PDDocSetPermissionsProc(PDDoc doc, uint32_t flags);
typedef int32_t ZURA_STDCALL PDDocGetPermissionsProc(PDDoc doc, uint32_t* out);
typedef int32_t ZURA_STDCALL PDDocFindPageByLabelProc(PDDoc doc, const char16_t* label, uint32_t length, int32_t* out);
typedef int32_t ZURA_STDCALL PDDocGetPageLabelProc(PDDoc doc, int32_t pageNumber, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDDocCheckPermissionProc(PDDoc doc, uint32_t requested);
typedef int32_t ZURA_STDCALL PDDocNotSupportedProc(PDDoc doc, void*, void*, void*, void*);
typedef int32_t ZURA_STDCALL PDDocGetVersionProc(PDDoc doc, int16_t version[2]);
typedef int32_t ZURA_STDCALL PDDocGetFileSizeProc(PDDoc doc, int64_t* out);
typedef int32_t ZURA_STDCALL PDDocGetInfoProc(PDDoc doc, _PDDocInfoRec* out);
typedef int32_t ZURA_STDCALL PDDocSetInfoProc(PDDoc doc, const _PDDocInfoRec* info);
typedef int32_t ZURA_STDCALL PDDocSetPageLayoutProc(PDDoc doc, int32_t layout);
typedef int32_t ZURA_STDCALL PDDocGetPageLayoutProc(PDDoc doc, int32_t* out);
typedef int32_t ZURA_STDCALL PDDocGetOpenActionProc(PDDoc doc, PDAction* out);
typedef int32_t ZURA_STDCALL PDDocGetOpenDestProc(PDDoc doc, PDDest* out);
typedef int32_t ZURA_STDCALL PDDocGetFileChangeFlagProc(PDDoc doc, PDBool* out);

/* Pages as a list and the document signals. */
typedef int32_t ZURA_STDCALL PDDocGetPageProc(PDDoc doc, int32_t index, PDPage* out);
typedef int32_t ZURA_STDCALL PDDocGetPageCountProc(PDDoc doc, int32_t* out);
typedef int32_t ZURA_STDCALL PDDocRegisterPageLoadedCallbackProc(PDDoc doc, PDPageLoadedCallback cb, void* data);
typedef int32_t ZURA_STDCALL PDDocUnregisterPageLoadedCallbackProc(PDDoc doc, PDPageLoadedCallback cb, void* data);
typedef int32_t ZURA_STDCALL PDDocRegisterAnnotChangedCallbackProc(PDDoc doc, PDAnnotChangedCallback cb, void* data);
typedef int32_t ZURA_STDCALL PDDocUnregisterAnnotChangedCallbackProc(PDDoc doc, PDAnnotChangedCallback cb, void* data);
typedef int32_t ZURA_STDCALL PDDocNotifyAnnotChangedProc(PDDoc doc, int32_t operation, uint32_t pageIndex,
    PDAnnot annot);
typedef int32_t ZURA_STDCALL PDDocRegisterPageContentChangedCallbackProc(PDDoc doc, PDPageContentChangedCallback cb,
    void* data);
typedef int32_t ZURA_STDCALL PDDocUnregisterPageContentChangedCallbackProc(PDDoc doc, PDPageContentChangedCallback cb,
    void* data);
typedef int32_t ZURA_STDCALL PDDocNotifyPageContentChangedProc(PDDoc doc, uint32_t pageIndex, const SLRectF* rects,
    uint32_t count);
typedef int32_t ZURA_STDCALL PDDocRegisterPagesChangedCallbackProc(PDDoc doc, PDPagesChangedCallback cb, void* data);
typedef int32_t ZURA_STDCALL PDDocUnregisterPagesChangedCallbackProc(PDDoc doc, PDPagesChangedCallback cb, void* data);
typedef int32_t ZURA_STDCALL PDDocNotifyPagesChangedProc(PDDoc doc, int32_t operation, const uint32_t* indices,
    uint32_t count);
typedef int32_t ZURA_STDCALL PDDocRegisterAttachmentChangedCallbackProc(PDDoc doc, PDAttachmentChangedCallback cb,
    void* data);
typedef int32_t ZURA_STDCALL PDDocUnregisterAttachmentChangedCallbackProc(PDDoc doc, PDAttachmentChangedCallback cb,
    void* data);
typedef int32_t ZURA_STDCALL PDDocNotifyAttachmentChangedProc(PDDoc doc, const char16_t* name, int32_t operation);
typedef int32_t ZURA_STDCALL PDDocRegisterOCConfigChangedCallbackProc(PDDoc doc, PDOCConfigChangedCallback cb,
    void* data);
typedef int32_t ZURA_STDCALL PDDocUnregisterOCConfigChangedCallbackProc(PDDoc doc, PDOCConfigChangedCallback cb,
    void* data);
typedef int32_t ZURA_STDCALL PDDocNotifyOCConfigChangedProc(PDDoc doc);
typedef int32_t ZURA_STDCALL PDDocNotifyBookmarksChangedProc(PDDoc doc);
typedef int32_t ZURA_STDCALL PDDocCreatePageProc(PDDoc doc, int32_t after, const SLRectF* mediaBox, PDPage* out);
typedef int32_t ZURA_STDCALL PDDocCreatePagesProc(PDDoc doc, int32_t after, int32_t count, const SLRectF* mediaBox);
typedef int32_t ZURA_STDCALL PDDocDeletePagesProc(PDDoc doc, const uint32_t range[2], void*, void*);
typedef int32_t ZURA_STDCALL PDDocInsertPagesProc(PDDoc doc, int32_t after, PDDoc source, const uint32_t range[2],
    void*, void*);
typedef int32_t ZURA_STDCALL PDDocReplacePageProc(PDDoc doc, PDPage page, int32_t index);
typedef int32_t ZURA_STDCALL PDDocMovePagesProc(PDDoc doc, int32_t target, uint32_t first, uint32_t last, void*, void*);

/* Page getters. */
typedef int32_t ZURA_STDCALL PDPageGetDocProc(PDPage page, PDDoc* out);
typedef int32_t ZURA_STDCALL PDPageGetIndexProc(PDPage page, int32_t* out);
typedef int32_t ZURA_STDCALL PDPageGetMediaBoxProc(PDPage page, SLRectF* out);
typedef int32_t ZURA_STDCALL PDPageGetCropBoxProc(PDPage page, SLRectF* out);
typedef int32_t ZURA_STDCALL PDPageGetTrimBoxProc(PDPage page, SLRectF* out);
typedef int32_t ZURA_STDCALL PDPageGetArtBoxProc(PDPage page, SLRectF* out);
typedef int32_t ZURA_STDCALL PDPageGetBleedBoxProc(PDPage page, SLRectF* out);
typedef int32_t ZURA_STDCALL PDPageGetRotateProc(PDPage page, int32_t* out);
typedef int32_t ZURA_STDCALL PDPageGetUserUnitProc(PDPage page, float* out);

/* Page setters and the page's annotation list. */
typedef int32_t ZURA_STDCALL PDPageIsModifiedProc(PDPage page, PDBool* out);
typedef int32_t ZURA_STDCALL PDPageSetModifiedProc(PDPage page, int32_t modified);
typedef int32_t ZURA_STDCALL PDPageSetMediaBoxProc(PDPage page, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDPageSetCropBoxProc(PDPage page, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDPageSetTrimBoxProc(PDPage page, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDPageSetArtBoxProc(PDPage page, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDPageSetBleedBoxProc(PDPage page, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDPageSetRotateProc(PDPage page, int32_t degrees);
typedef int32_t ZURA_STDCALL PDPageSetUserUnitProc(PDPage page, float unit);
typedef int32_t ZURA_STDCALL PDPageGetAnnotCountProc(PDPage page, int32_t* out);
typedef int32_t ZURA_STDCALL PDPageGetAnnotProc(PDPage page, int32_t index, PDAnnot* out);
typedef int32_t ZURA_STDCALL PDPageInsertAnnotProc(PDPage page, uint32_t index, PDAnnot annot);
typedef int32_t ZURA_STDCALL PDPageRemoveAnnotProc(PDPage page, PDAnnot annot);
typedef int32_t ZURA_STDCALL PDPageRemoveAnnotAtProc(PDPage page, uint32_t index);
typedef int32_t ZURA_STDCALL PDPageFindAnnotProc(PDPage page, PDAnnot annot, int32_t* out);
/* The annotation's index in the page's /Annots array as the file lists it
 * (PDPageFindAnnot's index runs over the page's lists instead); -1 and
 * PD_NOT_FOUND for one the array does not list (new or removed). */
typedef int32_t ZURA_STDCALL PDPageGetAnnotArrayIndexProc(PDPage page, PDAnnot annot, int32_t* out);

#ifdef __cplusplus
} /* extern "C" */
#endif
