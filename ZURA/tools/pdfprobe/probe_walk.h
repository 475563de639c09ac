// The places a page draws from besides its own content: form XObjects,
// tiling patterns, the procedures of Type 3 fonts and the appearance streams
// of its annotations, each with resources of its own. The listings of fonts,
// images, shadings and text walk them, as pdffonts and pdfimages do.
#pragma once

#include <functional>
#include <set>
#include <vector>

namespace Core {
class IPDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFPage;
} // namespace Core

namespace pdfprobe {

// Which annotations count: every one with an appearance, or only those a
// viewer draws on screen (neither Hidden nor NoView).
enum class Annotations { All, Shown };

// The normal appearance stream of each annotation of the page, as the page's
// annotation array holds it (a reference, usually): /AP /N, or the entry of
// /N that /AS names (the only entry when /AS is missing). Annotations
// without one are left out.
std::vector<Core::PDFObject*> AnnotationAppearances(const Core::PDFPage& page, Core::IPDFFile& file, Annotations which);

// Every resource dictionary a page draws from: its own, those of the forms,
// tiling patterns and Type 3 fonts they name, at any depth, and those of its
// annotations' appearances. Each is handed to the visitor once per walker,
// also when several places share it (and a form that draws itself ends).
class ResourceWalker {
public:
    using Visitor = std::function<void(Core::PDFObjectDictionary& resources)>;

    ResourceWalker(Core::IPDFFile& file, Visitor visit) : file_(file), visit_(std::move(visit)) {}

    void WalkPage(const Core::PDFPage& page);
    // A Resources value (a dictionary or a reference to one).
    void Walk(Core::PDFObject* resources, int depth = 0);

private:
    // Walks the Resources of a form, pattern, font or appearance.
    void WalkHolder(Core::PDFObject* holder, int depth);
    bool FirstVisit(const Core::PDFObject* object);

    Core::IPDFFile& file_;
    Visitor visit_;
    std::set<const void*> directVisited_;
    std::set<unsigned> visited_;
};

} // namespace pdfprobe
