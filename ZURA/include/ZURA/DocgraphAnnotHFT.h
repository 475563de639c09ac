/* The annotation entries of DocgraphHFT and the creation of annotations,
 * with the records they take. None of these records begins with its size. */
#pragma once

#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/PDEContentHFT.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The Border entry: corner radii, width and up to 11 dash lengths. */
typedef struct PDAnnotBorderRec {
    float horizontalRadius;
    float verticalRadius;
    float width;
    uint32_t dashCount;
    /* dashCount says how many leading elements of this array are in use, so it must stay within 0
       to 11. With dashCount 2 and dashes 3, 1, the line runs 3 units on and 1 off, and the other
       nine elements carry no meaning. The array lies inside the record, so changing its length
       moves the record's size for callers built against the old layout. */
    float dashes[11];
} PDAnnotBorderRec;

/* The BS entry: style 0 solid S, 1 dashed D, 2 beveled B, 3 inset I, 4 underline U. */
typedef struct PDAnnotBorderStyleRec {
    float width;
    /* The dashes that follow matter for style 1 only. The other styles draw an unbroken edge or a
       single underline, so dashCount has nothing to describe there. */
    uint32_t style;
    uint32_t dashCount;
    float dashes[11];
} PDAnnotBorderStyleRec;

/* The BE entry: style 1 is cloudy, any other value no effect. */
typedef struct PDAnnotBorderEffectRec {
    uint32_t style;
    float intensity;
} PDAnnotBorderEffectRec;

/* Two adjacent floats, 8 bytes. Arrays of points are therefore plain runs of x, y pairs, and the
   ink, polyline and polygon entries take them as a pointer and a count of points, not of floats: 3
   points are 6 floats. */
typedef struct PDPointRec {
    float x;
    float y;
} PDPointRec;

/* A quadrilateral: P0, P1, P2, P3. */
typedef struct PDQuadRec {
    /* Four points make eight consecutive floats, 32 bytes, the same amount that one quadrilateral
       takes in a PDF QuadPoints array. Quad counts in the entries below count these records, so a
       count of 2 stands for 16 numbers in the file. */
    PDPointRec p[4];
} PDQuadRec;

/* Creation records of PDDocCreateAnnot. Colours are 0xRRGGBB; titles and
 * contents are zero-terminated. */
typedef struct PDTextAnnotParamsRec {
    SLRectF rect;
    /* The date takes 14 bytes after the 16 of the rectangle, so the compiler pads before the
       pointers that follow. The offset from UTC is in whole hours, which means that a zone such as
       UTC+05:30 has no exact form here. */
    PDDateRec modDate;
    const char16_t* contents;
    const char16_t* title;
} PDTextAnnotParamsRec;

/* One stroke of an ink annotation. The record only points at its points, so the array must stay
   alive until the creation call that reads it has returned. */
typedef struct PDInkPathRec {
    const PDPointRec* points;
    uint32_t count;
} PDInkPathRec;

/* Strokes are reached through two levels: paths leads to pathCount records, and each of those
   leads to its own points. Two strokes of 5 and 3 points need one array of two PDInkPathRec and
   two separate point arrays, with counts 5 and 3. */
typedef struct PDInkAnnotParamsRec {
    const PDInkPathRec* paths;
    uint32_t pathCount;
    const char16_t* title;
    uint32_t color;
    float borderWidth;
    /* Opacity is a field of its own because the 0xRRGGBB colour has no room for alpha. In PDF it
       runs from 0, fully transparent, to 1, opaque. */
    float opacity;
} PDInkAnnotParamsRec;

/* This record has no field for line width, interior colour or opacity. Those are set on the
   created annotation, with PDSquareAnnotSetBorderStyle, PDSquareAnnotSetInteriorColor and
   PDMarkupAnnotSetOpacity. */
typedef struct PDSquareAnnotParamsRec {
    SLRectF rect;
    uint32_t color;
    const char16_t* title;
} PDSquareAnnotParamsRec;

typedef struct PDLineAnnotParamsRec {
    SLRectF rect; /* not used: the end points give the rectangle */
    float startX;
    float startY;
    float endX;
    float endY;
    /* Line endings are passed as atoms, integers that stand for names, and not as indices into a
       list. The start and the end have separate atoms, so an arrow can have a head at one end
       only. */
    int32_t startEndingAtom;
    int32_t endEndingAtom;
    uint32_t color;
    const char16_t* title;
} PDLineAnnotParamsRec;

