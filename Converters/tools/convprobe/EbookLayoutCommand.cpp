// zura debug converter ebook-layout BOOK [--page N] [--text]
//
// Lays an e-book out as the e-book converter does (Letter pages, margins 25
// and 30, the general style sheet) and prints "load R"; then "font FILE" per
// embedded font taken out of the book, "pages N", and per page (from 0, or
// only page N) "page I" and its records: the filled rectangles
//   rect X Y W H AARRGGBB
// then per layout line its objects and links:
//   text X Y SIZE STYLE AARRGGBB FAMILY<TAB>TEXT
//   image X Y W H FILE                    (FILE: its name in the working folder)
//   link OWNER TYPE START END TARGET      (TARGET: the page, or the URI)
// With --text only "page I" and one line of text per layout line.
// Exit 0 when the book loads and lays out, 1 when it does not (the cause on
// stderr), 2 on a usage error.
#include "converter/PathFunctions.h"
#include "charsetkit/Paths.h"
#include "charsetkit/Strings.h"
#include "folioin/EBookManager.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr int kPageWidth = 612;
constexpr int kPageHeight = 792;
constexpr int kMarginLeft = 25, kMarginTop = 30, kMarginRight = 25, kMarginBottom = 30;

void PrintPage(int index, const EBook::EBookPageLayout& layout, bool textOnly)
{
    std::printf("page %d\n", index);
    if (!textOnly)
        for (const auto& rect : layout.rects)
            std::printf("rect %d %d %d %d %08x\n", rect->x, rect->y, rect->width, rect->height, rect->colour);
    for (const auto& line : layout.lines) {
        if (textOnly) {
            std::u16string text;
            for (const auto& object : line->objects)
                if (object->type == 1)
                    text += static_cast<const EBook::EBookText&>(*object).text;
            while (!text.empty() && text.back() == u' ')
                text.pop_back();
            std::printf("%s\n", charsetkit::Utf8Replacing(text).c_str());
            continue;
        }
        for (const auto& object : line->objects) {
            if (object->type == 1) {
                const auto& text = static_cast<const EBook::EBookText&>(*object);
                std::printf("text %d %d %d %d %08x %s\t%s\n", text.x, text.y, text.size, text.style, text.colour,
                    text.family.c_str(), charsetkit::Utf8Replacing(text.text).c_str());
            } else {
                const auto& image = static_cast<const EBook::EBookImage&>(*object);
                // The file's name in the working folder: the folder itself is
                // new on every run.
                std::printf("image %d %d %d %d %s\n", image.x, image.y, image.width, image.height,
                    charsetkit::NativePath(image.path).filename().c_str());
                if (image.link)
                    std::printf("link %d %d %d %d %s\n", image.link->owner, image.link->type, image.link->start,
                        image.link->end,
                        image.link->type == 1 ? std::to_string(image.link->page).c_str()
                                              : charsetkit::Utf8Replacing(image.link->uri).c_str());
            }
        }
        for (const auto& link : line->links)
            std::printf("link %d %d %d %d %s\n", link->owner, link->type, link->start, link->end,
                link->type == 1 ? std::to_string(link->page).c_str() : charsetkit::Utf8Replacing(link->uri).c_str());
    }
}

} // namespace

int EbookLayout(const std::string& book, std::optional<int> onlyPage, bool textOnly)
{
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    const std::u16string folder = Converter::MakeTempFilePath(charsetkit::WidePath(temp), u"ebook");
    EBook::EBookManager manager(charsetkit::WidePath(book), kPageWidth, kPageHeight, folder);
    manager.SetPageMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    const int result = manager.Load();
    std::printf("load %d\n", result);
    if (result != 0) {
        std::fprintf(stderr, "zura debug converter ebook-layout: %s: %s\n", book.c_str(),
            manager.LoadMessage().empty() ? "the book does not load" : manager.LoadMessage().c_str());
        return 1;
    }
    manager.SetStyleSheet(EBook::GeneralStyleSheet());
    manager.CollectEmbeddedFonts();
    for (size_t i = 0; !manager.GetFontPath(i).empty(); ++i)
        std::printf("font %s\n", charsetkit::NativePath(manager.GetFontPath(i)).filename().c_str());
    manager.Render(kPageWidth - kMarginLeft - kMarginRight, kPageHeight - kMarginTop - kMarginBottom);
    const int pages = manager.PageCount();
    // A layout that failed (the book needed more memory than there is)
    // leaves no pages and says why.
    if (!manager.LoadMessage().empty()) {
        std::fprintf(stderr, "zura debug converter ebook-layout: %s: %s\n", book.c_str(),
            manager.LoadMessage().c_str());
        return 1;
    }
    std::printf("pages %d\n", pages);
    for (int page = 0; page < pages; ++page) {
        if (onlyPage && *onlyPage != page)
            continue;
        PrintPage(page, *manager.GetPageLayout(page), textOnly);
    }
    return 0;
}
