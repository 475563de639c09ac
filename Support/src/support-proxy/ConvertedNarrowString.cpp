/*
 * Holds a narrow copy of UTF-16 text, made by calling a converter twice: once without a buffer for
 * the size, once to fill it. text_ is null, points to the inline_ array or owns a heap block, and
 * only the last of these may be deleted.
 */
#include <support-proxy/ConvertedNarrowString.h>

#include <charsetkit/charsetkit.h>

#include <cstring>

ConvertedNarrowString::ConvertedNarrowString(const std::u16string& text)
{
    Convert(&SLConvertUnicodeToACP, text.c_str(), static_cast<uint32_t>(text.size()));
}

ConvertedNarrowString::ConvertedNarrowString(const char16_t* text)
{
    // A null text keeps length 0 and reaches Convert as null, which leaves text_ null, while an
    // empty text gives an empty string.
    uint32_t length = 0;
    while (text != nullptr && length < kMaxTerminatedLength && text[length] != u'\0') {
        ++length;
    }
    Convert(&SLConvertUnicodeToACP, text, length);
}

ConvertedNarrowString::~ConvertedNarrowString()
{
    Clear();
}

void ConvertedNarrowString::Clear()
{
    if (text_ != nullptr && text_ != inline_) {
        delete[] text_;
    }
    text_ = nullptr;
    length_ = 0;
}

int32_t ConvertedNarrowString::Convert(Converter converter, const char16_t* text, uint32_t length)
{
    if (converter == nullptr) {
        return 3;
    }
    Clear();
    if (text == nullptr) {
        return 0;
    }
    if (length == 0) {
        std::memset(inline_, 0, sizeof inline_);
        text_ = inline_;
        return 0;
    }
    uint32_t bytes = 0;
    if (converter(text, length, nullptr, &bytes) != 0) {
        return 0;
    }
    // One byte is kept for the terminator.
    char* buffer = bytes < kInlineBytes - 1 ? inline_ : new char[static_cast<size_t>(bytes) + 1];
    uint32_t written = bytes;
    // A second call that reports more bytes than the first announced would put the terminator
    // outside the buffer, so it counts as a failure.
    if (converter(text, length, buffer, &written) != 0 || written > bytes) {
        if (buffer != inline_) {
            delete[] buffer;
        }
        return 0;
    }
    buffer[written] = '\0';
    text_ = buffer;
    length_ = written;
    return 0;
}
