// docprobe shadings FILE: the shadings each page paints, reached through
// the content tables alone: those of `sh` elements and of shading patterns
// filling or stroking paths, in the page's content, its marked content,
// its forms and the cells of its tiling patterns. One line per shading:
//   PAGE TYPE [COUNT]
// COUNT, for mesh shadings only, is the number of vertices of the triangle
// strip (types 4 and 5) or of patches (types 6 and 7), as pdfprobe
// shadings prints it.
#include "docprobe.h"
#include "docprobe_content.h"

#include <ZURA/PDEContentHFT.h>

#include <iostream>

namespace docprobe {

namespace {

HFTTable Read()
{
    return ContentReadTable();
}

// Forms in forms and cells in cells are followed this deep.
constexpr int kMaxDepth = 16;

class ShadingLister {
public:
    explicit ShadingLister(int32_t page) : page_(page) {}

    void Content(PDEContent content, int depth)
    {
        if (content == nullptr || depth > kMaxDepth) {
            return;
        }
        int32_t count = 0;
        HFT_PDE_READ(Read(), PDEContentGetNumElems)(content, &count);
        for (int32_t i = 0; i < count; ++i) {
            Held<PDEElement> element;
            if (HFT_PDE_READ(Read(), PDEContentGetElem)(content, i, &element) != PD_OK) {
                continue;
            }
            int32_t type = 0;
            HFT_PDE_READ(Read(), PDEElementGetType)(element, &type);
            switch (type) {
            case PDE_ELEMENT_MARKED_CONTENT: {
                Held<PDEContent> inner;
                HFT_PDE_READ(Read(), PDEMarkedContentGetContent)(element, &inner);
                Content(inner, depth + 1);
                break;
            }
            case PDE_ELEMENT_SHADING: {
                Held<PDEShading> shading;
                HFT_PDE_READ(Read(), PDEShadingElementGetShading)(element, &shading);
                Print(shading);
                break;
            }
            case PDE_ELEMENT_PATH: Paint(element, depth); break;
            case PDE_ELEMENT_IMAGE: {
                Held<PDEXObject> xobject;
                HFT_PDE_READ(Read(), PDEImageGetXObject)(element, &xobject);
                Held<PDEContent> inner;
                if (xobject != nullptr && HFT_PDE_READ(Read(), PDEFormGetContent)(xobject, &inner) == PD_OK) {
                    Content(inner, depth + 1);
                }
                break;
            }
            default: break;
            }
        }
    }

private:
    // The patterns of a path's fill and stroke colours.
    void Paint(PDEElement path, int depth)
    {
        Held<PDEGState> state;
        HFT_PDE_READ(Read(), PDEElementGetGState)(path, &state);
        for (bool fill : {true, false}) {
            Held<PDEColor> color;
            if (fill) {
                HFT_PDE_READ(Read(), PDEGStateGetFillColor)(state, &color);
            } else {
                HFT_PDE_READ(Read(), PDEGStateGetStrokeColor)(state, &color);
            }
            Held<PDEPattern> pattern;
            if (color == nullptr || HFT_PDE_READ(Read(), PDEColorGetPattern)(color, &pattern) != PD_OK
                || pattern == nullptr) {
                continue;
            }
            int32_t type = 0;
            HFT_PDE_READ(Read(), PDEPatternGetType)(pattern, &type);
            if (type == 2) {
                Held<PDEShading> shading;
                HFT_PDE_READ(Read(), PDEShadingPatternGetShading)(pattern, &shading);
                Print(shading);
            } else if (type == 1) {
                Held<PDEContent> cell;
                HFT_PDE_READ(Read(), PDETilingPatternGetContent)(pattern, &cell);
                Content(cell, depth + 1);
            }
        }
    }

    void Print(PDEShading shading) const
    {
        if (shading == nullptr) {
            return;
        }
        int32_t type = 0;
        HFT_PDE_READ(Read(), PDEShadingGetType)(shading, &type);
        std::cout << page_ << ' ' << type;
        int32_t count = 0;
        switch (type) {
        case 4: HFT_PDE_READ(Read(), PDEFreeFormShadingGetVertexCount)(shading, &count); break;
        case 5: HFT_PDE_READ(Read(), PDELatticeShadingGetVertexCount)(shading, &count); break;
        case 6:
        case 7: HFT_PDE_READ(Read(), PDEPatchShadingGetPatchCount)(shading, &count); break;
        default: std::cout << '\n'; return;
        }
        std::cout << ' ' << count << '\n';
    }

    int32_t page_;
};

} // namespace

int RunShadings(const zura::Invocation& invocation)
{
    const std::vector<std::string>& args = invocation.arguments;
    Document document(args[0], invocation.Password());
    const int32_t pages = document.PageCount();
    for (int32_t i = 0; i < pages; ++i) {
        Held<PDPage> page;
        Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(document.get(), i, &page), "PDDocGetPage");
        Held<PDEContent> content;
        Check(HFT_PDE_READ(Read(), PDPageGetReadOnlyContent)(page, &content), "PDPageGetReadOnlyContent");
        ShadingLister(i + 1).Content(content, 0);
        // Each page's lines leave at once, so that a reader that has seen
        // enough pages can stop the listing of a long file.
        std::cout.flush();
    }
    return 0;
}

} // namespace docprobe
