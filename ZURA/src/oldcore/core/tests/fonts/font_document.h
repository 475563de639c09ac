// A one-page test document holding the font objects a test gives, and the
// fonts loaded from it.
#pragma once

#include "doc_test_document.h"
#include "font_test_util.h"
#include "pdf_test_writer.h"

#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace fonttest {

// Runs before the members that need the resource folder.
struct BuildResources {
    BuildResources() { UseBuildResources(); }
};

// A one-page document whose objects 10 and up the test gives.
class FontDocument : BuildResources {
public:
    explicit FontDocument(const std::map<int, std::string>& objects)
    {
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>");
        for (const auto& [number, body] : objects)
            writer.Object(number, body);
        static int counter = 0;
        // Tests of this file run as separate processes at once: the process
        // id keeps their files apart.
        const std::string name = "fonts-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pdf";
        EXPECT_TRUE(document.Open(writer.Write(name, "/Root 1 0 R")));
    }

    // The font the factory makes of object number, not loaded.
    std::shared_ptr<Core::FontResource> Create(int number)
    {
        Core::PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        return Core::FontResource::Create(*document.GetRepository(), &freeType, &reference);
    }

    // The font of object number, loaded.
    std::shared_ptr<Core::FontResource> Font(int number)
    {
        Core::PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        auto font = Create(number);
        if (font)
            font->Load(&reference, *document.GetRepository(), nullptr);
        return font;
    }

    std::string LoadError(int number)
    {
        try {
            Font(number);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    TestDocument document;
    Core::CFree_Type freeType;
};

inline std::string Stream(const std::string& dictionary, const std::string& bytes)
{
    return "<<" + dictionary + "/Length " + std::to_string(bytes.size()) + ">>stream\n" + bytes + "\nendstream";
}

} // namespace fonttest
