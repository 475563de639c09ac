/* The entries of AcroFormHFT, the forms table of "AcroFormService": the
 * form as a whole (top-level fields, field lists, calculation order, FDF
 * export and import, reset), widget annotations (appearance
 * characteristics, trigger actions, button, text, choice and signature
 * widgets and their creators) and form fields (tree, names, flags, values,
 * actions, creators, choice options, signatures). None of these records
 * begins with its size. */
#pragma once

#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <platform/AFSignerRec.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A pointer to a struct that is only named here, so callers can hold and pass a field but not look
   inside it. The separate struct name also makes the compiler refuse a field where a document or a
   field list is expected. */
typedef struct _AFPDFieldRec* AFPDField;
/* Holds a chosen set of fields: AFActionFieldsDataCreateProc makes it, and the FDF export and the
   reset take it. */
typedef struct _AFActionFieldsDataRec* AFActionFieldsData;

/* A widget's border style: style 0 solid, 1 dashed, 2 beveled, 3 inset,
 * 4 underline; at most 10 dash values. */
typedef struct AFBorderStyleRec {
    float width;
    int32_t style;
    /* Says how many elements of dashes count. A pattern of 3 on and 2 off has dashCount 2 and
       dashes starting 3, 2; the array itself keeps its fixed length of 10, so the record's size
       does not change. */
    uint32_t dashCount;
    float dashes[10];
} AFBorderStyleRec;

/* The default appearance: font (null on set keeps the font), size and the
 * text colour as 0xRRGGBB (set) or 0xFFRRGGBB (get). */
typedef struct AFTextAppearanceRec {
    PDEFont font;
    float size;
    /* The two directions differ in the top byte: red goes in as 0xFF0000 and comes back as
       0xFFFF0000. Mask with 0xFFFFFF before comparing the two or passing a read colour back. */
    uint32_t color;
} AFTextAppearanceRec;

/* The icon fit of a button: SW and S as the codes of their letters, the
 * two A values and FB. */
typedef struct AFIconFitRec {
    /* A letter code, not an ordinal: PDF's "A" (always scale) is 65 and "N" (never) is 78. */
    int32_t scaleWhen;
    int32_t scaleType;
    /* In PDF the two A values are fractions of the space left over around the icon, so 0.5 and 0.5
       centre it and 0 and 0 put it at the lower left. */
    float left;
    float bottom;
    uint8_t fitBounds;
} AFIconFitRec;

/* A creator's rectangle: x0, y0, x1, y1 in any order. */
typedef struct AFRectRec {
    /* Two opposite corners. Since the order is free, 200, 50, 100, 20 names the same rectangle as
       100, 20, 200, 50. */
    float x0;
    float y0;
    float x1;
    float y1;
} AFRectRec;

/* Form-level entries. */
typedef int32_t ZURA_STDCALL AFPDDocGetNumFieldsProc(PDDoc doc, int32_t* out);
/* The index is unsigned while the matching count comes back as int32_t, so a loop over the fields
   has to convert one of them. */
typedef int32_t ZURA_STDCALL AFPDDocGetFieldProc(PDDoc doc, uint32_t index, AFPDField* out);
/* No length goes with the name, so the text must end with a null character, unlike the counted
   names of the field entries. */
typedef int32_t ZURA_STDCALL AFPDDocGetFieldByNameProc(PDDoc doc, const char16_t* name, AFPDField* out);
typedef int32_t ZURA_STDCALL AFPDDocRemoveFieldProc(PDDoc doc, AFPDField field);
/* Takes count handles starting at fields. The list is made for a document, which is passed again
   wherever the list is used. */
typedef int32_t ZURA_STDCALL AFActionFieldsDataCreateProc(PDDoc doc, const AFPDField* fields, uint32_t count,
    AFActionFieldsData* out);
typedef int32_t ZURA_STDCALL AFPDDocGetCalcOrderCountProc(PDDoc doc, int32_t* out);
typedef int32_t ZURA_STDCALL AFPDDocGetCalcOrderFieldProc(PDDoc doc, uint32_t index, AFPDField* out);
/* There is no position parameter, so a caller cannot name the place in the calculation order that
   the field gets. */
