// A one-page document whose resource repository the element tests name
// resources in, and helpers that write elements as one content stream.
#pragma once

#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include "content/PageElement.h"
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The object the PDF text stands for (the caller owns it).
inline Core::PDFObject* ParseTestObject(const std::string& text)
{
    Core::MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    Core::PDFObjectParser parser(buffer, nullptr);
    return parser.Load_Object(0, 0).release();
}

struct ElementTestDocument {
    explicit ElementTestDocument(const std::string& name, const std::map<int, std::string>& objects = {})
    {
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>");
        for (const auto& [number, body] : objects)
            writer.Object(number, body);
        EXPECT_TRUE(document.Open(writer.Write(name + ".pdf", "/Root 1 0 R")));
        page = std::make_shared<Core::PageRepository>(*document.GetRepository());
    }

    Core::Repository& repository() { return *document.GetRepository(); }
    Core::PDFFile* file() { return &document.GetFile(); }

    // The elements written one after the other with one stack, as a content
    // writer does; open "q"s stay open unless close is set.
    std::string Write(const std::vector<std::shared_ptr<Core::PageElement>>& elements, bool close = false)
    {
        Core::CMemory_Output_Buffer out;
        Core::WrittenStateStack stack;
        for (const auto& element : elements)
            element->Save(out, page, stack, file());
        if (close)
            Core::CloseOpenStates(out, stack);
        return out.GetString();
    }

    TestDocument document;
    std::shared_ptr<Core::PageRepository> page;
};
