// Fuzz target of the e-book engine's loader and layout: the first byte
// picks the format (plain text, HTML, XHTML, FictionBook, EPUB), the rest is
// the book, which is loaded, laid out and paginated.
#include "ebook/Engine.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    static const char* const kExtensions[] = {"txt", "html", "xhtml", "fb2", "epub"};
    const std::string path = "/tmp/ebook-fuzz-" + std::to_string(getpid()) + "." + kExtensions[data[0] % 5];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    ebook::Document document;
    if (document.Load(path) == ebook::LoadOk) {
        document.SetStyleSheet("p { text-indent: 1em; hyphenate: auto } h1 { page-break-before: always }");
        document.Render(562, 732);
        for (int page = 0; page < document.PageCount(); ++page)
            (void)document.PageStart(page);
    }
    std::remove(path.c_str());
    return 0;
}
