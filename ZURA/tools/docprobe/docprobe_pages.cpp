// The page commands of docprobe: boxes and annots.
//   boxes FILE: every box of every page, as pdfinfo -box prints them.
//   annots FILE: one line per annotation of the page's list as the tables
//     give it: PAGE SUBTYPE X0 Y0 X1 Y1 F, pages from 1, the rectangle
//     normalised with two decimals, SUBTYPE "-" for a kind without a name.
#include "docprobe.h"

#include <ZURA/DocgraphAnnotHFT.h>

#include <atom/atom.h>

#include <cstdio>
#include <iostream>

namespace docprobe {

namespace {

// A handle given back through the shared release entry when it goes.
template <class Handle>
class Held {
public:
    Held() = default;
    // Runs when the scope ends, also when an exception unwinds it, so a page got before a failing
    // call is still given back. A handle that was never filled in is still null and is skipped.
    ~Held()
    {
        if (handle_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(handle_);
        }
    }
    // A copy would give the same handle back twice, so copying is barred; this also leaves the
    // class without a move.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Hands a table call the address to write the new handle into. It releases nothing first, so
    // it is meant for one use per object; the loops below make a fresh Held in each pass.
    Handle* out() { return &handle_; }
    Handle get() const { return handle_; }

private:
    Handle handle_ = nullptr;
};

std::string AtomText(int32_t atom)
{
    const char* text = nullptr;
    // RunAnnots starts its subtype at -1, which skips the lookup. A failed lookup or a null text
    // gives the same "-", so the column is filled and the numbers after it keep their places.
    if (atom == -1 || SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
        return "-";
    }
    return text;
}

} // namespace

int RunBoxes(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        throw UsageError("expected one FILE");
    }
    Document document(args[0], std::nullopt);
    HFTTable table = Docgraph();
    int32_t count = 0;
    Check(HFT_DOCGRAPH(table, PDDocGetPageCount)(document.get(), &count), "PDDocGetPageCount");
    using BoxGetter = int32_t ZURA_STDCALL(PDPage, SLRectF*);
    // The five getters share one signature, so a single loop can serve them; the order here is the
    // order of the printed lines, and the label also names the getter in a failed Check.
    const std::pair<const char*, BoxGetter*> boxes[] = {{"MediaBox:", HFT_DOCGRAPH(table, PDPageGetMediaBox)},
        {"CropBox:", HFT_DOCGRAPH(table, PDPageGetCropBox)}, {"BleedBox:", HFT_DOCGRAPH(table, PDPageGetBleedBox)},
        {"TrimBox:", HFT_DOCGRAPH(table, PDPageGetTrimBox)}, {"ArtBox:", HFT_DOCGRAPH(table, PDPageGetArtBox)}};
    for (int32_t i = 0; i < count; ++i) {
        Held<PDPage> page;
        Check(HFT_DOCGRAPH(table, PDDocGetPage)(document.get(), i, page.out()), "PDDocGetPage");
        for (const auto& [label, getter] : boxes) {
            SLRectF box{};
            Check(getter(page.get(), &box), label);
            char line[128];
            // The table counts pages from 0 and the output from 1, so i = 0 prints as "Page    1".
            // The label is padded to ten characters to keep the columns aligned.
            std::snprintf(line, sizeof line, "Page %4d %-10s%9.2f%9.2f%9.2f%9.2f", i + 1, label,
                static_cast<double>(box.left), static_cast<double>(box.bottom), static_cast<double>(box.right),
                static_cast<double>(box.top));
            std::cout << line << '\n';
        }
    }
    return 0;
}

int RunAnnots(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        throw UsageError("expected one FILE");
    }
    Document document(args[0], std::nullopt);
    HFTTable table = Docgraph();
    int32_t pages = 0;
    Check(HFT_DOCGRAPH(table, PDDocGetPageCount)(document.get(), &pages), "PDDocGetPageCount");
    for (int32_t i = 0; i < pages; ++i) {
        Held<PDPage> page;
        Check(HFT_DOCGRAPH(table, PDDocGetPage)(document.get(), i, page.out()), "PDDocGetPage");
        int32_t count = 0;
        Check(HFT_DOCGRAPH(table, PDPageGetAnnotCount)(page.get(), &count), "PDPageGetAnnotCount");
        for (int32_t k = 0; k < count; ++k) {
            // Declared inside the page's scope, so the annotation is given back before the page it
            // came from.
            Held<PDAnnot> annot;
            Check(HFT_DOCGRAPH(table, PDPageGetAnnot)(page.get(), k, annot.out()), "PDPageGetAnnot");
            int32_t subtype = -1;
            SLRectF rect{};
            uint32_t flags = 0;
            Check(HFT_DOCGRAPH(table, PDAnnotGetSubtype)(annot.get(), &subtype), "PDAnnotGetSubtype");
            Check(HFT_DOCGRAPH(table, PDAnnotGetRect)(annot.get(), &rect), "PDAnnotGetRect");
            Check(HFT_DOCGRAPH(table, PDAnnotGetFlags)(annot.get(), &flags), "PDAnnotGetFlags");
            char line[256];
            // The string AtomText returns is a temporary that lives until this whole call ends, so
            // c_str() stays valid while the line is formatted.
            std::snprintf(line, sizeof line, "%d %s %.2f %.2f %.2f %.2f %u", i + 1, AtomText(subtype).c_str(),
                static_cast<double>(rect.left), static_cast<double>(rect.bottom), static_cast<double>(rect.right),
                static_cast<double>(rect.top), flags);
            std::cout << line << '\n';
        }
    }
    return 0;
}

} // namespace docprobe
