// Core::PDFPageLabels: the catalog's /PageLabels number tree turned into one
// label text per page when the document loads. Each range of the tree gives
// its pages a numbering style (decimal, roman, letters), a prefix and a first
// number; pages before the first range are numbered from 1.
//
//   Core::PDFPageLabels labels(&file, pageLabelsDictionary, pageCount);
//   labels.GetLabel(1);             // u"i" for a document starting in roman
//   labels.FindPageByLabel(u"iv");  // 4, or -1 when no page has the label
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Core {

class IPDFFile;
class PDFObject;
class PDFObjectDictionary;

class PDFPageLabels {
public:
    // Labels of a document without /PageLabels: none, not loaded.
    explicit PDFPageLabels(IPDFFile* file) : file_(file) {}
    // Reads the /Nums array of the dictionary (a /Kids tree is not
    // followed). A malformed range raises CObjects_Exception ECE_WrongObjectType or ECE_WrongObjectValue.
    PDFPageLabels(IPDFFile* file, const PDFObjectDictionary& labels, int32_t pageCount);

    // The label of a 1-based page: empty when not loaded, the number in
    // decimal for a page past the labels.
    std::u16string GetLabel(int32_t pageNumber) const;
    // The 1-based page of the first page with the label, or -1. Without
    // labels the text is read as a decimal number (leading white space and a
    // sign allowed, stopping at the first other character); text that holds
    // no number, or a number out of range, is not found (-1).
    int32_t FindPageByLabel(const std::u16string& label) const;

    // Appends the labels of pages start + 1 .. end; range is the range
    // dictionary, null for pages before the first range.
    void LoadRange(const PDFObjectDictionary* range, int32_t start, int32_t end);
    // The number n in the style /S names: D, R, r, A, a; any other name
    // gives an empty text, a style that is not a name CObjects_Exception ECE_WrongObjectType.
    static std::u16string MakeNumberingStyledString(const PDFObject* style, int64_t number);

    bool IsLoaded() const { return loaded_; }
    const std::vector<std::u16string>& GetLabels() const { return labels_; }

private:
    bool Load(const PDFObjectDictionary& labels, int32_t pageCount);

    IPDFFile* file_;
    std::vector<std::u16string> labels_;
    bool loaded_ = false;
    // Labels past this count belong to no page; ranges whose keys are out of
    // order would otherwise repeat the document's pages without bound.
    size_t limit_ = 0;
};

// n as an uppercase roman numeral of any length; empty for n <= 0.
std::string RomanNumeral(int64_t number);

} // namespace Core
