// Selections on a document view as their callers reach them: the selection
// service and its factories, a selection ("BLSelection"), and the text
// selection service with its document text selection factories.
#pragma once
#include "DocumentView.h"

#include <ZURA/PDEContentHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// "BLSelectionService": the selection factories by the atom of the
// selection type's name; CreateSelection asks the type's factory for a new
// selection.
#define BL_SELECTION_SERVICE_SLOTS(X)                                                                                  \
    X(0, RegisterSelectionFactory, ENTRY, (int32_t type, ServiceObject * factory))                                     \
    X(1, UnregisterSelectionFactory, ENTRY, (int32_t type))                                                            \
    X(2, CreateSelection, ENTRY, (int32_t type, ServiceObject * *out))
namespace BLSelectionServiceApi {
constexpr const char* kServiceName = "BLSelectionService";
SO_DECLARE_SLOTS("BLSelectionService", BL_SELECTION_SERVICE_SLOTS)
} // namespace BLSelectionServiceApi

// "BLSelectionFactory": makes a selection of the type it is registered for.
#define BL_SELECTION_FACTORY_SLOTS(X) X(0, CreateSelection, ENTRY, (ServiceObject * *out))
namespace BLSelectionFactoryApi {
SO_DECLARE_SLOTS("BLSelectionFactory", BL_SELECTION_FACTORY_SLOTS)
} // namespace BLSelectionFactoryApi

// A selection ("BLSelection"): Init takes the document and the selection's
// own data; HitTest answers whether a point of a page is in the selection;
// GetDestination the page and rectangle to show it at; GetNumQuads and
// GetQuadPoints its quadrilaterals, eight numbers each. The three events
// are never raised.
#define BL_SELECTION_SLOTS(X)                                                                                          \
    X(0, GetType, ENTRY, (int32_t * out))                                                                              \
    X(1, Init, ENTRY, (ServiceObject * document, void* data))                                                          \
    X(2, Done, ENTRY, ())                                                                                              \
    X(3, GetSelectionData, ENTRY, (void* data))                                                                        \
    X(4, HitTest, ENTRY, (int32_t page, const float* point, uint8_t* out))                                             \
    X(5, Draw, ENTRY, (ServiceObject * target, int32_t page))                                                          \
    X(6, DrawHighlight, ENTRY, (void* first, void* second))                                                            \
    X(7, GetDestination, ENTRY, (int32_t * page, float* rect))                                                         \
    X(8, GetProperties, ENTRY, (void* properties))                                                                     \
    X(9, OnChanged, EVENT, ())                                                                                         \
    X(12, OnShown, EVENT, ())                                                                                          \
    X(15, OnHidden, EVENT, ())                                                                                         \
    X(18, GetNumQuads, ENTRY, (int32_t * out))                                                                         \
    X(19, GetQuadPoints, ENTRY, (float* quads))
namespace BLSelectionApi {
SO_DECLARE_SLOTS("BLSelection", BL_SELECTION_SLOTS)
} // namespace BLSelectionApi

// "BLTextSelectionService": a text selection between two character
// positions of a document, and the document text selection factories by the
// atom of their names; CreateAndSetDocumentTextSelection asks the named
// factory to select the view's document text.
#define BL_TEXT_SELECTION_SERVICE_SLOTS(X)                                                                             \
    X(0, CreateTextSelection, ENTRY,                                                                                   \
        (ServiceObject * document, PDECharIterator first, PDECharIterator second, ServiceObject * *out))               \
    X(1, CreateAndSetDocumentTextSelection, ENTRY, (int32_t name, ServiceObject * view))                               \
    X(2, RegisterDocumentTextSelectionFactory, ENTRY, (int32_t name, ServiceObject * factory))                         \
    X(3, UnregisterDocumentTextSelectionFactory, ENTRY, (int32_t name))
namespace BLTextSelectionServiceApi {
constexpr const char* kServiceName = "BLTextSelectionService";
SO_DECLARE_SLOTS("BLTextSelectionService", BL_TEXT_SELECTION_SERVICE_SLOTS)
} // namespace BLTextSelectionServiceApi

// "BLDocumentTextSelectionFactory": selects the text of the view's document.
#define BL_DOCUMENT_TEXT_SELECTION_FACTORY_SLOTS(X)                                                                    \
    X(0, CreateAndSetDocumentTextSelection, ENTRY, (ServiceObject * view))
namespace BLDocumentTextSelectionFactoryApi {
SO_DECLARE_SLOTS("BLDocumentTextSelectionFactory", BL_DOCUMENT_TEXT_SELECTION_FACTORY_SLOTS)
} // namespace BLDocumentTextSelectionFactoryApi
