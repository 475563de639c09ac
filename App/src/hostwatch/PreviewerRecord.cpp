/*
 * Converts a PreviewerSwitcherContext to the XML text of a Boost archive and back, carried as
 * UTF-16. Writing serializes into a wide stream and then splits large code points into surrogate
 * pairs. Reading refuses NUL, joins the pairs, checks the sequence of element names and only then
 * lets Boost parse the text. The serialize templates serve both directions, so a change to their
 * fields must be matched in the list inside CheckElements. Text that does not fit is reported by
 * an exception, never by a partly filled record.
 */
#include <hostwatch/PreviewerSwitcherContext.h>

#include <boost/archive/xml_wiarchive.hpp>
#include <boost/archive/xml_woarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include <iterator>
#include <sstream>
#include <stdexcept>

namespace Hostwatch {

template <class Archive>
void SessionIdContext::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("SessionId", SessionId);
}

template <class Archive>
void PreviewerSwitcherContext::serialize(Archive& archive, unsigned /*version*/)
{
    // The order of these lines is the order of the elements in the text; CheckElements accepts no
    // other.
    archive& boost::serialization::make_nvp("IE", IE);
    archive& boost::serialization::make_nvp("Outlook", Outlook);
    archive& boost::serialization::make_nvp("SessionIdContext", SessionIdContext);
}

namespace {

// wchar_t holds whole code points here; the wire carries UTF-16.
std::wstring ToWide(const std::u16string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        const char32_t unit = text[index];
        if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < text.size() && text[index + 1] >= 0xDC00
            && text[index + 1] < 0xE000) {
            // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of the index skips the low half.
            wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[index + 1] - 0xDC00)));
            ++index;
        } else {
            // A surrogate without its partner is kept as it is, and FromWide would write the same
            // unit back.
            wide.push_back(static_cast<wchar_t>(unit));
        }
    }
    return wide;
}

std::u16string FromWide(const std::wstring& wide)
{
    std::u16string text;
    text.reserve(wide.size());
    for (wchar_t character : wide) {
        const auto point = static_cast<char32_t>(character);
        if (point >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(point));
        }
    }
    return text;
}

// The archive reader checks the names of end tags only; the record's
// elements, start and end, must be these, in this order.
void CheckElements(const std::wstring& text)
{
    static const wchar_t* const kExpected[] = {L"boost_serialization", L"val", L"IE", L"/IE", L"Outlook", L"/Outlook",
        L"SessionIdContext", L"SessionId", L"/SessionId", L"/SessionIdContext", L"/val", L"/boost_serialization"};
    size_t next = 0;
    for (size_t open = text.find(L'<'); open != std::wstring::npos; open = text.find(L'<', open + 1)) {
        // The XML declaration and the DOCTYPE are not elements, so they do not advance the
        // expected position.
        if (open + 1 < text.size() && (text[open + 1] == L'?' || text[open + 1] == L'!')) {
            continue;
        }
        size_t end = open + 1;
        while (end < text.size() && text[end] != L'>' && text[end] != L' ' && text[end] != L'\t' && text[end] != L'\r'
            && text[end] != L'\n' && text[end] != L'/') {
            ++end;
        }
        // The scan above stops at once on the slash of an end tag. Stepping over it keeps the
        // slash in the name, so "</IE>" yields "/IE". The short form "<IE/>" yields only "IE" and
        // fails at the next tag, where "/IE" is expected.
        if (end == open + 1 && end < text.size() && text[end] == L'/') {
            ++end;
            while (end < text.size() && text[end] != L'>' && text[end] != L' ') {
                ++end;
            }
        }
        const std::wstring name = text.substr(open + 1, end - open - 1);
        if (next >= std::size(kExpected) || name != kExpected[next]) {
            throw std::invalid_argument("The previewer record has an unexpected element.");
        }
        ++next;
    }
    // Text that ends early has matched so far but not reached the last name; empty text ends up
    // here too.
    if (next != std::size(kExpected)) {
        throw std::invalid_argument("The previewer record is incomplete.");
    }
}

} // namespace

std::u16string WritePreviewerRecord(const PreviewerSwitcherContext& record)
{
    std::wostringstream stream;
    {
        // The archive writes its closing tag in its destructor, so this scope must end before the
        // stream is read.
        boost::archive::xml_woarchive archive(stream);
        archive << boost::serialization::make_nvp("val", record);
    }
    return FromWide(stream.str());
}

PreviewerSwitcherContext ReadPreviewerRecord(const std::u16string& text)
{
    if (text.find(u'\0') != std::u16string::npos) {
        throw std::invalid_argument("The previewer record holds a NUL character.");
    }
    const std::wstring wide = ToWide(text);
    CheckElements(wide);
    std::wistringstream stream(wide);
    PreviewerSwitcherContext record;
    boost::archive::xml_wiarchive archive(stream);
    archive >> boost::serialization::make_nvp("val", record);
    return record;
}

} // namespace Hostwatch
