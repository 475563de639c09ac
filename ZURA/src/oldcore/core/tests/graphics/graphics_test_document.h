// A one-page document whose other objects (numbered from 10) the test
// states, for loading functions and colour spaces through the document's
// file and repository, and for saving new objects into a file.
#pragma once

#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include "base/CoreStrings.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct GraphicsDocument {
    explicit GraphicsDocument(const std::string& name, const std::map<int, std::string>& objects = {},
        const std::string& pageEntries = "")
    {
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]" + pageEntries + "/Annots 9 0 R>>");
        // A holder the saved objects are listed in (see SaveWith).
        writer.Object(9, "[]");
        for (const auto& [number, body] : objects)
            writer.Object(number, body);
        path = writer.Write(name + ".pdf", "/Root 1 0 R");
        EXPECT_TRUE(document.Open(path));
    }

    Core::PDFFile& file() { return document.GetFile(); }
    Core::Repository& repository() { return *document.GetRepository(); }
    Core::PDFObject* Object(int number) { return file().LoadObjByRef(Core::PDFObjectReference(number, 0)); }

    // Lists the objects in object 9, which the page names, so that a full
    // save keeps them, and saves the document under the test's binary folder.
    std::string SaveWith(const std::string& name, const std::vector<std::unique_ptr<Core::PDFObject>>& objects)
    {
        auto list = std::make_shared<Core::PDFObjectArray>();
        for (const auto& object : objects)
            list->Add(*object);
        file().UpdateObject(9, list);
        const std::string out = std::string(ZURA_TEST_BINARY_DIR) + "/" + name + ".pdf";
        EXPECT_EQ(document.Save(Core::Utf8ToWString(out), false, nullptr, {}), Core::Document::SaveOk);
        return out;
    }

    std::string path;
    TestDocument document;
};