typedef struct PDPolyLineAnnotParamsRec {
    SLRectF rect;
    const PDPointRec* points;
    uint32_t count;
    uint32_t color;
    const char16_t* title;
} PDPolyLineAnnotParamsRec;

typedef struct PDStampAnnotParamsRec {
    SLRectF rect;
    const char16_t* title;
} PDStampAnnotParamsRec;

typedef struct PDTextMarkupAnnotParamsRec {
    SLRectF rect;
    /* Each quad marks one stretch of text, so a highlight that runs over three lines takes three
       quads and quadCount 3. The rectangle above is one box and cannot express such a shape. */
    const PDQuadRec* quads;
    uint32_t quadCount;
    uint32_t color;
    const char16_t* title;
} PDTextMarkupAnnotParamsRec;

typedef struct PDLinkAnnotParamsRec {
    SLRectF rect;
    PDAction action;
    float borderWidth;
    uint32_t borderStyle;
    uint32_t dashCount;
    float dashes[11];
    uint32_t highlightMode; /* 0 N, 1 I, 2 O, 3 P */
    uint32_t color;
} PDLinkAnnotParamsRec;

typedef struct PDRedactAnnotParamsRec {
    SLRectF rect;
    const PDQuadRec* quads;
    uint32_t quadCount;
    uint32_t color;
    /* A plain 0xRRGGBB number cannot say "no colour", since 0 is black.
       PDRedactAnnotSetInteriorColor takes a handle instead, and there null means none. */
    uint32_t interiorColor;
    const char16_t* title;
} PDRedactAnnotParamsRec;

/* What PDDocCreateStampAppearance draws: the stamp's frame, text and
   optionally its title line in a font of the family, at the opacity. */
typedef struct PDStampAppearanceRec {
    SLRectF rect;
    uint32_t color;
    float opacity;
    int32_t fontFamilyAtom;
    int32_t fontStyle;
    float storedNumber;
    uint8_t showTitle;
    /* These bytes fill the gap after showTitle explicitly. The fields up to here take 37 bytes,
       and three more bring the offset to 40, where an 8-byte pointer is aligned. Removing or
       resizing the array hides the gap or shifts the two pointers after it. */
    uint8_t padding[3];
    const char16_t* title;
    const char16_t* stampText;
} PDStampAppearanceRec;

typedef int32_t ZURA_STDCALL PDDocCreateStampAppearanceProc(PDDoc doc, const PDStampAppearanceRec* record,
    PDEXObject* out);
/* The subtype atom alone tells which creation record params points at. The pointer is untyped and
   the records hold no size or tag, so neither the compiler nor the record itself shows a mismatch:
   atom and record must be chosen together. As with the other Proc types here, this is a function
   type, so a variable that holds an entry has to be declared as a pointer to it. */
typedef int32_t ZURA_STDCALL PDDocCreateAnnotProc(PDDoc doc, int32_t subtypeAtom, const void* params, PDAnnot* out);

