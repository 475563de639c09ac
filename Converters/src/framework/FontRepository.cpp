#include "converter/FontRepository.h"

#include "fonts/SystemFonts.h"

#include <initializer_list>
#include <set>
#include <string_view>

namespace Converter {

namespace {

constexpr char16_t kSerifFallback[] = u"Times New Roman";
constexpr char16_t kSansFallback[] = u"Arial";
constexpr char16_t kFixedFallback[] = u"Courier New";

bool NameHas(const std::u16string& name, std::initializer_list<std::u16string_view> parts)
{
    for (const std::u16string_view part : parts) {
        if (name.find(part) != std::u16string::npos)
            return true;
    }
    return false;
}

// TeX's own fonts by their short names: Computer Modern (CMR10, CMBX12,
// CMTI10, cmmi10 ...), cm-super's (SFRM1000, SFBX1200 ...) and the EC
// fonts' (ecrm1000): all of them a roman family unless the name says
// typewriter or sans (asked before this).
bool IsTeXRomanName(std::u16string_view name)
{
    if (name.size() > 7 && name[6] == u'+')
        name.remove_prefix(7);
    // A short name of letters that ends in its design size: CMBX12, ecrm1000.
    const auto letterOrDigit = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    };
    if (name.empty() || name.size() > 10 || name.back() < u'0' || name.back() > u'9')
        return false;
    for (const char16_t c : name) {
        if (!letterOrDigit(c))
            return false;
    }
    for (const std::u16string_view family : {u"CM", u"cm", u"EC", u"ec"}) {
        if (name.size() > family.size() + 1 && name.substr(0, family.size()) == family &&
            ((name[family.size()] >= u'A' && name[family.size()] <= u'Z') ||
                (name[family.size()] >= u'a' && name[family.size()] <= u'z')))
            return true;
    }
    for (const std::u16string_view superFamily : {u"SFRM", u"SFBX", u"SFTI", u"SFSL", u"SFCC", u"SFBI", u"SFXC"}) {
        if (name.substr(0, superFamily.size()) == superFamily)
            return true;
    }
    return false;
}

// The fallback for a font nothing installed stands in for. TeX fonts carry
// no serif flag (their descriptors say only "symbolic"), so the name is
// asked first: the typewriter and monospaced names, then the sans-serif
// names (before the serif ones, which "SansSerif" would also match), then
// the serif names; the flags decide for a name that says nothing.
std::u16string FallbackFor(const std::u16string& name, bool serif, bool fixedPitch)
{
    if (fixedPitch || NameHas(name, {u"Courier", u"Mono", u"mono", u"NimbusMon", u"CMTT", u"cmtt", u"CMITT",
                                        u"CMSLTT", u"SFTT", u"ectt", u"Typewriter", u"Consol"}))
        return kFixedFallback;
    if (NameHas(name, {u"Sans", u"sans", u"Helvetica", u"Arial", u"CMSS", u"cmss", u"SFSS", u"ecss", u"Gothic",
                          u"Grotesk", u"Verdana"}))
        return kSansFallback;
    if (NameHas(name, {u"Roman", u"Rom", u"Times", u"CMR", u"cmr", u"Serif", u"serif"}) || IsTeXRomanName(name))
        return kSerifFallback;
    return serif ? kSerifFallback : kSansFallback;
}

bool IsPunctuation(char16_t c)
{
    const bool letterOrDigit = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    return c >= 0x20 && c <= 0x7E && !letterOrDigit;
}

// Six capital letters and a plus sign before a name: the prefix a subset
// font carries. The name after it has at least one character and no line
// break.
bool HasSubsetPrefix(const std::u16string& name)
{
    if (name.size() < 8 || name[6] != u'+')
        return false;
    for (size_t i = 0; i < 6; ++i) {
        if (name[i] < u'A' || name[i] > u'Z')
            return false;
    }
    for (size_t i = 7; i < name.size(); ++i) {
        if (name[i] == u'\n' || name[i] == u'\r' || name[i] == 0x2028 || name[i] == 0x2029 || name[i] == 0x85)
            return false;
    }
    return true;
}

} // namespace

std::u16string RemovePunctuation(const std::u16string& text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (const char16_t c : text) {
        if (!IsPunctuation(c))
            kept += c;
    }
    return kept;
}

FontRepository::FontRepository(const std::vector<std::u16string>& installedNames)
{
    // In name order, so that of two names with one key the first stays.
    const std::set<std::u16string> names(installedNames.begin(), installedNames.end());
    for (const auto& name : names)
        installed_.emplace(RemovePunctuation(name), name);
}

std::u16string FontRepository::GetFontName(const std::u16string& pdfName, bool serif, bool symbolic, bool fixedPitch)
{
    const std::u16string name = HasSubsetPrefix(pdfName) ? pdfName.substr(7) : pdfName;
    const std::u16string fallback = FallbackFor(name, serif, fixedPitch);
    if (symbolic && name.find(u"Symbol") != std::u16string::npos) {
        resolved_[name] = fallback;
        return fallback;
    }
    if (const auto cached = resolved_.find(name); cached != resolved_.end())
        return cached->second;

    const std::u16string key = RemovePunctuation(name);
    std::u16string result = fallback;
    if (const auto exact = installed_.find(key); exact != installed_.end()) {
        result = exact->second;
    } else {
        for (const auto& [installedKey, installedName] : installed_) {
            if (installedKey.find(key) != std::u16string::npos) {
                result = installedName;
                break;
            }
        }
    }
    resolved_[name] = result;
    return result;
}

std::shared_ptr<FontRepository> CreateFontRepository()
{
    std::vector<std::u16string> names;
    if (const std::shared_ptr<Core::SystemFonts> fonts = Core::GetSystemFonts()) {
        for (const Core::SystemFonts::FontEntry& entry : fonts->GetFonts())
            names.push_back(entry.family);
    }
    return std::make_shared<FontRepository>(names);
}

} // namespace Converter
