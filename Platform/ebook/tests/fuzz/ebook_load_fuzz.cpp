// Fuzz targets of the e-book engine's loader and layout. Built with
// EBOOK_FUZZ_EXTENSION (for example "epub") the input is a book of that
// format; without it, the first byte picks the format (plain text, HTML,
// XHTML, FictionBook, EPUB) and the rest is the book. The book is loaded,
// laid out and paginated.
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
#ifdef EBOOK_FUZZ_EXTENSION
    const std::string extension = EBOOK_FUZZ_EXTENSION;
#else
    static const char* const kExtensions[] = {"txt", "html", "xhtml", "fb2", "epub"};
    const std::string extension = kExtensions[data[0] % 5];
    ++data;
    --size;
#endif
    const std::string path = "/tmp/ebook-fuzz-" + std::to_string(getpid()) + "." + extension;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
