#include "GettingStartedView.h"

#include <strings.h>

namespace Welcomepane {
namespace {

constexpr const char* kSourceToken = "__l_o_c_a_l_e__t_o_k_e_n__";
// Keys longer than this are cut: translation keys are short names.
constexpr size_t kMaxKeyLength = 260;

std::string FirstText(const uiengine::Document& page, const char* selector)
{
    uiengine::Element* e = page.SelectFirst(selector);
    return e ? e->text() : std::string();
}

} // namespace

size_t TranslatePage(uiengine::Document& page, const Translator& translate)
{
    size_t changed = 0;
    for (uiengine::Element* e : page.Select("[localize]")) {
        std::string source = e->Attribute(kSourceToken).value_or("");
        if (source.empty()) {
            if (e->text().empty())
                continue;
            source = e->text();
            e->SetAttribute(kSourceToken, source);
        }
        std::string key = e->Attribute("localize").value_or("");
        if (key.size() > kMaxKeyLength)
            key.resize(kMaxKeyLength);
        e->SetText(translate(key, source));
        ++changed;
    }
    for (uiengine::Document* frame : page.FrameDocuments())
        changed += TranslatePage(*frame, translate);
    return changed;
}

size_t FillBrandVariables(uiengine::Document& page, const BrandTexts& brand)
{
    size_t filled = 0;
    for (uiengine::Element* e : page.Select("[dvar]")) {
        const std::string name = e->Attribute("dvar").value_or("");
        const std::string* text = nullptr;
        if (strcasecmp(name.c_str(), "ProductName") == 0)
            text = &brand.productName;
        else if (strcasecmp(name.c_str(), "BrandName") == 0)
            text = &brand.brandName;
        else if (strcasecmp(name.c_str(), "CompanyName") == 0)
            text = &brand.companyName;
        else if (strcasecmp(name.c_str(), "LegalCopyright") == 0)
            text = &brand.legalCopyright;
        if (text == nullptr)
            continue;
        e->SetText(*text);
        ++filled;
    }
    return filled;
}

std::string PageTitle(const uiengine::Document& page, const std::string& product)
{
    std::string title = FirstText(page, "head > #wnd-title");
    if (!title.empty())
        return title;
    const std::string head = FirstText(page, "head > title");
    if (!head.empty())
        return product + " - " + head;
    return FirstText(page, "body .TitleDiv");
}

void ModalShade::On(uiengine::Document& page, bool ready)
{
    if (shaded_)
        return;
    if (ready) {
        page.CallBehaviorMethod(page.SelectFirst("body"), "shade_enter", "");
        if (uiengine::Element* parent = page.SelectFirst("#ShadowParentDiv"))
            parent->SetAttribute("darkness", "");
    }
    shaded_ = true;
}

void ModalShade::Off(uiengine::Document& page, bool ready)
{
    if (!shaded_ || !ready)
        return;
    if (uiengine::Element* parent = page.SelectFirst("#ShadowParentDiv"))
        parent->RemoveAttribute("darkness");
    for (uiengine::Element* shadow : page.Select("#ShadowParentDiv > #ShadowDiv"))
        shadow->SetStyleAttribute("visibility", "collapse");
    page.CallBehaviorMethod(page.SelectFirst("body"), "shade_leave", "");
    shaded_ = false;
}

} // namespace Welcomepane
