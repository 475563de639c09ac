// "BLService" and the thumbnail objects it makes: X(slot, Name, kind,
// (parameters after the object)). A RESERVED slot answers "not
// implemented".
//
// "BLService" hands out the document manager ("DocManager"), the thumbnail
// maker, the annotation service ("BLPDAnnotService"), the application's
// cursor (BLApplicationCursorApi) and the JavaScript subsystem object. Every
// request makes a new service object; the cursor is one for the process.
#pragma once
#include <service-common/SlotLists.h>

#include <cstdint>

#define BL_SERVICE_SLOTS(X)                                                                                            \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, DocManager, ENTRY, (ServiceObject * *object))                                                                 \
    X(2, GetThumbnailMaker, ENTRY, (ServiceObject * *object))                                                          \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, GetPDAnnotService, ENTRY, (ServiceObject * *object))                                                          \
    X(8, GetCursor, ENTRY, (ServiceObject * *object))                                                                  \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, Reserved12, RESERVED, ())                                                                                    \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, Reserved14, RESERVED, ())                                                                                    \
    X(15, Reserved15, RESERVED, ())                                                                                    \
    X(16, Reserved16, RESERVED, ())                                                                                    \
    X(17, Reserved17, RESERVED, ())                                                                                    \
    X(18, Reserved18, RESERVED, ())                                                                                    \
    X(19, GetJavaScriptSubsystem, ENTRY, (ServiceObject * *object))

namespace BLThumbnailApi {

// The largest size of a thumbnail, in pixels.
struct ThumbnailSize {
    int32_t width;
    int32_t height;
};

} // namespace BLThumbnailApi

// "BLThumbnailMaker": MakeThumbnail draws page `index` of a "BLDocument" on
// white into an image of at most the given size, aspect kept.
#define BL_THUMBNAIL_MAKER_SLOTS(X)                                                                                    \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, MakeThumbnail, ENTRY,                                                                                         \
        (ServiceObject * document, int32_t index, const ThumbnailSize* size, ServiceObject** image))

// "BLThumbnailImage": GetSize writes the width and the height (two words);
// WritePng writes the image as a PNG file.
#define BL_THUMBNAIL_IMAGE_SLOTS(X)                                                                                    \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, GetSize, ENTRY, (int32_t * size))                                                                             \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, WritePng, ENTRY, (const char16_t* path))

namespace BLServiceApi {
SO_DECLARE_SLOTS("BLService", BL_SERVICE_SLOTS)
} // namespace BLServiceApi

// "BLJavaScriptSubsystem": Start checks that the JavaScript engine and the
// documents' contexts both answer.
#define BL_JAVASCRIPT_SUBSYSTEM_SLOTS(X) X(0, Start, ENTRY, ())
namespace BLJavaScriptSubsystemApi {
SO_DECLARE_SLOTS("BLJavaScriptSubsystem", BL_JAVASCRIPT_SUBSYSTEM_SLOTS)
} // namespace BLJavaScriptSubsystemApi

namespace BLThumbnailApi {
namespace maker {
SO_DECLARE_SLOTS("BLThumbnailMaker", BL_THUMBNAIL_MAKER_SLOTS)
} // namespace maker
namespace image {
SO_DECLARE_SLOTS("BLThumbnailImage", BL_THUMBNAIL_IMAGE_SLOTS)
} // namespace image
} // namespace BLThumbnailApi
