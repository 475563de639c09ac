/* The navigation entries of DocgraphHFT: attachments and file
 * Filespec dictionaries, destinations, actions, bookmarks and optional content,
 * with the records and callbacks they take. */
#pragma once

#include <ZURA/DocgraphHFT.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The handles are pointers to structures that are only declared, so callers can pass them on but
   not look inside or copy what they point at. Each has its own structure, which lets the compiler
   reject a bookmark passed where a file specification is expected. */
typedef struct _PDFileSpecRec* PDFileSpec;
typedef struct _PDBookmarkRec* PDBookmark;
typedef struct _PDOCGRec* PDOCG;
typedef struct _PDOCConfigRec* PDOCConfig;
typedef struct _PDOCOrderNodeRec* PDOCOrderNode;
typedef struct _PDOCMDRec* PDOCMD;

/* Attachments and Filespec dictionaries. The enumeration callback owns the
 * handle it is given; a non-zero result stops the walk and becomes the
 * entry's result. */
typedef int32_t(ZURA_STDCALL* PDAttachmentEnumCallback)(const char16_t* name, PDFileSpec spec, void* data);

/* name is the key under which the document lists the attachment, and path is the file on disk that
   supplies the bytes. The two need not agree, and the later calls find the attachment by name. */
typedef int32_t ZURA_STDCALL PDDocAddAttachmentProc(PDDoc doc, const char16_t* name, const char16_t* path);
typedef int32_t ZURA_STDCALL PDDocExtractAttachmentProc(PDDoc doc, const char16_t* name, const char16_t* target);
typedef int32_t ZURA_STDCALL PDDocUpdateAttachmentProc(PDDoc doc, const char16_t* name, const char16_t* path);
typedef int32_t ZURA_STDCALL PDDocGetAttachmentProc(PDDoc doc, const char16_t* name, PDFileSpec* out);
/* The size is 64 bits wide, so an attachment above 2,147,483,647 bytes can still be reported.
   Storing it in an int32_t would lose that. */
typedef int32_t ZURA_STDCALL PDDocGetAttachmentSizeProc(PDDoc doc, const char16_t* name, int64_t* out);
typedef int32_t ZURA_STDCALL PDDocGetAttachmentCreationDateProc(PDDoc doc, const char16_t* name, PDDateRec* out);
typedef int32_t ZURA_STDCALL PDDocGetAttachmentModDateProc(PDDoc doc, const char16_t* name, PDDateRec* out);
typedef int32_t ZURA_STDCALL PDDocEnumAttachmentsProc(PDDoc doc, PDAttachmentEnumCallback callback, void* data);
/* Takes a finished file specification, where PDDocAddAttachment takes a path on disk. This is how
   a handle from PDFileSpecCreate, which is made without naming a document, becomes part of one. */
