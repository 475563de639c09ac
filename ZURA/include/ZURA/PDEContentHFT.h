/* The content entries of PDEReadHFT and PDEWriteHFT: a page's content as a
 * tree of elements, their clips, graphics states, colours and paths, with
 * the records and callbacks they take. */
#pragma once

#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/HFTSlots.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _PDEContentRec* PDEContent;
typedef struct _PDEElementRec* PDEElement;
typedef struct _PDEClipRec* PDEClip;
typedef struct _PDEGStateRec* PDEGState;
typedef struct _PDEColorSpaceRec* PDEColorSpace;
typedef struct _PDEColorRec* PDEColor;
typedef struct _PDEFunctionRec* PDEFunction;
typedef struct _PDEPatternRec* PDEPattern;
typedef struct _PDESoftMaskRec* PDESoftMask;
typedef struct _PDEXGroupRec* PDEXGroup;

/* Element types answered by PDEElementGetType. */
enum PDEElementType {
    PDE_ELEMENT_OTHER = 0,
    PDE_ELEMENT_MARKED_CONTENT = 1,
    PDE_ELEMENT_MARKED_POINT = 2,
    PDE_ELEMENT_PATH = 3,
    PDE_ELEMENT_TEXT = 4,
    PDE_ELEMENT_INLINE_IMAGE = 5,
    PDE_ELEMENT_IMAGE = 6,
    PDE_ELEMENT_SHADING = 7
};

/* a b c d e f in content-stream order: x' = a x + c y + e, y' = b x + d y + f. */
typedef struct PDEMatrix {
    float a, b, c, d, e, f;
} PDEMatrix;

typedef struct PDEPoint {
    float x, y;
} PDEPoint;

/* Upper-left, upper-right, lower-left, lower-right. */
typedef struct PDEQuad {
    PDEPoint points[4];
} PDEQuad;

/* The dash of a graphics state: the phase, room for eleven values and how
 * many of them are used. */
typedef struct PDEDashRec {
    float phase;
    float values[11];
    int32_t count;
} PDEDashRec;

/* A properties holder: one PDF object (a dictionary when made by
 * PDEPropertiesCreate); the client frees it with PDEPropertiesDestroy. */
typedef struct PDEProperties {
    void* object;
} PDEProperties;

/* Paint operations of paths: bit 0 stroke, bit 1 non-zero fill, bit 2
 * even-odd fill. */
enum PDEPathPaintOp { PDE_PAINT_STROKE = 1, PDE_PAINT_FILL = 2, PDE_PAINT_EOFILL = 4 };

/* Segment types of PDEPathAddSegment. */
enum PDEPathSegment {
    PDE_SEGMENT_MOVETO = 0,
    PDE_SEGMENT_LINETO = 1,
    PDE_SEGMENT_CURVETO = 2,
    PDE_SEGMENT_CURVETO_V = 3,
    PDE_SEGMENT_CURVETO_Y = 4,
    PDE_SEGMENT_RECT = 5,
    PDE_SEGMENT_CLOSE = 6
};

/* The callbacks of PDEPathEnum, each optional; the points live only for the
 * call. A rectangle comes as x, y, x + width, y + height. */
typedef struct PDEPathCallbacks {
    void(ZURA_STDCALL* moveTo)(void* data, const float* point);
    void(ZURA_STDCALL* lineTo)(void* data, const float* point);
    void(ZURA_STDCALL* curveTo)(void* data, const float* first, const float* second, const float* end);
    void(ZURA_STDCALL* curveToV)(void* data, const float* second, const float* end);
    void(ZURA_STDCALL* curveToY)(void* data, const float* first, const float* end);
    void(ZURA_STDCALL* rect)(void* data, const float* corners);
    void(ZURA_STDCALL* closePath)(void* data);
} PDEPathCallbacks;

/* Content and elements. */
typedef int32_t ZURA_STDCALL PDPageGetReadOnlyContentProc(PDPage page, PDEContent* out);
typedef int32_t ZURA_STDCALL PDPageGetContentProc(PDPage page, PDEContent* out);
typedef int32_t ZURA_STDCALL PDPageRequestLoadProc(PDPage page);
typedef int32_t ZURA_STDCALL PDPageIsLoadedProc(PDPage page, PDBool* out);
/* Called with each element of a page's top level, in order; the handle is
   the callback's only while it runs (HFTHandleAddRef keeps it). Zero stops
   the walk. */
typedef PDBool(ZURA_STDCALL* PDEElementEnumCallback)(PDEElement element, void* data);
/* The page's top-level elements, each handed to the callback: a loaded
   page's own, else each as the content is read, none of them kept, so that
   a reader that uses each element once never holds the whole page's
   elements (the page stays unloaded). */
