// The laid-out book: the engine's view of it, the working folder for the
// images and fonts taken out of it, and the page layouts the PDF writer
// places.
#pragma once

#include "folioin/EBookLayout.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ebook {
class Document;
struct Node;
} // namespace ebook

namespace EBook {

// The working folder. Files taken out of the book get fresh names of their
// own, so that two references ending in the same name (or in a name holding
// ".." or a backslash) never share or escape the folder.
class EBookStorage {
public:
    explicit EBookStorage(std::u16string folder);
    virtual ~EBookStorage();

    std::u16string GetImagePath(const ebook::Document& document, const ebook::Node& node);
    void ExtractFont(const ebook::Document& document, const std::string& reference);
    std::u16string WriteStream(const std::string& data, const std::string& reference);

    const std::u16string& Folder() const { return folder_; }
    const std::vector<std::u16string>& Fonts() const { return fonts_; }

private:
    std::u16string folder_;
    std::vector<std::u16string> fonts_;
    std::map<std::string, std::u16string> written_; // book reference -> file
    int counter_ = 0;
};

// Owns the engine's document view; the engine is set up with the page
// fonts, font size and image scaling the converter uses.
class EBookDocViewWrapper {
public:
    EBookDocViewWrapper();
    ~EBookDocViewWrapper();

    ebook::Document& View() { return *view_; }
    bool loaded = false;

private:
    std::unique_ptr<ebook::Document> view_;
};

struct ChildSpanCache;

class EBookManager {
public:
    EBookManager(std::u16string path, int width, int height, std::u16string folder);
    ~EBookManager();

    // 0 loaded, 2 an EPUB with an encryption the engine does not read,
    // anything else failure.
    void SetPageMargins(int left, int top, int right, int bottom);
    int Load();
    // Why the book did not load or lay out, in words; empty when it did.
    std::string LoadMessage() const;
    // Gives the engine the converter's style sheet and marks the book loaded.
    void SetStyleSheet(const std::string& css);
    void Render(int width, int height);
    int PageCount() const;

    std::shared_ptr<EBookPageLayout> GetPageLayout(int page);
    void CollectEmbeddedFonts();
    std::u16string GetFontPath(size_t index) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    EBookDocViewWrapper& Wrapper() { return *view_; }
    EBookStorage& Storage() { return *storage_; }

private:
    std::u16string path_;
    std::shared_ptr<EBookDocViewWrapper> view_;
    std::shared_ptr<EBookStorage> storage_;
    std::unique_ptr<ChildSpanCache> spans_; // of the current layout
    int width_;
    int height_;
};

// The converter's built-in style sheets: the general one, in force for every
// format, and the FictionBook one.
const std::string& GeneralStyleSheet();
const std::string& FictionBookStyleSheet();

} // namespace EBook
