// The element that places an XObject ("Do"): what it writes, the name it
// takes from the resources it is written with, its box, and the resolution
// it gives an image from the size it is placed at.
#include "graphics/graphics_test_document.h"

#include "content/RasterImage.h"
#include "cos/OutputBuffer.h"
#include "graphics/ColorSpace.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Image.h"
#include "resources/PageRepository.h"
#include "graphics/XObject.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Core;

namespace {

// What the element writes as the first element of a stream, with the
// resources.
std::string Written(RasterImage& element, const std::shared_ptr<PageRepository>& resources, PDFFile& file)
{
    CMemory_Output_Buffer out;
    WrittenStateStack stack;
    element.Save(out, resources, stack, &file);
    return out.TakeString();
}

CElement_Graphics_State Placed(const Math::Matrix& ctm)
{
    CElement_Graphics_State state;
    state.matrix = ctm;
    return state;
}

std::shared_ptr<XObjectImage> ImageOf(int32_t width, int32_t height)
{
    return std::make_shared<XObjectImage>(std::make_shared<Image>(width, height, 8, ColorSpaceDeviceGray::Get(),
        Image::DecodePairs(), 1, false, false));
}

} // namespace

TEST(RasterImage, WritesTheUseUnderTheNameOfTheResources)
{
    GraphicsDocument doc("raster_write");
    auto resources = std::make_shared<PageRepository>(doc.repository());
    const std::shared_ptr<XObjectImage> image = ImageOf(2, 2);
    struct Case {
        Math::Matrix ctm;
        float lineWidth;
        bool xobject;
        const char* written;
    };
    const Case cases[] = {
        {{}, 1, true, "/X0 Do\n"},
        // Within 0.01 of the identity: no q, cm or Q.
        {{1.009f, 0.005f, -0.009f, 0.991f, 0.009f, -0.009f}, 1, true, "/X0 Do\n"},
        {{200, 0, 0, 100, 50, 60}, 1, true, "q\n200.0000 0.0000 0.0000 100.0000 50.0000 60.0000 cm\n/X0 Do\nQ\n"},
        {{1.02f, 0, 0, 1, 0, 0}, 1, true, "q\n1.0200 0.0000 0.0000 1.0000 0.0000 0.0000 cm\n/X0 Do\nQ\n"},
        // Without an XObject nothing at all, not even the state.
        {{200, 0, 0, 100, 50, 60}, 5, false, ""},
        // Nor with a matrix that holds no number: never "nan" or "inf".
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0, 100, 50, 60}, 5, true, ""},
        {{200, 0, 0, 100, std::numeric_limits<float>::infinity(), 60}, 5, true, ""},
    };
    for (const Case& c : cases) {
        CElement_Graphics_State state = Placed(c.ctm);
        state.lineWidth = c.lineWidth;
        RasterImage element("Old", state, c.xobject ? image : nullptr);
        EXPECT_EQ(Written(element, resources, doc.file()), c.written);
        EXPECT_EQ(element.GetResourceName(), *c.written ? "X0" : "Old");
    }
}

TEST(RasterImage, TheNameIsThatOfTheLastSave)
{
    GraphicsDocument doc("raster_names");
    auto first = std::make_shared<PageRepository>(doc.repository());
    auto second = std::make_shared<PageRepository>(doc.repository());
    second->GetResourceName(ImageOf(1, 1));
    RasterImage element("", CElement_Graphics_State(), ImageOf(1, 1));
    Written(element, first, doc.file());
    EXPECT_EQ(element.GetResourceName(), "X0");
    EXPECT_EQ(Written(element, second, doc.file()), "/X1 Do\n");
    EXPECT_EQ(element.GetResourceName(), "X1");
    EXPECT_EQ(element.GetType(), PageElementType::RasterImage);
}

TEST(RasterImage, LocalBoxIsTheBoxOfTheXObject)
{
    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(Math::Rectangle(0, 0, 100, 50));
    struct Case {
        std::shared_ptr<XObject> xobject;
        Math::Rectangle box;
    };
    const Case cases[] = {
        {form, {0, 0, 100, 50}},
        {ImageOf(3, 3), {0, 0, 1, 1}},
        {std::make_shared<XObjectPostScript>(), {0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Math::Rectangle box = RasterImage("", CElement_Graphics_State(), c.xobject).GetLocalBBox();
        EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}),
            std::vector<float>({c.box.x1, c.box.y1, c.box.x2, c.box.y2}));
    }
    // Placed at twice the size and moved, the page box follows.
    const Math::Rectangle placed = RasterImage("", Placed({2, 0, 0, 2, 10, 10}), form).GetBBox();
    EXPECT_EQ(std::vector<float>({placed.x1, placed.y1, placed.x2, placed.y2}), std::vector<float>({10, 10, 210, 110}));
}

TEST(RasterImage, ResolutionFollowsThePlacedSize)
{
    struct Case {
        Math::Matrix ctm;
        float x;
        float y;
    };
    const Case cases[] = {
        // 1000 x 400 pixels placed 500 x 200 units: 144 dpi both ways.
        {{500, 0, 0, 200, 0, 0}, 144, 144},
        // Mirrored and turned, the size still counts.
        {{500, 0, 0, -200, 0, 200}, 144, 144},
        {{0, 1000, -100, 0, 0, 0}, 72, 288},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<XObjectImage> image = ImageOf(1000, 400);
        RasterImage element("", Placed(c.ctm), image);
        element.UpdateImageResolution();
        EXPECT_FLOAT_EQ(image->GetImage()->GetResolutionX(), c.x);
        EXPECT_FLOAT_EQ(image->GetImage()->GetResolutionY(), c.y);
    }
    // A form is left alone; a matrix of no size changes nothing.
    RasterImage form("", Placed({500, 0, 0, 200, 0, 0}), std::make_shared<XObjectForm>());
    form.UpdateImageResolution();
    const std::shared_ptr<XObjectImage> image = ImageOf(10, 10);
    const float before = image->GetImage()->GetResolutionX();
    RasterImage flat("", Placed({0, 0, 0, 0, 0, 0}), image);
    flat.UpdateImageResolution();
    EXPECT_EQ(image->GetImage()->GetResolutionX(), before);
    // Nor does one that holds no number.
    const float inf = std::numeric_limits<float>::infinity();
    RasterImage unbounded("", Placed({inf, 0, 0, 1, 0, 0}), image);
    unbounded.UpdateImageResolution();
    EXPECT_EQ(image->GetImage()->GetResolutionX(), before);
    EXPECT_EQ(image->GetImage()->GetResolutionY(), before);
}