/* Common entries. */
typedef int32_t ZURA_STDCALL PDAnnotGetSubtypeProc(PDAnnot annot, int32_t* out);
typedef int32_t ZURA_STDCALL PDAnnotSetFlagsProc(PDAnnot annot, uint32_t flags);
typedef int32_t ZURA_STDCALL PDAnnotGetFlagsProc(PDAnnot annot, uint32_t* out);
typedef int32_t ZURA_STDCALL PDAnnotSetRectProc(PDAnnot annot, const SLRectF* rect);
typedef int32_t ZURA_STDCALL PDAnnotGetRectProc(PDAnnot annot, SLRectF* out);
typedef int32_t ZURA_STDCALL PDAnnotSetColorProc(PDAnnot annot, uint32_t color);
typedef int32_t ZURA_STDCALL PDAnnotGetColorProc(PDAnnot annot, uint32_t* out);
typedef int32_t ZURA_STDCALL PDAnnotSetContentsProc(PDAnnot annot, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL PDAnnotGetContentsProc(PDAnnot annot, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDAnnotSetModDateProc(PDAnnot annot, const PDDateRec* date);
typedef int32_t ZURA_STDCALL PDAnnotGetModDateProc(PDAnnot annot, PDDateRec* out);
typedef int32_t ZURA_STDCALL PDAnnotSetBorderProc(PDAnnot annot, const PDAnnotBorderRec* border);
typedef int32_t ZURA_STDCALL PDAnnotGetBorderProc(PDAnnot annot, PDAnnotBorderRec* out);
typedef int32_t ZURA_STDCALL PDAnnotSetOCMDProc(PDAnnot annot, PDOCMD membership);
typedef int32_t ZURA_STDCALL PDAnnotGetOCMDProc(PDAnnot annot, PDOCMD* out);
/* The configuration comes first here and the annotation second, unlike the other entries of this
   group. The answer depends on the configuration because that is where the on and off states of
   the groups are kept. */
typedef int32_t ZURA_STDCALL PDAnnotIsVisibleForOCProc(PDOCConfig config, PDAnnot annot, PDBool* out);
typedef int32_t ZURA_STDCALL PDAnnotSetAppearanceStateProc(PDAnnot annot, int32_t stateAtom);
typedef int32_t ZURA_STDCALL PDAnnotGetAppearanceStateProc(PDAnnot annot, int32_t* out);
typedef int32_t ZURA_STDCALL PDAnnotSetAppearanceModeProc(PDAnnot annot, int32_t mode);
typedef int32_t ZURA_STDCALL PDAnnotGetAppearanceModeProc(PDAnnot annot, int32_t* out);
/* PDF finds an appearance in two steps: by mode (normal, rollover or down), then by state name
   where that mode holds several appearances, as for a check box. Both keys are therefore passed,
   and the answer arrives in out, apart from the returned result code. */
typedef int32_t ZURA_STDCALL PDAnnotHasAppearanceProc(PDAnnot annot, int32_t mode, int32_t stateAtom, PDBool* out);
typedef int32_t ZURA_STDCALL PDAnnotGetNameProc(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count);
typedef int32_t ZURA_STDCALL PDAnnotSetNameProc(PDAnnot annot, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL PDAnnotIsShownProc(PDAnnot annot, PDBool* out);
typedef int32_t ZURA_STDCALL PDAnnotSetShownProc(PDAnnot annot, int32_t shown);
typedef int32_t ZURA_STDCALL PDAnnotIsMarkupProc(PDAnnot annot, PDBool* out);

/* Markup annotations. */
typedef int32_t ZURA_STDCALL PDMarkupAnnotSetTitleProc(PDAnnot annot, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetTitleProc(PDAnnot annot, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetPopupProc(PDAnnot annot, PDAnnot* out);
typedef int32_t ZURA_STDCALL PDMarkupAnnotSetOpacityProc(PDAnnot annot, float opacity);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetOpacityProc(PDAnnot annot, float* out);
typedef int32_t ZURA_STDCALL PDMarkupAnnotSetSubjectProc(PDAnnot annot, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetSubjectProc(PDAnnot annot, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDMarkupAnnotSetCreationDateProc(PDAnnot annot, const PDDateRec* date);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetCreationDateProc(PDAnnot annot, PDDateRec* out);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetInReplyToProc(PDAnnot annot, PDAnnot* out);
/* Makes annot the reply and target the annotation it answers. In PDF the reply type has a meaning
   only on an annotation that has such a target, so PDMarkupAnnotSetReplyType belongs together with
   this call. */
typedef int32_t ZURA_STDCALL PDMarkupAnnotSetInReplyToProc(PDAnnot annot, PDAnnot target);
typedef int32_t ZURA_STDCALL PDMarkupAnnotSetReplyTypeProc(PDAnnot annot, int32_t type);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetReplyTypeProc(PDAnnot annot, int32_t* out);

/* Links, notes, text markup, lines, shapes, ink, redaction and popups. */
typedef int32_t ZURA_STDCALL PDLinkAnnotSetActionProc(PDAnnot annot, PDAction action);
typedef int32_t ZURA_STDCALL PDLinkAnnotGetActionProc(PDAnnot annot, PDAction* out);
typedef int32_t ZURA_STDCALL PDLinkAnnotRemoveActionProc(PDAnnot annot);
typedef int32_t ZURA_STDCALL PDLinkAnnotSetQuadPointsProc(PDAnnot annot, uint32_t count, const PDQuadRec* quads);
typedef int32_t ZURA_STDCALL PDLinkAnnotGetQuadPointCountProc(PDAnnot annot, uint32_t* out);
/* No capacity is passed, so the call cannot be told how large the array is. Ask
   PDLinkAnnotGetQuadPointCount first and provide that many records: a count of 3 needs 96 bytes.
   The text markup and redaction getters have the same form. */
typedef int32_t ZURA_STDCALL PDLinkAnnotGetQuadPointsProc(PDAnnot annot, PDQuadRec* out);
typedef int32_t ZURA_STDCALL PDLinkAnnotSetBorderStyleProc(PDAnnot annot, const PDAnnotBorderStyleRec* style);
typedef int32_t ZURA_STDCALL PDLinkAnnotGetBorderStyleProc(PDAnnot annot, PDAnnotBorderStyleRec* out);
typedef int32_t ZURA_STDCALL PDLinkAnnotSetDestProc(PDAnnot annot, PDDest dest);
typedef int32_t ZURA_STDCALL PDLinkAnnotGetDestProc(PDAnnot annot, PDDest* out);
typedef int32_t ZURA_STDCALL PDTextAnnotSetOpenProc(PDAnnot annot, int32_t open);
typedef int32_t ZURA_STDCALL PDTextAnnotIsOpenProc(PDAnnot annot, PDBool* out);
typedef int32_t ZURA_STDCALL PDTextMarkupAnnotSetQuadPointsProc(PDAnnot annot, uint32_t count, const PDQuadRec* quads);
typedef int32_t ZURA_STDCALL PDTextMarkupAnnotGetQuadPointCountProc(PDAnnot annot, uint32_t* out);
typedef int32_t ZURA_STDCALL PDTextMarkupAnnotGetQuadPointsProc(PDAnnot annot, PDQuadRec* out);
typedef int32_t ZURA_STDCALL PDLineAnnotGetEndPointsProc(PDAnnot annot, PDPointRec* start, PDPointRec* end);
typedef int32_t ZURA_STDCALL PDLineAnnotSetEndPointsProc(PDAnnot annot, const PDPointRec* start, const PDPointRec* end);
typedef int32_t ZURA_STDCALL PDSquareAnnotGetBorderStyleProc(PDAnnot annot, PDAnnotBorderStyleRec* out);
typedef int32_t ZURA_STDCALL PDSquareAnnotSetBorderStyleProc(PDAnnot annot, const PDAnnotBorderStyleRec* style);
typedef int32_t ZURA_STDCALL PDInkAnnotGetPathCountProc(PDAnnot annot, uint32_t* out);
typedef int32_t ZURA_STDCALL PDMarkupAnnotSetRichContentsProc(PDAnnot annot, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL PDMarkupAnnotGetRichContentsProc(PDAnnot annot, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL PDLineAnnotGetBorderStyleProc(PDAnnot annot, PDAnnotBorderStyleRec* out);
typedef int32_t ZURA_STDCALL PDLineAnnotSetBorderStyleProc(PDAnnot annot, const PDAnnotBorderStyleRec* style);
typedef int32_t ZURA_STDCALL PDLineAnnotGetLeaderLineProc(PDAnnot annot, int32_t* out);
/* The length is an integer, while PDF allows any number there, so a leader line of 7.5 units has
   no exact form through this pair of entries. */
typedef int32_t ZURA_STDCALL PDLineAnnotSetLeaderLineProc(PDAnnot annot, int32_t length);
typedef int32_t ZURA_STDCALL PDLineAnnotGetLineEndingsProc(PDAnnot annot, int32_t* start, int32_t* end);
typedef int32_t ZURA_STDCALL PDLineAnnotSetLineEndingsProc(PDAnnot annot, int32_t start, int32_t end);
/* In spite of the name, out is the whole border effect record and not a PDBool. The caller has to
   look at its style, where 1 means cloudy, and the returned integer is the result code. */
typedef int32_t ZURA_STDCALL PDSquareAnnotIsCloudyProc(PDAnnot annot, PDAnnotBorderEffectRec* out);
typedef int32_t ZURA_STDCALL PDSquareAnnotSetBorderEffectProc(PDAnnot annot, const PDAnnotBorderEffectRec* effect);
typedef int32_t ZURA_STDCALL PDSquareAnnotGetRectDifferencesProc(PDAnnot annot, SLRectF* out);
/* The SLRectF holds four distances here, the insets from the annotation's rectangle to the drawn
   shape, and not corner coordinates. The rule that top is the larger y does not apply: an even
   inset of 2 is 2, 2, 2, 2. */
typedef int32_t ZURA_STDCALL PDSquareAnnotSetRectDifferencesProc(PDAnnot annot, const SLRectF* differences);
typedef int32_t ZURA_STDCALL PDPolygonAnnotGetBorderStyleProc(PDAnnot annot, PDAnnotBorderStyleRec* out);
typedef int32_t ZURA_STDCALL PDPolygonAnnotSetBorderStyleProc(PDAnnot annot, const PDAnnotBorderStyleRec* style);
typedef int32_t ZURA_STDCALL PDPolygonAnnotIsCloudyProc(PDAnnot annot, PDAnnotBorderEffectRec* out);
typedef int32_t ZURA_STDCALL PDPolygonAnnotSetBorderEffectProc(PDAnnot annot, const PDAnnotBorderEffectRec* effect);
typedef int32_t ZURA_STDCALL PDPolygonAnnotGetVerticesProc(PDAnnot annot, PDPointRec* out, uint32_t capacity,
    uint32_t* count);
/* The array comes before the count here, whereas the quad point setters take the count first. */
typedef int32_t ZURA_STDCALL PDPolygonAnnotSetVerticesProc(PDAnnot annot, const PDPointRec* points, uint32_t count);
typedef int32_t ZURA_STDCALL PDInkAnnotGetBorderStyleProc(PDAnnot annot, PDAnnotBorderStyleRec* out);
typedef int32_t ZURA_STDCALL PDInkAnnotSetBorderStyleProc(PDAnnot annot, const PDAnnotBorderStyleRec* style);
typedef int32_t ZURA_STDCALL PDInkAnnotSetPathCountProc(PDAnnot annot, uint32_t count);
typedef int32_t ZURA_STDCALL PDInkAnnotGetPathProc(PDAnnot annot, uint32_t index, PDPointRec* out, uint32_t capacity,
    uint32_t* count);
/* Replaces one stroke, chosen by its index, so several strokes take one call each.
   PDInkAnnotSetPathCount sets how many strokes there are, and a stroke's index has to lie below
   that number. */
typedef int32_t ZURA_STDCALL PDInkAnnotSetPathProc(PDAnnot annot, uint32_t index, const PDPointRec* points,
    uint32_t count);
typedef int32_t ZURA_STDCALL PDRedactAnnotSetQuadPointsProc(PDAnnot annot, uint32_t count, const PDQuadRec* quads);
typedef int32_t ZURA_STDCALL PDRedactAnnotGetQuadPointCountProc(PDAnnot annot, uint32_t* out);
typedef int32_t ZURA_STDCALL PDRedactAnnotGetQuadPointsProc(PDAnnot annot, PDQuadRec* out);
/* Interior colours (IC) of lines, squares and circles, polygons and
   redactions: a colour handle, or null for none. */
typedef int32_t ZURA_STDCALL PDLineAnnotGetInteriorColorProc(PDAnnot annot, PDEColor* out);
typedef int32_t ZURA_STDCALL PDLineAnnotSetInteriorColorProc(PDAnnot annot, PDEColor color);
typedef int32_t ZURA_STDCALL PDSquareAnnotGetInteriorColorProc(PDAnnot annot, PDEColor* out);
typedef int32_t ZURA_STDCALL PDSquareAnnotSetInteriorColorProc(PDAnnot annot, PDEColor color);
typedef int32_t ZURA_STDCALL PDPolygonAnnotGetInteriorColorProc(PDAnnot annot, PDEColor* out);
typedef int32_t ZURA_STDCALL PDPolygonAnnotSetInteriorColorProc(PDAnnot annot, PDEColor color);
typedef int32_t ZURA_STDCALL PDRedactAnnotGetInteriorColorProc(PDAnnot annot, PDEColor* out);
typedef int32_t ZURA_STDCALL PDRedactAnnotSetInteriorColorProc(PDAnnot annot, PDEColor color);
typedef int32_t ZURA_STDCALL PDPopupAnnotIsOpenProc(PDAnnot annot, PDBool* out);
typedef int32_t ZURA_STDCALL PDPopupAnnotSetOpenProc(PDAnnot annot, int32_t open);

#ifdef __cplusplus
} /* extern "C" */
#endif