typedef int32_t ZURA_STDCALL AFPDDocAddToCalcOrderProc(PDDoc doc, AFPDField field);
typedef int32_t ZURA_STDCALL AFPDDocRemoveFromCalcOrderProc(PDDoc doc, AFPDField field);
/* The exclude value decides which side of the list is meant: the listed fields themselves or the
   others. */
typedef int32_t ZURA_STDCALL AFPDDocExportFDFProc(PDDoc doc, AFActionFieldsData list, int32_t exclude,
    const char16_t* path);
/* Unlike the export it takes no field list, so the caller cannot narrow the import to some of the
   fields. */
typedef int32_t ZURA_STDCALL AFPDDocImportFDFProc(PDDoc doc, const char16_t* path);
typedef int32_t ZURA_STDCALL AFPDDocResetFieldsProc(PDDoc doc, AFActionFieldsData list, int32_t exclude);

/* Widget entries. */
typedef int32_t ZURA_STDCALL AFWidgetSetFieldProc(PDAnnot widget, AFPDField field);
typedef int32_t ZURA_STDCALL AFWidgetGetFieldProc(PDAnnot widget, AFPDField* out);
typedef int32_t ZURA_STDCALL AFWidgetSetHighlightModeProc(PDAnnot widget, int32_t mode);
typedef int32_t ZURA_STDCALL AFWidgetGetHighlightModeProc(PDAnnot widget, int32_t* out);
/* Takes the whole record with no mask of valid members. To change only the width, read the record
   first, alter width and set it again, so that style and dashes keep their values. */
typedef int32_t ZURA_STDCALL AFWidgetSetBorderStyleProc(PDAnnot widget, const AFBorderStyleRec* style);
typedef int32_t ZURA_STDCALL AFWidgetGetBorderStyleProc(PDAnnot widget, AFBorderStyleRec* out);
typedef int32_t ZURA_STDCALL AFWidgetSetRotationProc(PDAnnot widget, int32_t degrees);
typedef int32_t ZURA_STDCALL AFWidgetGetRotationProc(PDAnnot widget, int32_t* out);
typedef int32_t ZURA_STDCALL AFWidgetSetBorderColorProc(PDAnnot widget, uint32_t color);
typedef int32_t ZURA_STDCALL AFWidgetGetBorderColorProc(PDAnnot widget, uint32_t* out);
typedef int32_t ZURA_STDCALL AFWidgetSetBackgroundColorProc(PDAnnot widget, uint32_t color);
typedef int32_t ZURA_STDCALL AFWidgetGetBackgroundColorProc(PDAnnot widget, uint32_t* out);
/* Asks for the presence of a background apart from its colour, so a caller need not read "none"
   out of a colour number. The border colour has no such query. */
typedef int32_t ZURA_STDCALL AFWidgetHasBackgroundColorProc(PDAnnot widget, PDBool* out);
/* Only the font has a value that means "keep"; size and colour are taken from the record, so fill
   them from the getter when they should stay. */
typedef int32_t ZURA_STDCALL AFWidgetSetTextAppearanceProc(PDAnnot widget, const AFTextAppearanceRec* appearance);
typedef int32_t ZURA_STDCALL AFWidgetGetTextAppearanceProc(PDAnnot widget, AFTextAppearanceRec* out);
typedef int32_t ZURA_STDCALL AFWidgetSetTriggerActionProc(PDAnnot widget, PDAction action);
typedef int32_t ZURA_STDCALL AFWidgetGetTriggerActionProc(PDAnnot widget, PDAction* out);
/* The trigger is not a parameter: it is chosen by which entry is called. The seven names share one
   function type, so the compiler cannot notice an enter entry used for an exit one, and a change
   to the shared type changes them all. */
typedef AFWidgetSetTriggerActionProc AFWidgetSetEnterActionProc, AFWidgetSetExitActionProc, AFWidgetSetDownActionProc,
    AFWidgetSetUpActionProc, AFWidgetSetFocusActionProc, AFWidgetSetBlurActionProc, AFButtonWidgetSetActionProc;