typedef int32_t ZURA_STDCALL PDDocSetAttachmentProc(PDDoc doc, const char16_t* name, PDFileSpec spec);
typedef int32_t ZURA_STDCALL PDDocRemoveAttachmentProc(PDDoc doc, const char16_t* name);
typedef int32_t ZURA_STDCALL PDFileSpecCreateProc(int32_t kindAtom, const char16_t* fileName, PDFileSpec* out);
typedef int32_t ZURA_STDCALL PDFileSpecSetKindProc(PDFileSpec spec, int32_t kindAtom);
typedef int32_t ZURA_STDCALL PDFileSpecGetKindProc(PDFileSpec spec, int32_t* out);
typedef int32_t ZURA_STDCALL PDFileSpecSetFileNameProc(PDFileSpec spec, const char16_t* name, uint32_t length);
typedef int32_t ZURA_STDCALL PDFileSpecGetFileNameProc(PDFileSpec spec, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDFileSpecSetDescriptionProc(PDFileSpec spec, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL PDFileSpecGetDescriptionProc(PDFileSpec spec, char16_t* buffer, uint32_t capacity,
    uint32_t* count);

/* Destinations: fit types 0 XYZ (left, top, zoom), 1 Fit, 2 FitH (top),
 * 3 FitV (left), 4 FitR (left, bottom, right, top), 5 FitB, 6 FitBH (top),
 * 7 FitBV (left). */
typedef int32_t ZURA_STDCALL PDDocCreateDestProc(PDDoc doc, uint32_t fitType, int32_t pageByObject, int32_t page,
    const float* params, PDDest* out);
/* Read the fit type before the parameters, since it decides which of them mean anything: type 0
   has three, type 4 has four, and types 1 and 5 have none. */
typedef int32_t ZURA_STDCALL PDDestGetFitTypeProc(PDDest dest, uint32_t* out);
/* The document is needed besides the destination, because an index is a position in a document's
   page list, and inserting or moving pages can change it. */
typedef int32_t ZURA_STDCALL PDDestGetPageIndexProc(PDDoc doc, PDDest dest, int32_t* out);
/* The 4 in the declaration is not enforced: in C and C++ this parameter is a plain float pointer.
   Provide room for four values whatever the fit type is. */
typedef int32_t ZURA_STDCALL PDDestGetParamsProc(PDDest dest, float params[4]);

/* Bookmarks. Colours are 0xFFRRGGBB out; the top byte is ignored in. */
typedef int32_t ZURA_STDCALL PDDocGetBookmarkRootProc(PDDoc doc, PDBookmark* out);
typedef int32_t ZURA_STDCALL PDBookmarkGetParentProc(PDBookmark bookmark, PDBookmark* out);
typedef int32_t ZURA_STDCALL PDBookmarkGetPrevProc(PDBookmark bookmark, PDBookmark* out);
typedef int32_t ZURA_STDCALL PDBookmarkGetNextProc(PDBookmark bookmark, PDBookmark* out);
/* The outline is walked with this entry and PDBookmarkGetNext: go down to the first child, then
   along its siblings. Starting from the handle PDDocGetBookmarkRoot gives, that reaches the
   bookmarks in reading order. */
typedef int32_t ZURA_STDCALL PDBookmarkGetFirstChildProc(PDBookmark bookmark, PDBookmark* out);
typedef int32_t ZURA_STDCALL PDBookmarkGetLastChildProc(PDBookmark bookmark, PDBookmark* out);
typedef int32_t ZURA_STDCALL PDBookmarkGetChildCountProc(PDBookmark bookmark, int32_t* out);
typedef int32_t ZURA_STDCALL PDBookmarkExpandProc(PDBookmark bookmark);
typedef int32_t ZURA_STDCALL PDBookmarkCollapseProc(PDBookmark bookmark);
typedef int32_t ZURA_STDCALL PDBookmarkHasChildrenProc(PDBookmark bookmark, PDBool* out);
typedef int32_t ZURA_STDCALL PDBookmarkSetTitleProc(PDBookmark bookmark, const char16_t* title, uint32_t length);
typedef int32_t ZURA_STDCALL PDBookmarkGetTitleProc(PDBookmark bookmark, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
/* Since the top byte is ignored, 0x00FF0000 and 0xFFFF0000 both set red, and a value read with
   PDBookmarkGetColor can be passed back unchanged. */
typedef int32_t ZURA_STDCALL PDBookmarkSetColorProc(PDBookmark bookmark, uint32_t color);
typedef int32_t ZURA_STDCALL PDBookmarkGetColorProc(PDBookmark bookmark, uint32_t* out);
typedef int32_t ZURA_STDCALL PDBookmarkSetFlagsProc(PDBookmark bookmark, int32_t flags);
typedef int32_t ZURA_STDCALL PDBookmarkGetFlagsProc(PDBookmark bookmark, int32_t* out);
typedef int32_t ZURA_STDCALL PDBookmarkRemoveProc(PDBookmark bookmark);
/* The bookmark that stays in place comes first and the one that moves comes second. Both have the
   same type, so swapped arguments compile and move the wrong one. PDBookmarkMoveUnder has the same
   order. */
typedef int32_t ZURA_STDCALL PDBookmarkMoveAfterProc(PDBookmark target, PDBookmark moved);
typedef int32_t ZURA_STDCALL PDBookmarkMoveUnderProc(PDBookmark target, PDBookmark moved);
typedef int32_t ZURA_STDCALL PDBookmarkAddNewSiblingProc(PDBookmark bookmark, const char16_t* title, uint32_t length,
    PDBookmark* out);
typedef int32_t ZURA_STDCALL PDBookmarkAddNewChildProc(PDBookmark bookmark, const char16_t* title, uint32_t length,
    PDBookmark* out);
typedef int32_t ZURA_STDCALL PDBookmarkSetActionProc(PDBookmark bookmark, PDAction action);
typedef int32_t ZURA_STDCALL PDBookmarkGetActionProc(PDBookmark bookmark, PDAction* out);
typedef int32_t ZURA_STDCALL PDBookmarkSetDestProc(PDBookmark bookmark, PDDest dest);
typedef int32_t ZURA_STDCALL PDBookmarkGetDestProc(PDBookmark bookmark, PDDest* out);
typedef int32_t ZURA_STDCALL PDBookmarkEqualProc(PDBookmark a, PDBookmark b, PDBool* out);

/* Optional content. */
typedef int32_t ZURA_STDCALL PDOCGSetNameProc(PDOCG group, const char16_t* name, int32_t length);
typedef int32_t ZURA_STDCALL PDOCGGetNameProc(PDOCG group, char16_t* buffer, uint32_t capacity, uint32_t* count);
typedef int32_t ZURA_STDCALL PDDocGetOCConfigProc(PDDoc doc, PDOCConfig* out);
typedef int32_t ZURA_STDCALL PDOCConfigGetOrderProc(PDOCConfig config, PDOCOrderNode* out);
typedef int32_t ZURA_STDCALL PDOCConfigSetOCGStateProc(PDOCConfig config, PDOCG group, int32_t state);
typedef int32_t ZURA_STDCALL PDOCConfigGetOCGStateProc(PDOCConfig config, PDOCG group, PDBool* out);
typedef int32_t ZURA_STDCALL PDOCOrderNodeGetTypeProc(PDOCOrderNode node, int32_t* out);
/* Returns the node itself and no result code, as the other two node creators do, so the returned
   handle is the only sign of whether the call worked. */
typedef PDOCOrderNode ZURA_STDCALL PDOCOrderNodeCreateProc(void);
typedef int32_t ZURA_STDCALL PDOCOrderNodeGetChildCountProc(PDOCOrderNode node, int32_t* out);
typedef int32_t ZURA_STDCALL PDOCOrderNodeGetChildProc(PDOCOrderNode node, int32_t index, PDOCOrderNode* out);
/* Builds the tree in which a viewer shows its layers: nodes for groups and labels are placed at an
   index below a list node. PDOCOrderNodeGetType tells the kinds apart when the tree is read. */
typedef int32_t ZURA_STDCALL PDOCOrderNodeInsertChildProc(PDOCOrderNode list, int32_t index, PDOCOrderNode child);
typedef int32_t ZURA_STDCALL PDOCOrderNodeAppendChildProc(PDOCOrderNode list, PDOCOrderNode child);
typedef PDOCOrderNode ZURA_STDCALL PDOCOrderNodeCreateLabelProc(const char16_t* label);
typedef int32_t ZURA_STDCALL PDOCOrderNodeSetLabelProc(PDOCOrderNode node, const char16_t* label, int32_t length);
typedef int32_t ZURA_STDCALL PDOCOrderNodeGetLabelProc(PDOCOrderNode node, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef PDOCOrderNode ZURA_STDCALL PDOCOrderNodeCreateForOCGProc(PDOCG group);
typedef int32_t ZURA_STDCALL PDOCOrderNodeSetOCGProc(PDOCOrderNode node, PDOCG group);
typedef int32_t ZURA_STDCALL PDOCOrderNodeGetOCGProc(PDOCOrderNode node, PDOCG* out);
/* Membership comes first and the configuration second, the reverse of PDAnnotIsVisibleForOC. A
   membership has no state of its own: its visibility follows from the states its groups have in
   that configuration. */
typedef int32_t ZURA_STDCALL PDOCMDIsVisibleProc(PDOCMD membership, PDOCConfig config, PDBool* out);

/* Actions. The creation parameter of "URI" is a PDURIActionParamsRec, of
 * "Launch" a PDLaunchActionParamsRec, of "GoTo" the address of a PDDest
 * and of "JavaScript" a zero-terminated script. */
typedef struct PDURIActionParamsRec {
    /* Single-byte characters, because a URI in PDF is ASCII text, while file names and scripts are
       UTF-16. PDActionGetURI uses a char buffer for the same reason. */
    const char* uri;
    uint32_t length;
} PDURIActionParamsRec;

typedef struct PDLaunchActionParamsRec {
    const char16_t* fileName;
    uint32_t length;
} PDLaunchActionParamsRec;

/* out stands before params here, the opposite of PDDocCreateAnnot. As params is untyped, the type
   atom has to match what it points at. For "GoTo" that is the address of the PDDest variable, not
   the handle's value. */
typedef int32_t ZURA_STDCALL PDDocCreateActionProc(PDDoc doc, int32_t typeAtom, PDAction* out, const void* params);
typedef int32_t ZURA_STDCALL PDActionDuplicateProc(PDAction action, PDAction* out);
typedef int32_t ZURA_STDCALL PDActionCopyValuesProc(PDAction action, PDAction source);
/* In PDF, /Next may hold one action or an array of them, so what follows an action can branch.
   That is why actions have parent, child and sibling entries and not a plain list. */
typedef int32_t ZURA_STDCALL PDActionAppendChildProc(PDAction action, PDAction child);
typedef int32_t ZURA_STDCALL PDActionRemoveNodeProc(PDAction action);
/* The action's type atom (-1 for a kind without a name). PD_ALREADY_PRESENT
 * (out -1) marks the place where the file's /Next leads back to an action the
 * chain already holds: the branch stops there and the node runs nothing. */
typedef int32_t ZURA_STDCALL PDActionGetTypeProc(PDAction action, int32_t* out);
typedef int32_t ZURA_STDCALL PDActionGetFirstChildProc(PDAction action, PDAction* out);
typedef int32_t ZURA_STDCALL PDActionGetLastChildProc(PDAction action, PDAction* out);
typedef int32_t ZURA_STDCALL PDActionGetNextProc(PDAction action, PDAction* out);
typedef int32_t ZURA_STDCALL PDActionGetPrevProc(PDAction action, PDAction* out);
typedef int32_t ZURA_STDCALL PDActionGetParentProc(PDAction action, PDAction* out);
typedef int32_t ZURA_STDCALL PDActionIsRootProc(PDAction action, PDBool* out);
typedef int32_t ZURA_STDCALL PDActionGetDestProc(PDAction action, PDDest* out);
typedef int32_t ZURA_STDCALL PDActionSetDestProc(PDAction action, PDDest dest);
typedef int32_t ZURA_STDCALL PDActionGetFileSpecProc(PDAction action, PDFileSpec* out);
typedef int32_t ZURA_STDCALL PDActionGetURIProc(PDAction action, char* buffer, uint32_t capacity, uint32_t* count);
typedef int32_t ZURA_STDCALL PDActionGetNamedActionProc(PDAction action, int32_t* out);
typedef int32_t ZURA_STDCALL PDActionSetNamedActionProc(PDAction action, int32_t atom);
typedef int32_t ZURA_STDCALL PDActionGetJavaScriptProc(PDAction action, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
/* The script's length is given here, while PDDocCreateAction reads its script up to the
   terminating zero. */
typedef int32_t ZURA_STDCALL PDActionSetJavaScriptProc(PDAction action, const char16_t* script, uint32_t length);

#ifdef __cplusplus
} /* extern "C" */
#endif