typedef int32_t ZURA_STDCALL PDPageEnumReadOnlyContentProc(PDPage page, PDEElementEnumCallback callback, void* data);
typedef int32_t ZURA_STDCALL PDEContentGetNumElemsProc(PDEContent content, int32_t* out);
typedef int32_t ZURA_STDCALL PDEContentGetElemProc(PDEContent content, int32_t index, PDEElement* out);
typedef int32_t ZURA_STDCALL PDEContentAddElemProc(PDEContent content, int32_t index, PDEElement element);
typedef int32_t ZURA_STDCALL PDEContentRemoveElemProc(PDEContent content, int32_t index);
typedef int32_t ZURA_STDCALL PDEElementGetTypeProc(PDEElement element, int32_t* out);
typedef int32_t ZURA_STDCALL PDEElementIsVisibleProc(PDOCConfig config, PDEElement element, PDBool* out);
typedef int32_t ZURA_STDCALL PDEElementGetBBoxProc(PDEElement element, SLRectF* out);
typedef int32_t ZURA_STDCALL PDEElementGetQuadProc(PDEElement element, PDEQuad* out);
typedef int32_t ZURA_STDCALL PDEElementGetClipProc(PDEElement element, PDEClip* out);
typedef int32_t ZURA_STDCALL PDEElementSetClipProc(PDEElement element, PDEClip clip);
typedef int32_t ZURA_STDCALL PDEElementGetGStateProc(PDEElement element, PDEGState* out);
typedef int32_t ZURA_STDCALL PDEElementSetGStateProc(PDEElement element, PDEGState state);
typedef int32_t ZURA_STDCALL PDEElementGetMatrixProc(PDEElement element, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDEElementSetMatrixProc(PDEElement element, const PDEMatrix* matrix);
typedef int32_t ZURA_STDCALL PDEElementHitTestProc(PDEElement element, PDEPoint point, PDBool* out);
typedef int32_t ZURA_STDCALL PDEMarkedContentGetTagProc(PDEElement element, int32_t* out);
typedef int32_t ZURA_STDCALL PDEMarkedContentGetPropertyValueProc(PDEElement element, PDEProperties** out);
typedef int32_t ZURA_STDCALL PDEMarkedContentGetContentProc(PDEElement element, PDEContent* out);
typedef int32_t ZURA_STDCALL PDEMarkedContentGetOCMDProc(PDEElement element, PDOCMD* out);
typedef int32_t ZURA_STDCALL PDEMarkedContentGetNamePropertyProc(PDEProperties* holder, int32_t key, int32_t* out);
typedef PDEElement ZURA_STDCALL PDEMarkedContentCreateProc(int32_t tag, PDEProperties* holder);
typedef int32_t ZURA_STDCALL PDEMarkedContentSetTagProc(PDEElement element, int32_t tag);
typedef int32_t ZURA_STDCALL PDEMarkedContentSetPropertyValueProc(PDEElement element, PDEProperties* holder);
typedef int32_t ZURA_STDCALL PDEPropertiesCreateProc(PDEProperties** out);
typedef int32_t ZURA_STDCALL PDEPropertiesDestroyProc(PDEProperties* holder);
typedef int32_t ZURA_STDCALL PDEPropertiesSetNameProc(PDEProperties* holder, int32_t key, int32_t value);
typedef int32_t ZURA_STDCALL PDEContentNothingProc(void);

/* Clips. */
typedef int32_t ZURA_STDCALL PDEClipGetNumElemsProc(PDEClip clip, int32_t* out);
typedef int32_t ZURA_STDCALL PDEClipGetElemProc(PDEClip clip, int32_t index, PDEElement* out);
typedef int32_t ZURA_STDCALL PDEClipGetBBoxProc(PDEClip clip, SLRectF* out);
typedef PDEClip ZURA_STDCALL PDEClipCreateProc(void);
typedef int32_t ZURA_STDCALL PDEClipCloneProc(PDEClip clip, PDEClip* out);
typedef int32_t ZURA_STDCALL PDEClipAddElemProc(PDEClip clip, int32_t index, PDEElement element);
typedef int32_t ZURA_STDCALL PDEClipRemoveElemProc(PDEClip clip, int32_t index);

/* Functions. */
typedef int32_t ZURA_STDCALL PDEFunctionGetNumInputsProc(PDEFunction function, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFunctionGetNumOutputsProc(PDEFunction function, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFunctionEvalProc(PDEFunction function, const float* inputs, float* outputs);

/* Graphics states. */
typedef PDEGState ZURA_STDCALL PDEGStateCreateProc(void);
typedef PDEGState ZURA_STDCALL PDEGStateCloneProc(PDEGState state);
typedef int32_t ZURA_STDCALL PDEGStateGetFillColorProc(PDEGState state, PDEColor* out);
typedef int32_t ZURA_STDCALL PDEGStateGetStrokeColorProc(PDEGState state, PDEColor* out);
typedef int32_t ZURA_STDCALL PDEGStateGetLineWidthProc(PDEGState state, float* out);
typedef int32_t ZURA_STDCALL PDEGStateGetLineCapProc(PDEGState state, int32_t* out);
typedef int32_t ZURA_STDCALL PDEGStateGetLineJoinProc(PDEGState state, int32_t* out);
typedef int32_t ZURA_STDCALL PDEGStateGetMiterLimitProc(PDEGState state, float* out);
typedef int32_t ZURA_STDCALL PDEGStateGetDashArrayProc(PDEGState state, PDEDashRec* out);
typedef int32_t ZURA_STDCALL PDEGStateGetRenderingIntentProc(PDEGState state, int32_t* out);
typedef int32_t ZURA_STDCALL PDEGStateGetStrokeAdjustProc(PDEGState state, PDBool* out);
typedef int32_t ZURA_STDCALL PDEGStateGetBlendModeProc(PDEGState state, int32_t* out);
typedef int32_t ZURA_STDCALL PDEGStateGetSoftMaskMatrixProc(PDEGState state, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDEGStateGetFillAlphaProc(PDEGState state, float* out);
typedef int32_t ZURA_STDCALL PDEGStateGetStrokeAlphaProc(PDEGState state, float* out);
typedef int32_t ZURA_STDCALL PDEGStateGetAlphaIsShapeProc(PDEGState state, PDBool* out);
typedef int32_t ZURA_STDCALL PDEGStateGetFillOverprintProc(PDEGState state, PDBool* out);
typedef int32_t ZURA_STDCALL PDEGStateGetStrokeOverprintProc(PDEGState state, PDBool* out);
typedef int32_t ZURA_STDCALL PDEGStateGetOverprintModeProc(PDEGState state, int32_t* out);
typedef int32_t ZURA_STDCALL PDEGStateGetFlatnessProc(PDEGState state, float* out);
typedef int32_t ZURA_STDCALL PDEGStateGetSmoothnessProc(PDEGState state, float* out);
typedef int32_t ZURA_STDCALL PDEGStateSetFillColorProc(PDEGState state, PDEColor color);
typedef int32_t ZURA_STDCALL PDEGStateSetStrokeColorProc(PDEGState state, PDEColor color);
typedef int32_t ZURA_STDCALL PDEGStateSetLineWidthProc(PDEGState state, float value);
typedef int32_t ZURA_STDCALL PDEGStateSetLineCapProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetLineJoinProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetMiterLimitProc(PDEGState state, float value);
typedef int32_t ZURA_STDCALL PDEGStateSetDashArrayProc(PDEGState state, const PDEDashRec* dash);
typedef int32_t ZURA_STDCALL PDEGStateSetRenderingIntentProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetStrokeAdjustProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetBlendModeProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetFillAlphaProc(PDEGState state, float value);
typedef int32_t ZURA_STDCALL PDEGStateSetStrokeAlphaProc(PDEGState state, float value);
typedef int32_t ZURA_STDCALL PDEGStateSetAlphaIsShapeProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetFillOverprintProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetStrokeOverprintProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetOverprintModeProc(PDEGState state, int32_t value);
typedef int32_t ZURA_STDCALL PDEGStateSetFlatnessProc(PDEGState state, float value);
typedef int32_t ZURA_STDCALL PDEGStateSetSmoothnessProc(PDEGState state, float value);

/* Colour spaces and colours. */
typedef int32_t ZURA_STDCALL PDEColorSpaceGetFamilyProc(PDEColorSpace space, int32_t* out);
typedef int32_t ZURA_STDCALL PDEColorSpaceGetNumComponentsProc(PDEColorSpace space, int32_t* out);
typedef int32_t ZURA_STDCALL PDEColorSpaceGetComponentRangeProc(PDEColorSpace space, int32_t index, float range[2]);
typedef int32_t ZURA_STDCALL PDEColorSpaceComponentsToBytesProc(PDEColorSpace space, const float* components,
    uint8_t* bytes);
typedef int32_t ZURA_STDCALL PDEColorSpaceBytesToComponentsProc(PDEColorSpace space, const uint8_t* bytes,
    float* components);
typedef int32_t ZURA_STDCALL PDEColorSpaceColorToPackedRGBProc(PDEColorSpace space, const float* components,
    int32_t intent, uint32_t* out);
typedef int32_t ZURA_STDCALL PDEColorSpaceSamplesToRGBProc(PDEColorSpace space, const uint8_t* samples, int32_t count,
    int32_t intent, uint8_t* rgb);
typedef int32_t ZURA_STDCALL PDEColorSpaceGetDeviceGrayProc(HFTHandle any, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEColorSpaceGetDeviceRGBProc(HFTHandle any, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEColorSpaceGetDeviceCMYKProc(HFTHandle any, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEColorGetColorSpaceProc(PDEColor color, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEColorGetNumComponentsProc(PDEColor color, int32_t* out);
typedef int32_t ZURA_STDCALL PDEColorGetComponentProc(PDEColor color, int32_t index, float* out);
typedef int32_t ZURA_STDCALL PDEColorGetComponentsProc(PDEColor color, float* out);
typedef int32_t ZURA_STDCALL PDEColorGetPatternProc(PDEColor color, PDEPattern* out);
typedef int32_t ZURA_STDCALL PDEColorGetPackedRGBProc(PDEColor color, int32_t intent, uint32_t* out);
typedef int32_t ZURA_STDCALL PDEColorSpaceCreateDeviceProc(int32_t family, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEColorCreateProc(PDEColorSpace space, const float* components, int32_t count,
    PDEPattern pattern, PDEColor* out);
typedef int32_t ZURA_STDCALL PDEColorCreateGrayProc(float gray, PDEColor* out);
typedef int32_t ZURA_STDCALL PDEColorCreateRGBProc(float red, float green, float blue, PDEColor* out);
typedef int32_t ZURA_STDCALL PDEColorCreateFromPackedRGBProc(uint32_t packed, PDEColor* out);

/* Paths. */
typedef PDEElement ZURA_STDCALL PDEPathCreateProc(void);
typedef int32_t ZURA_STDCALL PDEPathAddSegmentProc(PDEElement path, uint32_t type, float a, float b, float c, float d,
    float e, float f);
typedef int32_t ZURA_STDCALL PDEPathSetPaintOpProc(PDEElement path, int32_t op);
typedef int32_t ZURA_STDCALL PDEPathGetPaintOpProc(PDEElement path, uint8_t* out);
typedef int32_t ZURA_STDCALL PDEPathEnumProc(PDEElement path, const PDEPathCallbacks* callbacks, void* data);
typedef int32_t ZURA_STDCALL PDEPathUnnamedProc(PDEElement path, void* unused);

#ifdef __cplusplus
} /* extern "C" */

// Calls entry `Name` of a PDEReadHFT or PDEWriteHFT table.
#ifndef HFT_PDE_READ
#define HFT_PDE_READ(table, Name)                                                                                      \
    (::ZURA::EntryAt<Name##Proc>((table), ::ZURA::SlotOf(::ZURA::HFTTableId::PDERead, #Name)))
#endif
#ifndef HFT_PDE_WRITE
#define HFT_PDE_WRITE(table, Name)                                                                                     \
    (::ZURA::EntryAt<Name##Proc>((table), ::ZURA::SlotOf(::ZURA::HFTTableId::PDEWrite, #Name)))
#endif
#endif

/* Text elements, their items (the runs of one text-showing operator) and
 * stand-alone text states. */
#ifdef __cplusplus
extern "C" {
#endif

typedef struct _PDETextItemRec* PDETextItem;
typedef struct _PDETextStateRec* PDETextState;

typedef int32_t ZURA_STDCALL PDETextGetNumItemsProc(PDEElement text, int32_t* out);
typedef int32_t ZURA_STDCALL PDETextGetItemProc(PDEElement text, uint32_t index, PDETextItem* out);
typedef int32_t ZURA_STDCALL PDETextGetItemsFlagProc(PDEElement text, PDBool* out);
typedef int32_t ZURA_STDCALL PDETextGetItemAtPointProc(PDEElement text, PDEPoint point, PDETextItem* out);
typedef int32_t ZURA_STDCALL PDETextItemGetTextProc(PDETextItem item, uint8_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDETextItemGetCharCodeProc(PDETextItem item, uint32_t index, uint8_t* buffer,
    uint32_t capacity, uint32_t* count);
typedef int32_t ZURA_STDCALL PDETextItemGetGStateProc(PDETextItem item, PDEGState* out);
typedef int32_t ZURA_STDCALL PDETextItemGetTextStateProc(PDETextItem item, PDETextState* out);
typedef int32_t ZURA_STDCALL PDETextItemGetMatrixProc(PDETextItem item, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDETextItemGetNumCharsProc(PDETextItem item, int32_t* out);
typedef int32_t ZURA_STDCALL PDETextItemGetCharAdvanceProc(PDETextItem item, uint32_t index, float advance[2]);
typedef int32_t ZURA_STDCALL PDETextItemGetCharProcProc(PDETextItem item, uint32_t index, PDEContent* out);
typedef int32_t ZURA_STDCALL PDETextItemGetCharVerticalMetricsProc(PDETextItem item, uint32_t index, float metrics[3]);
typedef int32_t ZURA_STDCALL PDETextItemGetUnicodesProc(PDETextItem item, int32_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDETextItemGetCharUnicodeProc(PDETextItem item, uint32_t index, int32_t* buffer,
    uint32_t capacity, uint32_t* count);
typedef int32_t ZURA_STDCALL PDETextItemGetBBoxProc(PDETextItem item, HFTHandle any, SLRectF* out);

typedef int32_t ZURA_STDCALL PDETextStateGetCharSpacingProc(PDETextState state, float* out);
typedef int32_t ZURA_STDCALL PDETextStateGetWordSpacingProc(PDETextState state, float* out);
typedef int32_t ZURA_STDCALL PDETextStateGetHorizontalScaleProc(PDETextState state, float* out);
typedef int32_t ZURA_STDCALL PDETextStateGetLeadingProc(PDETextState state, float* out);
typedef int32_t ZURA_STDCALL PDETextStateGetFontSizeProc(PDETextState state, float* out);
typedef int32_t ZURA_STDCALL PDETextStateGetRenderModeProc(PDETextState state, int32_t* out);
typedef int32_t ZURA_STDCALL PDETextStateGetRiseProc(PDETextState state, float* out);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* XObjects drawn by image elements: their subtype, and a form's box, matrix
 * and content. */
#ifdef __cplusplus
extern "C" {
#endif

typedef struct _PDEXObjectRec* PDEXObject;

/* Subtypes answered by PDEXObjectGetSubtype. */
enum PDEXObjectSubtype {
    PDE_XOBJECT_FORM = 0,
    PDE_XOBJECT_IMAGE = 1,
    PDE_XOBJECT_POSTSCRIPT = 2,
    PDE_XOBJECT_OTHER = 3
};

typedef int32_t ZURA_STDCALL PDEImageGetXObjectProc(PDEElement image, PDEXObject* out);
typedef int32_t ZURA_STDCALL PDEXObjectGetSubtypeProc(PDEXObject xobject, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFormGetBBoxProc(PDEXObject form, SLRectF* out);
typedef int32_t ZURA_STDCALL PDEFormGetMatrixProc(PDEXObject form, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDEFormGetContentProc(PDEXObject form, PDEContent* out);
typedef int32_t ZURA_STDCALL PDEFormGetGroupProc(PDEXObject form, PDEXGroup* out);
typedef int32_t ZURA_STDCALL PDEFormGetOCMDProc(PDEXObject form, PDOCMD* out);
typedef int32_t ZURA_STDCALL PDEXGroupGetFlagsProc(PDEXGroup group, uint8_t* out);
typedef int32_t ZURA_STDCALL PDEFormCreateFromPageProc(PDDoc source, PDDoc target, int32_t index, PDEXObject* out);
typedef int32_t ZURA_STDCALL PDEFormInsertAsPageProc(PDDoc target, int32_t index, PDDoc source, PDEXObject form);
typedef int32_t ZURA_STDCALL PDEFormCreateProc(PDDoc doc, PDEXObject* out);
typedef int32_t ZURA_STDCALL PDEFormCopyProc(PDEXObject form, PDEXObject* out);
typedef int32_t ZURA_STDCALL PDEFormSetBBoxProc(PDEXObject form, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDEFormSetMatrixProc(PDEXObject form, const PDEMatrix* matrix);
typedef int32_t ZURA_STDCALL PDEFormSetXGroupProc(PDEXObject form, PDEXGroup group);
typedef int32_t ZURA_STDCALL PDEFormSetOCMDProc(PDEXObject form, PDOCMD membership);
typedef int32_t ZURA_STDCALL PDEFormSetCompoundTypeProc(PDEXObject form, const char* name);
typedef PDEXGroup ZURA_STDCALL PDEXGroupCreateFromColorSpaceProc(PDEColorSpace space, uint8_t flags);
typedef int32_t ZURA_STDCALL PDEXGroupSetColorSpaceProc(PDEXGroup group, PDEColorSpace space);
typedef int32_t ZURA_STDCALL PDEXGroupSetFlagsProc(PDEXGroup group, uint8_t flags);
typedef int32_t ZURA_STDCALL PDEXGroupGetColorSpaceProc(PDEXGroup group, PDEColorSpace* out);

/* Soft masks: the SMask of a graphics state. Subtype 0 alpha, 1 luminosity. */
typedef int32_t ZURA_STDCALL PDEGStateGetSoftMaskProc(PDEGState state, PDESoftMask* out);
typedef int32_t ZURA_STDCALL PDEGStateSetSoftMaskProc(PDEGState state, PDESoftMask mask);
typedef int32_t ZURA_STDCALL PDEGStateSetSoftMaskMatrixProc(PDEGState state, const PDEMatrix* matrix);
typedef int32_t ZURA_STDCALL PDESoftMaskGetTypeProc(PDESoftMask mask, int32_t* out);
typedef int32_t ZURA_STDCALL PDESoftMaskGetGroupProc(PDESoftMask mask, PDEXObject* out);
typedef int32_t ZURA_STDCALL PDESoftMaskGetBackdropColorProc(PDESoftMask mask, PDEColor* out);
typedef int32_t ZURA_STDCALL PDESoftMaskGetTransferFunctionProc(PDESoftMask mask, PDEFunction* out);
typedef int32_t ZURA_STDCALL PDESoftMaskSetTypeProc(PDESoftMask mask, int32_t type);
typedef int32_t ZURA_STDCALL PDESoftMaskSetGroupProc(PDESoftMask mask, PDEXObject form);
typedef int32_t ZURA_STDCALL PDESoftMaskSetBackdropColorProc(PDESoftMask mask, PDEColor color);
typedef int32_t ZURA_STDCALL PDESoftMaskSetTransferFunctionProc(PDESoftMask mask, PDEFunction function);

/* An annotation's appearance stream as a form XObject, by mode (0 N, 1 R,
 * 2 D) and state atom (-1: no state). */
typedef int32_t ZURA_STDCALL PDAnnotSetAppearanceXObjectProc(PDAnnot annot, int32_t mode, int32_t state,
    PDEXObject xobject);
typedef int32_t ZURA_STDCALL PDAnnotGetAppearanceXObjectProc(PDAnnot annot, int32_t mode, int32_t state,
    PDEXObject* out);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Fonts of page content. */
#ifdef __cplusplus
extern "C" {
#endif

typedef struct _PDEFontRec* PDEFont;

/* A font's descriptor; size must be sizeof(PDEFontDescriptorRec) (48). */
typedef struct PDEFontDescriptorRec {
    uint32_t size;
    int32_t flags;
    float left, top, right, bottom;
    int16_t missingWidth;
    uint8_t reserved1[8];
    int16_t ascent;
    int16_t descent;
    uint8_t reserved2[10];
} PDEFontDescriptorRec;

/* The callbacks of PDETextItemGetCharOutline; points in glyph space. */
typedef struct PDEGlyphOutlineCallbacks {
    void(ZURA_STDCALL* moveTo)(void* data, const float* point);
    void(ZURA_STDCALL* lineTo)(void* data, const float* point);
    void(ZURA_STDCALL* conicTo)(void* data, const float* control, const float* end);
    void(ZURA_STDCALL* cubicTo)(void* data, const float* first, const float* second, const float* end);
} PDEGlyphOutlineCallbacks;

typedef int32_t ZURA_STDCALL PDETextStateGetFontProc(PDETextState state, PDEFont* out);
typedef int32_t ZURA_STDCALL PDEFontGetKindProc(PDEFont font, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFontGetDescriptorProc(PDEFont font, PDEFontDescriptorRec* out);
typedef int32_t ZURA_STDCALL PDEFontGetMatrixProc(PDEFont font, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDEFontGetBBoxProc(PDEFont font, SLRectF* out);
typedef int32_t ZURA_STDCALL PDEFontIsEmbeddedProc(PDEFont font, PDBool* out);
typedef int32_t ZURA_STDCALL PDEFontIsVerticalProc(PDEFont font, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFontGetWidthProc(PDEFont font, const uint8_t* code, uint32_t count, int16_t* out);
typedef int32_t ZURA_STDCALL PDEFontGetVerticalMetricsProc(PDEFont font, const uint8_t* code, uint32_t count,
    float metrics[3]);
typedef int32_t ZURA_STDCALL PDEFontGetStyleProc(PDEFont font, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFontGetFamilyNameProc(PDEFont font, _PDFontFamilyRec* out);
typedef int32_t ZURA_STDCALL PDEFontGetUnicodeProc(PDEFont font, const uint8_t* code, uint32_t count, char16_t* buffer,
    uint32_t capacity, uint32_t* written);
typedef int32_t ZURA_STDCALL PDEFontGetCodeForUnicodeProc(PDEFont font, const char16_t* units, uint32_t count,
    uint8_t* buffer, uint32_t capacity, uint32_t* written);
typedef int32_t ZURA_STDCALL PDETextItemGetCharOutlineProc(PDETextItem item, uint32_t index,
    const PDEGlyphOutlineCallbacks* callbacks, void* data);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Images: inline images of the content and image XObjects. */
#ifdef __cplusplus
extern "C" {
#endif

/* The attributes of an image; PDEImageGetAttrs needs the size 20. */
typedef struct PDEImageAttrs {
    int32_t size;
    uint8_t imageMask;
    uint8_t reserved[3];
    int32_t width;
    int32_t height;
    int32_t bitsPerComponent;
} PDEImageAttrs;

typedef int32_t ZURA_STDCALL PDEInlineImageGetAttrsProc(PDEElement image, PDEImageAttrs* out);
typedef int32_t ZURA_STDCALL PDEInlineImageGetColorSpaceProc(PDEElement image, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEInlineImageGetInterpolateProc(PDEElement image, PDBool* out);
typedef int32_t ZURA_STDCALL PDEInlineImageGetIntentProc(PDEElement image, int32_t* out);
typedef int32_t ZURA_STDCALL PDEInlineImageGetDecodeProc(PDEElement image, float* out);
typedef int32_t ZURA_STDCALL PDEImageGetAttrsProc(PDEXObject image, PDEImageAttrs* out);
typedef int32_t ZURA_STDCALL PDEImageGetColorSpaceProc(PDEXObject image, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEImageGetInterpolateProc(PDEXObject image, PDBool* out);
typedef int32_t ZURA_STDCALL PDEImageGetIntentProc(PDEXObject image, int32_t* out);
typedef int32_t ZURA_STDCALL PDEImageGetDecodeProc(PDEXObject image, float* out);
/* Sample bytes: rows top to bottom, each (components x bits x width + 7) / 8
   bytes, samples packed most significant bit first, 16-bit samples most
   significant byte first. The buffer belongs to the image. */
typedef int32_t ZURA_STDCALL PDEInlineImageGetSampleBufferProc(PDEElement image, uint8_t** out);
/* Hands the samples to the first entry of "StreamService" with `stream`. */
typedef int32_t ZURA_STDCALL PDEInlineImageWriteSamplesProc(PDEElement image, uint32_t stream);
typedef int32_t ZURA_STDCALL PDEImageGetMaskProc(PDEXObject image, PDEXObject* out);
/* One (min, max) pair per colour component; 6 when the image has none. */
typedef int32_t ZURA_STDCALL PDEImageGetColorKeyMaskProc(PDEXObject image, int32_t* out);
typedef int32_t ZURA_STDCALL PDEImageGetSMaskProc(PDEXObject image, PDEXObject* out);
/* One value per colour component of the image the soft mask masks; 6 when
   there are none. */
typedef int32_t ZURA_STDCALL PDEImageGetMatteProc(PDEXObject image, float* out);
typedef int32_t ZURA_STDCALL PDEImageGetSampleBufferProc(PDEXObject image, uint8_t** out);
typedef int32_t ZURA_STDCALL PDEImageGetSamplesProc(PDEXObject image, uint8_t** out);
/* The image's samples at 1/2^level of its size (level 1 to 3), decoded
   reduced from the JPEG or JPEG 2000 data the image was read from, without
   decoding the whole: 8-bit samples with the image's components, rows
   unpadded, owned by the document model like the sample buffer; the reduced
   width and height (each side rounded up). PD_NOT_FOUND when the image has
   no such data (another filter, or its samples were replaced), PD_FAILED
   when the data has no such level (JPEG 2000 with fewer levels) or does not
   decode; the caller then reads the sample buffer. */
typedef int32_t ZURA_STDCALL PDEImageGetReducedProc(PDEXObject image, int32_t level, uint8_t** samples, int32_t* width,
    int32_t* height);
typedef int32_t ZURA_STDCALL PDEImageWriteSamplesProc(PDEXObject image, uint32_t stream);
typedef int32_t ZURA_STDCALL PDEImageGetOCMDProc(PDEXObject image, PDOCMD* out);

/* A rectangle of pixels of an image: x0, y0 inclusive, x1, y1 exclusive, in
   samples, x to the right from the left column, y downward from the top row. */
typedef struct PDEImageCropRect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
} PDEImageCropRect;

/* New elements and images showing a rectangle of pixels in place. */
typedef int32_t ZURA_STDCALL PDEInlineImageCreateCroppedProc(PDEElement image, const PDEImageCropRect* rect,
    PDEElement* out);
typedef int32_t ZURA_STDCALL PDEInlineImageSetInterpolateProc(PDEElement image, PDBool interpolate);
typedef int32_t ZURA_STDCALL PDEInlineImageSetIntentProc(PDEElement image, int32_t intent);
/* One (min, max) pair per colour component; null empties the list. */
typedef int32_t ZURA_STDCALL PDEInlineImageSetDecodeProc(PDEElement image, const float* decode);
typedef int32_t ZURA_STDCALL PDEImageCreateProc(PDEXObject xobject, PDEElement* out);
typedef int32_t ZURA_STDCALL PDEImageCreateCroppedProc(PDEElement image, const PDEImageCropRect* rect, PDEElement* out);
typedef int32_t ZURA_STDCALL PDEImageSetXObjectProc(PDEElement image, PDEXObject xobject);
/* A new image XObject without samples; fill them through PDEImageGetSamples. */
typedef int32_t ZURA_STDCALL PDEImageCreateXObjectProc(const PDEImageAttrs* attrs, PDEColorSpace space,
    PDEXObject* out);
typedef int32_t ZURA_STDCALL PDEImageCreateCroppedXObjectProc(PDEXObject image, const PDEImageCropRect* rect,
    PDEXObject* out);
typedef int32_t ZURA_STDCALL PDEImageSetInterpolateProc(PDEXObject image, PDBool interpolate);
typedef int32_t ZURA_STDCALL PDEImageSetIntentProc(PDEXObject image, int32_t intent);
/* One (min, max) pair per colour component; null empties the list. */
typedef int32_t ZURA_STDCALL PDEImageSetDecodeProc(PDEXObject image, const float* decode);
/* Null removes the mask. */
typedef int32_t ZURA_STDCALL PDEImageSetMaskProc(PDEXObject image, PDEXObject mask);
/* One (min, max) pair per colour component; null empties the list. */
typedef int32_t ZURA_STDCALL PDEImageSetColorKeyMaskProc(PDEXObject image, const int32_t* key);
typedef int32_t ZURA_STDCALL PDEImageSetSMaskProc(PDEXObject image, PDEXObject mask);
/* One value per colour component; null empties the list. */
typedef int32_t ZURA_STDCALL PDEImageSetMatteProc(PDEXObject image, const float* matte);
typedef int32_t ZURA_STDCALL PDEImageSetOCMDProc(PDEXObject image, PDOCMD membership);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Shadings: the shading of a shading element, its common parts and those
 * of function-based, axial and radial shadings. */
#ifdef __cplusplus
extern "C" {
#endif

typedef struct _PDEShadingRec* PDEShading;

typedef int32_t ZURA_STDCALL PDEShadingElementGetShadingProc(PDEElement element, PDEShading* out);
typedef int32_t ZURA_STDCALL PDEShadingGetTypeProc(PDEShading shading, int32_t* out);
typedef int32_t ZURA_STDCALL PDEShadingGetColorSpaceProc(PDEShading shading, PDEColorSpace* out);
typedef int32_t ZURA_STDCALL PDEShadingGetBackgroundProc(PDEShading shading, PDEColor* out);
typedef int32_t ZURA_STDCALL PDEShadingGetBBoxProc(PDEShading shading, SLRectF* out);
typedef int32_t ZURA_STDCALL PDEShadingGetAntiAliasProc(PDEShading shading, PDBool* out);
typedef int32_t ZURA_STDCALL PDEFunctionShadingGetDomainXProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDEFunctionShadingGetDomainYProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDEFunctionShadingGetMatrixProc(PDEShading shading, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDEFunctionShadingGetFunctionProc(PDEShading shading, PDEFunction* out);
typedef int32_t ZURA_STDCALL PDEAxialShadingGetStartPointProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDEAxialShadingGetEndPointProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDEAxialShadingGetFunctionProc(PDEShading shading, PDEFunction* out);
typedef int32_t ZURA_STDCALL PDEAxialShadingGetDomainProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDEAxialShadingGetExtendStartProc(PDEShading shading, PDBool* out);
typedef int32_t ZURA_STDCALL PDEAxialShadingGetExtendEndProc(PDEShading shading, PDBool* out);
typedef int32_t ZURA_STDCALL PDERadialShadingGetStartCenterProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDERadialShadingGetStartRadiusProc(PDEShading shading, float* out);
typedef int32_t ZURA_STDCALL PDERadialShadingGetEndCenterProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDERadialShadingGetEndRadiusProc(PDEShading shading, float* out);
typedef int32_t ZURA_STDCALL PDERadialShadingGetFunctionProc(PDEShading shading, PDEFunction* out);
typedef int32_t ZURA_STDCALL PDERadialShadingGetDomainProc(PDEShading shading, float out[2]);
typedef int32_t ZURA_STDCALL PDERadialShadingGetExtendStartProc(PDEShading shading, PDBool* out);
typedef int32_t ZURA_STDCALL PDERadialShadingGetExtendEndProc(PDEShading shading, PDBool* out);

/* Mesh shadings: free-form (type 4) and lattice-form (type 5) triangle
 * meshes, handed out as the triangle strip the document model keeps, and
 * Coons and tensor-product patch meshes (types 6 and 7), sixteen control
 * points per patch. Colours come packed 0xFFRRGGBB. */
typedef int32_t ZURA_STDCALL PDEFreeFormShadingGetFunctionProc(PDEShading shading, PDEFunction* out);
typedef int32_t ZURA_STDCALL PDEFreeFormShadingGetVertexCountProc(PDEShading shading, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFreeFormShadingGetVertexProc(PDEShading shading, uint32_t index, float out[2]);
typedef int32_t ZURA_STDCALL PDEFreeFormShadingGetVertexColorProc(PDEShading shading, uint32_t index, int32_t intent,
    uint32_t* out);
typedef int32_t ZURA_STDCALL PDELatticeShadingGetFunctionProc(PDEShading shading, PDEFunction* out);
typedef int32_t ZURA_STDCALL PDELatticeShadingGetVertexCountProc(PDEShading shading, int32_t* out);
typedef int32_t ZURA_STDCALL PDELatticeShadingGetVerticesPerRowProc(PDEShading shading, int32_t* out);
typedef int32_t ZURA_STDCALL PDELatticeShadingGetVertexProc(PDEShading shading, uint32_t index, float out[2]);
typedef int32_t ZURA_STDCALL PDELatticeShadingGetVertexColorProc(PDEShading shading, uint32_t index, int32_t intent,
    uint32_t* out);
typedef int32_t ZURA_STDCALL PDEPatchShadingGetFunctionProc(PDEShading shading, PDEFunction* out);
typedef int32_t ZURA_STDCALL PDEPatchShadingGetPatchCountProc(PDEShading shading, int32_t* out);
typedef int32_t ZURA_STDCALL PDEPatchShadingGetPatchPointsProc(PDEShading shading, uint32_t index, float out[32]);
typedef int32_t ZURA_STDCALL PDEPatchShadingGetPatchColorsProc(PDEShading shading, uint32_t index, int32_t intent,
    uint32_t out[4]);

/* Patterns: type 1 tiling, 2 shading. */
typedef int32_t ZURA_STDCALL PDEPatternGetTypeProc(PDEPattern pattern, int32_t* out);
typedef int32_t ZURA_STDCALL PDETilingPatternGetPaintTypeProc(PDEPattern pattern, int32_t* out);
typedef int32_t ZURA_STDCALL PDETilingPatternGetTilingTypeProc(PDEPattern pattern, int32_t* out);
typedef int32_t ZURA_STDCALL PDETilingPatternGetBBoxProc(PDEPattern pattern, SLRectF* out);
typedef int32_t ZURA_STDCALL PDETilingPatternGetXStepProc(PDEPattern pattern, float* out);
typedef int32_t ZURA_STDCALL PDETilingPatternGetYStepProc(PDEPattern pattern, float* out);
typedef int32_t ZURA_STDCALL PDETilingPatternGetMatrixProc(PDEPattern pattern, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDETilingPatternGetContentProc(PDEPattern pattern, PDEContent* out);
typedef int32_t ZURA_STDCALL PDEShadingPatternGetShadingProc(PDEPattern pattern, PDEShading* out);
typedef int32_t ZURA_STDCALL PDEShadingPatternGetMatrixProc(PDEPattern pattern, PDEMatrix* out);
typedef int32_t ZURA_STDCALL PDEShadingPatternGetGStateProc(PDEPattern pattern, PDEGState* out);

/* Shading and pattern writes: a shading element over a shading, and the
 * setters of patterns and shadings. A setter of one pattern or shading type
 * answers PD_BAD_ARGUMENT for another type. */
typedef int32_t ZURA_STDCALL PDEShadingElementCreateProc(PDEShading shading, PDEElement* out);
typedef int32_t ZURA_STDCALL PDEShadingElementSetShadingProc(PDEElement element, PDEShading shading);
typedef int32_t ZURA_STDCALL PDETilingPatternSetPaintTypeProc(PDEPattern pattern, int32_t value);
typedef int32_t ZURA_STDCALL PDETilingPatternSetTilingTypeProc(PDEPattern pattern, int32_t value);
typedef int32_t ZURA_STDCALL PDETilingPatternSetBBoxProc(PDEPattern pattern, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDETilingPatternSetXStepProc(PDEPattern pattern, float value);
typedef int32_t ZURA_STDCALL PDETilingPatternSetYStepProc(PDEPattern pattern, float value);
typedef int32_t ZURA_STDCALL PDETilingPatternSetMatrixProc(PDEPattern pattern, const PDEMatrix* matrix);
typedef int32_t ZURA_STDCALL PDETilingPatternSetContentProc(PDEPattern pattern, void* content);
typedef int32_t ZURA_STDCALL PDEShadingPatternSetShadingProc(PDEPattern pattern, PDEShading shading);
typedef int32_t ZURA_STDCALL PDEShadingPatternSetMatrixProc(PDEPattern pattern, const PDEMatrix* matrix);
typedef int32_t ZURA_STDCALL PDEShadingPatternSetGStateProc(PDEPattern pattern, void* state);
typedef int32_t ZURA_STDCALL PDEShadingSetColorSpaceProc(PDEShading shading, PDEColorSpace space);
typedef int32_t ZURA_STDCALL PDEShadingSetBBoxProc(PDEShading shading, const SLRectF* box);
typedef int32_t ZURA_STDCALL PDEShadingSetAntiAliasProc(PDEShading shading, int32_t value);
typedef int32_t ZURA_STDCALL PDEFunctionShadingSetDomainXProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDEFunctionShadingSetDomainYProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDEFunctionShadingSetMatrixProc(PDEShading shading, const PDEMatrix* matrix);
typedef int32_t ZURA_STDCALL PDEFunctionShadingSetFunctionProc(PDEShading shading, PDEFunction function);
typedef int32_t ZURA_STDCALL PDEAxialShadingSetStartPointProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDEAxialShadingSetEndPointProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDEAxialShadingSetFunctionProc(PDEShading shading, PDEFunction function);
typedef int32_t ZURA_STDCALL PDEAxialShadingSetDomainProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDEAxialShadingSetExtendStartProc(PDEShading shading, int32_t value);
typedef int32_t ZURA_STDCALL PDEAxialShadingSetExtendEndProc(PDEShading shading, int32_t value);
typedef int32_t ZURA_STDCALL PDERadialShadingSetStartCenterProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDERadialShadingSetStartRadiusProc(PDEShading shading, float value);
typedef int32_t ZURA_STDCALL PDERadialShadingSetEndCenterProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDERadialShadingSetEndRadiusProc(PDEShading shading, float value);
typedef int32_t ZURA_STDCALL PDERadialShadingSetFunctionProc(PDEShading shading, PDEFunction function);
typedef int32_t ZURA_STDCALL PDERadialShadingSetDomainProc(PDEShading shading, const float values[2]);
typedef int32_t ZURA_STDCALL PDERadialShadingSetExtendStartProc(PDEShading shading, int32_t value);
typedef int32_t ZURA_STDCALL PDERadialShadingSetExtendEndProc(PDEShading shading, int32_t value);
typedef int32_t ZURA_STDCALL PDEFreeFormShadingSetFunctionProc(PDEShading shading, PDEFunction function);
typedef int32_t ZURA_STDCALL PDELatticeShadingSetFunctionProc(PDEShading shading, PDEFunction function);
typedef int32_t ZURA_STDCALL PDEPatchShadingSetFunctionProc(PDEShading shading, PDEFunction function);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Character iterators: positions in a document's text, walked character by
 * character across words, lines, text blocks and pages. */
#ifdef __cplusplus
extern "C" {
#endif

typedef struct _PDECharIteratorRec* PDECharIterator;
typedef struct _PDETextBlockRec* PDETextBlock;

typedef int32_t ZURA_STDCALL PDPageGetCharIteratorAtBeginDocProc(PDDoc doc, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDPageGetCharIteratorAtEndDocProc(PDDoc doc, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDPageGetCharIteratorAtBeginPageProc(PDPage page, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDPageGetCharIteratorAtEndPageProc(PDPage page, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDPageGetCharIteratorNearPointProc(PDPage page, const float point[2],
    PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetBlockStartProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetBlockEndProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetLineStartProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetLineEndProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetWordStartProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetNextWordProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetPrevLineProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetNextLineProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorCloneProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorIncrementProc(PDECharIterator at);
typedef int32_t ZURA_STDCALL PDECharIteratorAdvanceProc(PDECharIterator at, int32_t count, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorDecrementProc(PDECharIterator at);
typedef int32_t ZURA_STDCALL PDECharIteratorRetreatProc(PDECharIterator at, int32_t count, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorLessProc(PDECharIterator a, PDECharIterator b, PDBool* out);
typedef int32_t ZURA_STDCALL PDECharIteratorEqualProc(PDECharIterator a, PDECharIterator b, PDBool* out);
typedef int32_t ZURA_STDCALL PDECharIteratorDereferenceProc(PDECharIterator at, int32_t* out);
/* The text of the glyph at the position, every UTF-16 unit its ToUnicode
   map gives (a ligature's letters, a character outside the basic plane),
   as words read it; Dereference gives one unit per glyph. The count is
   always written; 9 when the buffer's capacity is smaller. */
typedef int32_t ZURA_STDCALL PDECharIteratorGetTextProc(PDECharIterator at, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDECharIteratorGetPageIndexProc(PDECharIterator at, int32_t* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetCharQuadProc(PDECharIterator at, PDEQuad* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGoToPageWithTextProc(PDECharIterator at, PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDECharIteratorGetTextBlockProc(PDECharIterator at, PDETextBlock* out);

/* Text blocks of a page: positions and sizes as (x, y) and (width, height),
 * rotations in radians, boxes as left, top, right, bottom. */
typedef int32_t ZURA_STDCALL PDPageGetNumTextBlocksProc(PDPage page, int32_t* out);
typedef int32_t ZURA_STDCALL PDPageGetTextBlockProc(PDPage page, int32_t index, PDETextBlock* out);
typedef int32_t ZURA_STDCALL PDPageFindTextBlockProc(PDPage page, PDETextBlock block, int32_t* out);
typedef int32_t ZURA_STDCALL PDETextBlockGetPositionProc(PDETextBlock block, float out[2]);
typedef int32_t ZURA_STDCALL PDETextBlockGetSizeProc(PDETextBlock block, float out[2]);
typedef int32_t ZURA_STDCALL PDETextBlockGetRotationProc(PDETextBlock block, float* out);
typedef int32_t ZURA_STDCALL PDETextBlockIsFlippedProc(PDETextBlock block, PDBool* out);
typedef int32_t ZURA_STDCALL PDETextBlockGetBBoxProc(PDETextBlock block, float out[4]);
typedef int32_t ZURA_STDCALL PDPageGetCharIteratorAtBeginTextBlockProc(PDDoc doc, int32_t pageIndex, PDETextBlock block,
    PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDPageGetCharIteratorAtEndTextBlockProc(PDDoc doc, int32_t pageIndex, PDETextBlock block,
    PDECharIterator* out);
/* Called with each word of a text block in reading order: its text (every
   UTF-16 unit its glyphs' ToUnicode maps give, living only for the call),
   its line within the block (from 0) and the quad of its box in the space
   of the content the block's text is drawn in (a form's own space for a
   form's block). A word whose glyphs read as spaces alone is no word and
   is not handed on. Zero stops the walk. */
typedef PDBool(ZURA_STDCALL* PDETextWordEnumCallback)(const char16_t* text, uint32_t length, int32_t line,
    const PDEQuad* box, void* data);
typedef int32_t ZURA_STDCALL PDETextBlockEnumWordsProc(PDETextBlock block, PDETextWordEnumCallback callback,
    void* data);

/* Text edits at character iterators. Each edit is applied at once and hands
 * back an action handle (not reference counted) through which the caller
 * undoes and redoes the whole edit, in the reverse order of the edits, and
 * finally releases it (which does not undo it); the document handle must
 * outlive it. The iterators move to the caret. Colours are packed 0xAARRGGBB
 * (an alpha of 0 leaves the colour unchanged); the font record (PDEFontSpec) is the
 * family atom, the style (-1 keeps it) and the font technology. Text is
 * UTF-16, exactly `length` units. PD_SUBSTITUTE_FONT_USED: a character was
 * set in a last-resort font; PD_NO_SYSTEM_FONT: no font shows a character
 * (no handle is written). */
typedef struct _PDETextActionRec* PDETextAction;
struct PDEFontSpec;
typedef int32_t ZURA_STDCALL PDETextDeleteAtProc(PDDoc doc, PDECharIterator at, PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextDeleteRangeProc(PDDoc doc, PDECharIterator a, PDECharIterator b,
    PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextInsertCharAtIteratorProc(PDDoc doc, PDECharIterator at,
    const struct PDEFontSpec* font, float size, uint32_t colour, uint16_t character, PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextInsertAtIteratorProc(PDDoc doc, PDECharIterator at, const struct PDEFontSpec* font,
    float size, uint32_t colour, const char16_t* text, uint32_t length, PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextReplaceRangeProc(PDDoc doc, PDECharIterator a, PDECharIterator b,
    const struct PDEFontSpec* font, float size, uint32_t colour, const char16_t* text, uint32_t length,
    PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextRangeSetFontFamilyProc(PDDoc doc, PDECharIterator a, PDECharIterator b,
    int32_t familyAtom, int32_t technology, PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextRangeSetFontStyleProc(PDDoc doc, PDECharIterator a, PDECharIterator b,
    int32_t style, PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextRangeSetFontSizeProc(PDDoc doc, PDECharIterator a, PDECharIterator b, float size,
    PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextRangeSetColorProc(PDDoc doc, PDECharIterator a, PDECharIterator b, uint32_t colour,
    PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextBlockCreateAtPointProc(PDDoc doc, int32_t pageIndex, const float point[2],
    int32_t familyAtom, int32_t technology, int32_t style, float size, uint32_t colour, PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextBlocksRemoveProc(PDDoc doc, int32_t pageIndex, PDETextBlock block,
    PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextBlocksMergeProc(PDDoc doc, PDECharIterator a, PDECharIterator b,
    PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextBlocksUpdateProc(PDDoc doc, int32_t pageIndex, PDETextAction* out);
typedef int32_t ZURA_STDCALL PDETextActionReleaseProc(PDETextAction action);
typedef int32_t ZURA_STDCALL PDETextActionRedoProc(PDETextAction action);
typedef int32_t ZURA_STDCALL PDETextActionUndoProc(PDETextAction action);
/* The block's page elements in reading order as one new text element; a null
 * element for a block without any. */
typedef int32_t ZURA_STDCALL PDETextBlockGetTextElementProc(PDETextBlock block, PDEElement* out);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Building text: stand-alone text states, text elements and their items,
 * text blocks of pages and forms, fonts for new text and text laid out from
 * a string. */
#ifdef __cplusplus
extern "C" {
#endif

/* A font for new text: the family name as a UTF-8 atom, the style (0
 * regular, 1 bold, 2 italic, 3 bold italic) and the font technology (0 Type 1
 * or CFF, 1 TrueType, 2 Type 3). */
typedef struct PDEFontSpec {
    int32_t familyAtom;
    int32_t style;
    int32_t technology;
} PDEFontSpec;

typedef PDETextState ZURA_STDCALL PDETextStateCreateProc(void);
typedef int32_t ZURA_STDCALL PDETextStateCloneProc(PDETextState state, PDETextState* out);
typedef int32_t ZURA_STDCALL PDETextStateSetCharSpacingProc(PDETextState state, float value);
typedef int32_t ZURA_STDCALL PDETextStateSetWordSpacingProc(PDETextState state, float value);
typedef int32_t ZURA_STDCALL PDETextStateSetHorizontalScaleProc(PDETextState state, float value);
typedef int32_t ZURA_STDCALL PDETextStateSetLeadingProc(PDETextState state, float value);
typedef int32_t ZURA_STDCALL PDETextStateSetFontProc(PDETextState state, PDEFont font);
typedef int32_t ZURA_STDCALL PDETextStateSetFontSizeProc(PDETextState state, float value);
typedef int32_t ZURA_STDCALL PDETextStateSetRenderModeProc(PDETextState state, int32_t value);
typedef int32_t ZURA_STDCALL PDETextStateSetRiseProc(PDETextState state, float value);

typedef PDEElement ZURA_STDCALL PDETextCreateProc(void);
typedef int32_t ZURA_STDCALL PDETextInsertItemProc(PDEElement text, int32_t index, PDETextItem item);
typedef int32_t ZURA_STDCALL PDETextRemoveItemProc(PDEElement text, uint32_t index);
typedef int32_t ZURA_STDCALL PDETextSetItemsFlagProc(PDEElement text, int32_t value);
typedef int32_t ZURA_STDCALL PDETextSplitItemProc(PDEElement text, uint32_t itemIndex, uint32_t charIndex);
typedef PDETextItem ZURA_STDCALL PDETextItemCreateProc(void);
typedef int32_t ZURA_STDCALL PDETextItemSetTextProc(PDETextItem item, const uint8_t* codes, uint32_t count);
typedef int32_t ZURA_STDCALL PDETextItemInsertTextProc(PDETextItem item, uint32_t index, const uint8_t* codes,
    uint32_t count);
typedef int32_t ZURA_STDCALL PDETextItemInsertCharsProc(PDETextItem item, uint32_t index, const int32_t* unicodes,
    uint32_t count);
typedef int32_t ZURA_STDCALL PDETextItemRemoveCharsProc(PDETextItem item, uint32_t index, int32_t count);
typedef int32_t ZURA_STDCALL PDETextItemSetGStateProc(PDETextItem item, PDEGState state);
typedef int32_t ZURA_STDCALL PDETextItemSetTextStateProc(PDETextItem item, PDETextState state);
typedef int32_t ZURA_STDCALL PDETextItemSetMatrixProc(PDETextItem item, const PDEMatrix* matrix);
typedef int32_t ZURA_STDCALL PDETextItemGetCharQuadProc(PDETextItem item, uint32_t index, PDEQuad* out);

typedef int32_t ZURA_STDCALL PDPageGetCharIteratorAtTextItemProc(PDPage page, PDETextItem item, uint32_t index,
    PDECharIterator* out);
typedef int32_t ZURA_STDCALL PDPageGetCharIteratorNearPointInTextItemProc(PDPage page, PDETextItem item,
    const float point[2], PDECharIterator* out);
/* The colour is packed 0xFFRRGGBB. */
typedef int32_t ZURA_STDCALL PDECharIteratorGetFontInfoProc(PDECharIterator at, PDEFontSpec* font, float* size,
    uint32_t* colour);

typedef int32_t ZURA_STDCALL PDEFormGetNumTextBlocksProc(PDEXObject form, int32_t* out);
typedef int32_t ZURA_STDCALL PDEFormGetTextBlockProc(PDEXObject form, int32_t index, PDETextBlock* out);
typedef int32_t ZURA_STDCALL PDEFormFindTextBlockProc(PDEXObject form, PDETextBlock block, int32_t* out);
typedef int32_t ZURA_STDCALL PDPageCreateTextBlockProc(PDPage page, int32_t index, PDETextBlock* out);
typedef int32_t ZURA_STDCALL PDPageInsertTextBlockProc(PDPage page, int32_t index, PDETextBlock block);
typedef int32_t ZURA_STDCALL PDPageRemoveTextBlockProc(PDPage page, int32_t index);
typedef int32_t ZURA_STDCALL PDEFormCreateTextBlockProc(PDEXObject form, int32_t index, PDETextBlock* out);
typedef int32_t ZURA_STDCALL PDEFormInsertTextBlockProc(PDEXObject form, int32_t index, PDETextBlock block);
typedef int32_t ZURA_STDCALL PDEFormRemoveTextBlockProc(PDEXObject form, int32_t index);
typedef int32_t ZURA_STDCALL PDETextBlockSetPositionProc(PDETextBlock block, const float point[2]);
typedef int32_t ZURA_STDCALL PDETextBlockSetSizeProc(PDETextBlock block, const float size[2]);
typedef int32_t ZURA_STDCALL PDETextBlockScaleProc(PDETextBlock block, const float size[2]);
typedef int32_t ZURA_STDCALL PDETextBlockSetRotationProc(PDETextBlock block, float radians);
typedef int32_t ZURA_STDCALL PDETextBlockSetFlippedProc(PDETextBlock block, PDBool flipped);
typedef int32_t ZURA_STDCALL PDETextBlockLayoutProc(PDETextBlock block);

/* The font of an installed family in the style (the nearest face standing
 * in for a missing one), else the document's default font. */
typedef int32_t ZURA_STDCALL PDEFontCreateProc(PDDoc doc, int32_t familyAtom, int32_t style, int32_t flag,
    PDEFont* out);
/* A new text element holding the text in the font, laid out in lines from
 * the top of the box (left, bottom, right, top in any order) and wrapped at
 * its width; without a box the first baseline lies at -size. */
typedef int32_t ZURA_STDCALL PDETextCreateFromStringProc(PDDoc doc, const PDEFontSpec* font, float size,
    const float box[4], const char16_t* text, PDEElement* out);

#ifdef __cplusplus
} /* extern "C" */
#endif