typedef AFWidgetGetTriggerActionProc AFWidgetGetEnterActionProc, AFWidgetGetExitActionProc, AFWidgetGetDownActionProc,
    AFWidgetGetUpActionProc, AFWidgetGetFocusActionProc, AFWidgetGetBlurActionProc, AFButtonWidgetGetActionProc;
/* Ties the new widget to a field from the start and returns it as an annotation. */
typedef int32_t ZURA_STDCALL AFCreateWidgetProc(PDDoc doc, AFPDField field, const AFRectRec* rect, PDAnnot* out);
/* The kind of widget lies in the entry's name alone. Every field is an AFPDField, so passing a
   text field to the choice creator compiles. */
typedef AFCreateWidgetProc AFCreateButtonWidgetProc, AFCreateTextWidgetProc, AFCreateChoiceWidgetProc,
    AFCreateSignatureWidgetProc;
/* The length goes with the pointer, so the caption may be a slice of a longer string; "OK" has
   length 2. */
typedef int32_t ZURA_STDCALL AFButtonWidgetSetCaptionProc(PDAnnot widget, const char16_t* caption, uint32_t length);
typedef int32_t ZURA_STDCALL AFButtonWidgetGetCaptionProc(PDAnnot widget, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL AFButtonWidgetSetIconProc(PDAnnot widget, PDEXObject icon);
typedef int32_t ZURA_STDCALL AFButtonWidgetGetIconProc(PDAnnot widget, PDEXObject* out);
/* As with the triggers, the button state an icon belongs to is picked by the entry, not by an
   argument. */
typedef AFButtonWidgetSetIconProc AFButtonWidgetSetNormalIconProc, AFButtonWidgetSetRolloverIconProc,
    AFButtonWidgetSetDownIconProc;
typedef AFButtonWidgetGetIconProc AFButtonWidgetGetNormalIconProc, AFButtonWidgetGetRolloverIconProc,
    AFButtonWidgetGetDownIconProc;
typedef int32_t ZURA_STDCALL AFButtonWidgetSetIconFitProc(PDAnnot widget, const AFIconFitRec* fit);
typedef int32_t ZURA_STDCALL AFButtonWidgetGetIconFitProc(PDAnnot widget, AFIconFitRec* out);
typedef int32_t ZURA_STDCALL AFButtonWidgetSetCaptionPositionProc(PDAnnot widget, int32_t position);
typedef int32_t ZURA_STDCALL AFButtonWidgetGetCaptionPositionProc(PDAnnot widget, int32_t* out);
/* Does not hand back the new state, as there is no out parameter. */
typedef int32_t ZURA_STDCALL AFButtonWidgetToggleProc(PDAnnot widget);
/* The state name travels as an atom, the integer that stands for a string, so a text name has to
   be turned into its atom before the call. */
typedef int32_t ZURA_STDCALL AFButtonWidgetSetOnStateNameProc(PDAnnot widget, int32_t atom);
typedef int32_t ZURA_STDCALL AFButtonWidgetGetOnStateNameProc(PDAnnot widget, int32_t* out);
/* Set takes the line unsigned and get returns it signed; the maximum length and the choice
   widget's top item are split the same way. */
typedef int32_t ZURA_STDCALL AFTextWidgetSetTopLineProc(PDAnnot widget, uint32_t line);
typedef int32_t ZURA_STDCALL AFTextWidgetGetTopLineProc(PDAnnot widget, int32_t* out);
/* start and end refer to the old text and length to the new, so the text may grow or shrink:
   putting 5 units in place of 3 makes it 2 longer. */
typedef int32_t ZURA_STDCALL AFTextWidgetReplaceTextProc(PDAnnot widget, uint32_t start, uint32_t end,
    const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL AFTextWidgetGetCharIndexAtPointProc(PDAnnot widget, const PDPointRec* point, int32_t* out);
typedef int32_t ZURA_STDCALL AFTextWidgetSetTextProc(PDAnnot widget, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL AFTextWidgetGetTextProc(PDAnnot widget, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
/* The reverse of the character-at-point entry: from an index to a place on the page. A quad has
   four free corners, so it can also describe a character in rotated text, which an upright
   rectangle cannot. */
typedef int32_t ZURA_STDCALL AFTextWidgetGetCharQuadProc(PDAnnot widget, uint32_t index, PDQuadRec* out);
/* Together with the total line count this gives the scroll range: with 20 lines of which 8 are
   visible, 12 lie outside the view. */
typedef int32_t ZURA_STDCALL AFTextWidgetGetVisibleLineCountProc(PDAnnot widget, int32_t* out);
typedef int32_t ZURA_STDCALL AFTextWidgetGetLineCountProc(PDAnnot widget, int32_t* out);
typedef int32_t ZURA_STDCALL AFTextWidgetGetLineHeightProc(PDAnnot widget, float* out);
typedef int32_t ZURA_STDCALL AFTextWidgetGetLineStartProc(PDAnnot widget, int32_t line, int32_t* out);
/* The counterpart of the line-start entry. If the lines start at characters 0 and 12, character 15
   is on the second line. */
typedef int32_t ZURA_STDCALL AFTextWidgetGetLineOfCharProc(PDAnnot widget, uint32_t index, int32_t* out);
typedef int32_t ZURA_STDCALL AFTextWidgetSetMaxLenProc(PDAnnot widget, uint32_t maxLen);
typedef int32_t ZURA_STDCALL AFTextWidgetGetMaxLenProc(PDAnnot widget, int32_t* out);
typedef int32_t ZURA_STDCALL AFChoiceWidgetSetTopItemProc(PDAnnot widget, uint32_t item);
typedef int32_t ZURA_STDCALL AFChoiceWidgetGetTopItemProc(PDAnnot widget, int32_t* out);
/* The choice widget's text entries reuse the text widget's types, so a signature change there
   reaches both kinds of widget. */
typedef AFTextWidgetReplaceTextProc AFChoiceWidgetReplaceTextProc;
typedef AFTextWidgetGetCharIndexAtPointProc AFChoiceWidgetGetCharIndexAtPointProc;
typedef AFTextWidgetSetTextProc AFChoiceWidgetSetTextProc;
typedef AFTextWidgetGetTextProc AFChoiceWidgetGetTextProc;
typedef AFTextWidgetGetCharQuadProc AFChoiceWidgetGetCharQuadProc;
typedef int32_t ZURA_STDCALL AFChoiceWidgetGetVisibleItemCountProc(PDAnnot widget, int32_t* out);
typedef int32_t ZURA_STDCALL AFChoiceWidgetGetItemCountProc(PDAnnot widget, int32_t* out);
typedef int32_t ZURA_STDCALL AFChoiceWidgetGetLineHeightProc(PDAnnot widget, float* out);
/* Finds a list item, while the character entry with the same parameters finds a position in the
   widget's text. */
typedef int32_t ZURA_STDCALL AFChoiceWidgetGetItemAtPointProc(PDAnnot widget, const PDPointRec* point, int32_t* out);
/* The selection is a single index, so several selected items cannot be expressed through this pair
   of entries. */
typedef int32_t ZURA_STDCALL AFChoiceWidgetSelectItemProc(PDAnnot widget, uint32_t item);
typedef int32_t ZURA_STDCALL AFChoiceWidgetGetSelectedItemProc(PDAnnot widget, int32_t* out);
/* The list comes back as an annotation handle of its own, separate from the widget it is made for. */
typedef int32_t ZURA_STDCALL AFChoiceWidgetCreateDropDownListProc(PDAnnot widget, PDAnnot* out);
typedef int32_t ZURA_STDCALL AFSignatureWidgetSetIconProc(PDAnnot widget, PDEXObject icon, int32_t showText);

/* Field entries. Names and values go in as (pointer, length) and come out
 * through (buffer, capacity, out count), in UTF-16 units. */
typedef int32_t ZURA_STDCALL AFPDFieldGetTypeProc(AFPDField field, int32_t* out);
typedef int32_t ZURA_STDCALL AFPDFieldIsTerminalProc(AFPDField field, PDBool* out);
typedef int32_t ZURA_STDCALL AFPDFieldGetNumKidsProc(AFPDField field, int32_t* out);
typedef int32_t ZURA_STDCALL AFPDFieldGetKidProc(AFPDField field, uint32_t index, AFPDField* out);
/* The counted name lets a caller look up one part of a dotted name without copying it: for
   "address.city", point at "city" and pass 4. */
typedef int32_t ZURA_STDCALL AFPDFieldFindKidProc(AFPDField field, const char16_t* name, uint32_t length,
    AFPDField* out);
typedef int32_t ZURA_STDCALL AFPDFieldAddKidProc(AFPDField field, AFPDField kid);
typedef int32_t ZURA_STDCALL AFPDFieldRemoveKidProc(AFPDField field, AFPDField kid);
typedef int32_t ZURA_STDCALL AFPDFieldGetNumWidgetsProc(AFPDField field, int32_t* out);
typedef int32_t ZURA_STDCALL AFPDFieldGetWidgetProc(AFPDField field, uint32_t index, PDAnnot* out);
/* Takes a widget that already exists. AFWidgetSetFieldProc names the same pair from the widget's
   side. */
typedef int32_t ZURA_STDCALL AFPDFieldAddWidgetProc(AFPDField field, PDAnnot widget);
typedef int32_t ZURA_STDCALL AFPDFieldRemoveWidgetProc(AFPDField field, PDAnnot widget);
typedef int32_t ZURA_STDCALL AFPDFieldSetTextProc(AFPDField field, const char16_t* text, uint32_t length);
typedef int32_t ZURA_STDCALL AFPDFieldGetTextProc(AFPDField field, char16_t* buffer, uint32_t capacity,
    uint32_t* count);
/* The value itself is not among these setters; it is changed through AFPDFieldApplyValueProc,
   which takes the source widget too. */
typedef AFPDFieldSetTextProc AFPDFieldSetNameProc, AFPDFieldSetAlternateNameProc, AFPDFieldSetMappingNameProc,
    AFTextFieldSetDefaultValueProc, AFChoiceFieldSetDefaultValueProc;
/* The signature's reason appears only among the getters, because it is given once, when the field
   is signed. */
typedef AFPDFieldGetTextProc AFPDFieldGetNameProc, AFPDFieldGetAlternateNameProc, AFPDFieldGetMappingNameProc,
    AFPDFieldGetValueProc, AFPDFieldFetchValueProc, AFTextFieldGetDefaultValueProc, AFChoiceFieldGetDefaultValueProc,
    AFSignatureFieldGetReasonProc;
typedef int32_t ZURA_STDCALL AFPDFieldGetFlagsProc(AFPDField field, int32_t* out);
/* There is no mask, so pass the complete set of flags: to add 1 to a field that has 4, read 4 and
   set 5. */
typedef int32_t ZURA_STDCALL AFPDFieldSetFlagsProc(AFPDField field, int32_t flags);
typedef int32_t ZURA_STDCALL AFPDFieldUpdateWidgetsProc(AFPDField field);
typedef int32_t ZURA_STDCALL AFPDFieldSetActionProc(AFPDField field, PDAction action);
typedef int32_t ZURA_STDCALL AFPDFieldGetActionProc(AFPDField field, PDAction* out);
/* The four share one type, so here too the entry called decides which of the field's actions is
   replaced. */
typedef AFPDFieldSetActionProc AFPDFieldSetKeystrokeActionProc, AFPDFieldSetValidateActionProc,
    AFPDFieldSetFormatActionProc, AFPDFieldSetCalculateActionProc;
typedef AFPDFieldGetActionProc AFPDFieldGetKeystrokeActionProc, AFPDFieldGetValidateActionProc,
    AFPDFieldGetFormatActionProc, AFPDFieldGetCalculateActionProc;
/* source is the annotation the value comes from, which a plain text setter has no place for. */
typedef int32_t ZURA_STDCALL AFPDFieldApplyValueProc(AFPDField field, const char16_t* value, uint32_t length,
    PDAnnot source);
/* Parent and flags are given at creation but a name is not; that takes a separate call to the name
   setter. */
typedef int32_t ZURA_STDCALL AFPDDocCreateFieldProc(PDDoc doc, AFPDField parent, int32_t flags, AFPDField* out);
typedef AFPDDocCreateFieldProc AFPDDocCreateButtonFieldProc, AFPDDocCreateTextFieldProc, AFPDDocCreateChoiceFieldProc,
    AFPDDocCreateSignatureFieldProc;
typedef int32_t ZURA_STDCALL AFButtonFieldGetDefaultStateProc(AFPDField field, int32_t* out);
typedef int32_t ZURA_STDCALL AFButtonFieldSetDefaultStateProc(AFPDField field, int32_t atom);
typedef int32_t ZURA_STDCALL AFFieldSetQuaddingProc(AFPDField field, int32_t quadding);
typedef int32_t ZURA_STDCALL AFFieldGetQuaddingProc(AFPDField field, int32_t* out);
/* Quadding, PDF's word for text alignment, is offered for text and choice fields and not for
   buttons or signatures. */
typedef AFFieldSetQuaddingProc AFTextFieldSetQuaddingProc, AFChoiceFieldSetQuaddingProc;
typedef AFFieldGetQuaddingProc AFTextFieldGetQuaddingProc, AFChoiceFieldGetQuaddingProc;
typedef int32_t ZURA_STDCALL AFChoiceFieldGetNumOptionsProc(AFPDField field, int32_t* out);
typedef int32_t ZURA_STDCALL AFChoiceFieldFindOptionProc(AFPDField field, const char16_t* text, uint32_t length,
    uint32_t* out);
/* An option has a shown text and a value, which may differ, so the caller must pick the entry that
   matches the string it holds. */
typedef AFChoiceFieldFindOptionProc AFChoiceFieldFindOptionByTextProc, AFChoiceFieldFindOptionByValueProc;
typedef int32_t ZURA_STDCALL AFChoiceFieldGetOptionProc(AFPDField field, uint32_t index, char16_t* buffer,
    uint32_t capacity, uint32_t* count);
typedef AFChoiceFieldGetOptionProc AFChoiceFieldGetOptionTextProc, AFChoiceFieldGetOptionValueProc;
/* The two strings have separate lengths: the text "Red" with the value "r" passes 3 and 1. */
typedef int32_t ZURA_STDCALL AFChoiceFieldInsertOptionProc(AFPDField field, uint32_t index, const char16_t* text,
    uint32_t textLength, const char16_t* value, uint32_t valueLength);
/* Removing an option moves the later ones down, so when removing several by index, go from the
   highest to the lowest. */
typedef int32_t ZURA_STDCALL AFChoiceFieldRemoveOptionProc(AFPDField field, uint32_t index);
typedef int32_t ZURA_STDCALL AFChoiceFieldClearOptionsProc(AFPDField field);
typedef int32_t ZURA_STDCALL AFPDDocIsSignedProc(PDDoc doc, PDBool* out);
typedef int32_t ZURA_STDCALL AFSignatureFieldIsBlankProc(AFPDField field, PDBool* out);
/* The reason has no length here and must end with a null character, though it is read back through
   a counted buffer. */
typedef int32_t ZURA_STDCALL AFSignatureFieldSignProc(AFPDField field, const AFSignerRec* signer,
    const char16_t* reason);
typedef int32_t ZURA_STDCALL AFSignatureFieldIsValidProc(AFPDField field, PDBool* out);
/* A separate question from validity: in PDF, changes appended after signing can leave the signed
   bytes intact, so a signature may be valid in a document that has since been modified. */
typedef int32_t ZURA_STDCALL AFSignatureFieldIsDocumentModifiedProc(AFPDField field, PDBool* out);
/* The certificate is raw bytes, so capacity counts bytes and not UTF-16 units as in the text
   getters. */
typedef int32_t ZURA_STDCALL AFSignatureFieldGetCertificateProc(AFPDField field, uint8_t* buffer, uint32_t capacity,
    uint32_t* count);
typedef int32_t ZURA_STDCALL AFSignatureFieldGetRevisionProc(AFPDField field, int32_t* out);
/* Writes to a path instead of returning a document, so the caller opens the saved file itself to
   look at it. */
typedef int32_t ZURA_STDCALL AFSignatureFieldSaveSignedVersionProc(AFPDField field, const char16_t* path);

#ifdef __cplusplus
} /* extern "C" */
#endif
