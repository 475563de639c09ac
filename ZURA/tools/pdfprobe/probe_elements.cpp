// pdfprobe redraw IN OUT [--password PW]: parses the content of every page
// into page elements and writes them back as one new content stream per
// page (the resources they name added to the page's), then saves to OUT.
// Prints one line per page: the page number and the number of elements.
// Only vector content is taken: paths, clips, colours, line styles,
// ExtGStates, shading uses and marked content. A page that shows text or
// images cannot be handled (exit 1), since those elements need fonts and
// images.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "content/Clip_Objects.h"
#include "content/ContentBytes.h"
#include "content/ContentStreamParser.h"
#include "content/ContentStreamException.h"
#include "content/GraphicsObject.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "cos/PDFObjectWrapper.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "file/PDFFileSaver.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Graphics_State.h"
#include "resources/PageRepository.h"
#include "graphics/Pattern.h"
#include "resources/Repository.h"
#include "graphics/Shading.h"
#include "pages/PDFPage.h"

#include <iostream>

namespace pdfprobe {

namespace {

using Core::CElement_Graphics_State;

// Builds the elements of vector content: the current graphics state is
// copied into each element; "W" and "W*" add a copy of the path to a new
// clip list after the path is painted.
class VectorElementBuilder : public Core::ContentStreamAdaptor {
public:
    // The repository must be the one the page's names are looked up in, and the same one is later
    // passed to Save when the elements are written.
    explicit VectorElementBuilder(std::shared_ptr<Core::PageRepository> resources)
        : resources_(std::move(resources)), root_(std::make_shared<Core::PageElementSequence>())
    {
        // The root stays at the bottom of the stack for good, so open_.back() is valid for every
        // Add.
        open_.push_back(root_);
    }

    const std::shared_ptr<Core::PageElementSequence>& GetRoot() const { return root_; }
    // Empty when the whole page could be taken; otherwise the first reason it could not. The
    // builder does not throw, so the caller has to ask after parsing.
    const std::string& GetUnsupported() const { return unsupported_; }
    size_t GetElementCount() const { return count_; }

    // The copy includes the clip, so a later restore also undoes any clipping done since.
    void SaveGraphicsState() override { saved_.push_back(state_); }
    void RestoreGraphicsState() override
    {
        // A restore without a matching save is ignored and the current state stays as it is.
        if (saved_.empty())
            return;
        state_ = saved_.back();
        saved_.pop_back();
    }
    // The new matrix goes on the left, as PDF defines for cm: it applies to a point before the
    // matrix already in force. After a scale by 2, a translation by 10 moves the origin to 20, not
    // 10.
    void ConcatMatrix(const Math::Matrix& matrix) override { state_.matrix = matrix * state_.matrix; }
    void SetLineWidth(float width) override { state_.lineWidth = width; }
    void SetLineCap(int32_t cap) override { state_.lineCap = cap; }
    void SetLineJoin(int32_t join) override { state_.lineJoin = join; }
    void SetMiterLimit(float limit) override { state_.miterLimit = limit; }
    void SetDash(const Core::PDFObjectArray& array, float phase) override
    {
        state_.dashArray = array.GetNumbers(nullptr);
        state_.dashPhase = phase;
    }
    void SetRenderingIntent(const std::string& intent) override
    {
        // The state holds the index in this list, so "Saturation" gives 2. A name not listed
        // leaves the earlier intent in place.
        const char* const names[] = {"Perceptual", "RelativeColorimetric", "Saturation", "AbsoluteColorimetric"};
        for (int32_t i = 0; i < 4; ++i) {
            if (intent == names[i])
                state_.renderingIntent = i;
        }
    }
    void SetFlatness(float flatness) override { state_.flatness = flatness; }
    void SetExtGState(const std::string& name) override
    {
        // The cast gives null both for a name that is not found and for a resource of another
        // kind; the state is then left unchanged and the page is still accepted.
        auto resource = std::dynamic_pointer_cast<Core::CGraphics_State>(resources_->GetResource(name,
            Core::ResourceKind::ExtGState));
        if (resource)
            resource->ApplyTo(state_);
    }

    void MoveTo(float x, float y) override { Path().MoveTo(x, y); }
    void LineTo(float x, float y) override { Path().LineTo(x, y); }
    void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) override
    {
        Path().CurveTo(x1, y1, x2, y2, x3, y3);
    }
    void CurveToV(float x2, float y2, float x3, float y3) override { Path().CurveToV(x2, y2, x3, y3); }
    void CurveToY(float x1, float y1, float x3, float y3) override { Path().CurveToY(x1, y1, x3, y3); }
    void AppendRectangle(float x, float y, float width, float height) override
    {
        Path().AppendRect(x, y, width, height);
    }
    void ClosePath() override { Path().ClosePath(); }
    void Stroke() override { Paint(Core::VectorImage::Stroke); }
    void CloseAndStroke() override { Paint(Core::VectorImage::CloseStroke); }
    void Fill() override { Paint(Core::VectorImage::Fill); }
    void FillEvenOdd() override { Paint(Core::VectorImage::FillEvenOdd); }
    void FillAndStroke() override { Paint(Core::VectorImage::FillStroke); }
    void FillEvenOddAndStroke() override { Paint(Core::VectorImage::FillStrokeEvenOdd); }
    void CloseFillAndStroke() override { Paint(Core::VectorImage::CloseFillStroke); }
    void CloseFillEvenOddAndStroke() override { Paint(Core::VectorImage::CloseFillStrokeEvenOdd); }
    // Adds no element, but still ends the path and carries out a clip requested before it, as in
    // "re W n".
    void EndPath() override { Paint(Core::VectorImage::None); }
    // Only marks the path. The clip must wait for the painting operator that follows, because that
    // operator still draws under the old clip; Paint reads the mark.
    void Clip() override { Path().clips = true; }
    void ClipEvenOdd() override
    {
        Path().clips = true;
        Path().evenOdd = true;
    }

    // These callbacks only record the reason and let the parser go on; RunRedraw rejects the page
    // once parsing is over.
    void BeginText() override { Unsupported("text"); }
    void ShowText(const Core::PDFObjectString&) override { Unsupported("text"); }
    void ShowTextArray(const Core::PDFObjectArray&) override { Unsupported("text"); }
    void InlineImage(const Core::PDFObjectDictionary&, const std::string&) override { Unsupported("inline image"); }
    void PaintXObject(const std::string&) override { Unsupported("XObject"); }

    // Choosing a space also resets the colour to that space's initial one. The components set
    // later are read in the space this colour carries.
    void SetStrokeColorSpace(const std::string& name) override { state_.strokeColor = InitialColor(name); }
    void SetFillColorSpace(const std::string& name) override { state_.fillColor = InitialColor(name); }
    void SetStrokeColor(const std::vector<float>& components) override
    {
        // The current colour supplies the space, so the space operator has to come before this
        // one. The empty last argument means no pattern.
        state_.strokeColor = Components(state_.strokeColor, components, {});
    }
    void SetFillColor(const std::vector<float>& components) override
    {
        state_.fillColor = Components(state_.fillColor, components, {});
    }
    void SetStrokePatternColor(const std::vector<float>& components, const std::string& name) override
    {
        state_.strokeColor = Components(state_.strokeColor, components, name);
    }
    void SetFillPatternColor(const std::vector<float>& components, const std::string& name) override
    {
        state_.fillColor = Components(state_.fillColor, components, name);
    }
    // The gray, RGB and CMYK operators replace the space together with the values, so they need no
    // earlier space operator.
    void SetStrokeGray(float gray) override { state_.strokeColor = Core::Color::MakeGray(gray); }
    void SetFillGray(float gray) override { state_.fillColor = Core::Color::MakeGray(gray); }
    void SetStrokeRgb(float r, float g, float b) override { state_.strokeColor = Core::Color::MakeRgb(r, g, b); }
    void SetFillRgb(float r, float g, float b) override { state_.fillColor = Core::Color::MakeRgb(r, g, b); }
    void SetStrokeCmyk(float c, float m, float y, float k) override
    {
        state_.strokeColor = Core::Color::MakeCmyk(c, m, y, k);
    }
    void SetFillCmyk(float c, float m, float y, float k) override
    {
        state_.fillColor = Core::Color::MakeCmyk(c, m, y, k);
    }

    void PaintShading(const std::string& name) override
    {
        auto shading =
            std::dynamic_pointer_cast<Core::Shading>(resources_->GetResource(name, Core::ResourceKind::Shading));
        // Without its shading the element cannot be built, so the page is refused rather than
        // written back with a part left out.
        if (!shading)
            return Unsupported("missing shading");
        Add(std::make_shared<Core::ShadingImage>(name, state_, shading));
    }

    void MarkPoint(const std::string& tag) override { Add(std::make_shared<Core::MPElement>(tag)); }
    void MarkPointWithPropertyName(const std::string& tag, const std::string& name) override
    {
        Add(std::make_shared<Core::DPElement>(tag, name));
    }
    void MarkPointWithProperties(const std::string& tag, const Core::PDFObjectDictionary& properties) override
    {
        Add(std::make_shared<Core::DPElement>(tag, &properties));
    }
    void BeginMarkedContent(const std::string& tag) override { Open(std::make_shared<Core::BMCElement>(tag)); }
    void BeginMarkedContentWithPropertyName(const std::string& tag, const std::string& name) override
    {
        Open(std::make_shared<Core::BDCElement>(tag, name));
    }
    void BeginMarkedContentWithProperties(const std::string& tag, const Core::PDFObjectDictionary& properties) override
    {
        Open(std::make_shared<Core::BDCElement>(tag, &properties));
    }
    void EndMarkedContent() override
    {
        // The root must never be popped, so an end without a matching begin is ignored. Sequences
        // still open when the content ends need no closing here, since Open has already added them
        // to their parents.
        if (open_.size() > 1)
            open_.pop_back();
    }

private:
    // Starts a path on the first construction or clip operator and returns the same one until
    // Paint takes it. The state given here is provisional: Paint sets it again.
    Core::VectorImage& Path()
    {
        if (!path_)
            path_ = std::make_shared<Core::VectorImage>(state_);
        return *path_;
    }

    // Every painting operator ends here. The order matters: the path gets the current state, is
    // added if it paints, and only then narrows the clip. In "re W f" the rectangle is filled
    // under the old clip and what follows is drawn under the new one; "re W n" adds no element but
    // clips all the same.
    void Paint(int32_t paintOperator)
    {
        // The move leaves path_ null, so the next construction operator begins a fresh path.
        std::shared_ptr<Core::VectorImage> path = std::move(path_);
        // A painting operator with no path before it still yields an element, one with an empty
        // path, and is counted.
        if (!path)
            path = std::make_shared<Core::VectorImage>(state_);
        // The matrix and state in force at the painting operator are the ones that count, not
        // those from when the path was begun.
        path->GetMatrix() = state_.matrix;
        path->SetGraphicsState(state_);
        path->paintOperator = paintOperator;
        if (paintOperator != Core::VectorImage::None)
            Add(path);
        if (!path->clips)
            return;
        // The clip holds the path under the CTM of the moment, with no clip
        // of its own; it narrows what every later element draws.
        std::shared_ptr<Core::VectorImage> clip = path->Clone();
        // The reset is made on the clone because the path itself may already be an element of the
        // page and must keep the clip it was painted under. The earlier clips are not lost:
        // AddClip receives them in state_.clip.
        clip->ChangeGraphicsState().clip.reset();
        state_.clip = Core::AddClip(state_.clip, std::make_shared<Core::CVector_Clip_Object>(clip));
    }

    // Looks up the name as it stands, with no special case for device spaces, and gives the
    // initial colour of the space found.
    std::shared_ptr<Core::Color> InitialColor(const std::string& name)
    {
        auto space =
            std::dynamic_pointer_cast<Core::ColorSpace>(resources_->GetResource(name, Core::ResourceKind::ColorSpace));
        if (!space) {
            Unsupported("missing colour space");
            // Gives callers a usable colour, since Components reads the space from the current
            // one; the page itself has just been marked as one to refuse.
            return Core::Color::MakeGray(0);
        }
        return Core::Color::FromColorSpace(space);
    }

    // Builds a colour from operands in the space of the current colour, which must not be null.
    // The pattern is looked up only when a name is given; otherwise FromComponentOperands gets a
    // null pattern.
    std::shared_ptr<Core::Color> Components(const std::shared_ptr<Core::Color>& current,
        const std::vector<float>& components, const std::string& pattern)
    {
        std::shared_ptr<Core::Pattern> resource;
        if (!pattern.empty())
            resource =
                std::dynamic_pointer_cast<Core::Pattern>(resources_->GetResource(pattern, Core::ResourceKind::Pattern));
        return Core::Color::FromComponentOperands(components, current->GetColorSpace(), resource);
    }

    // Puts the element in the innermost open sequence. Sequences count as elements too: a marked
    // sequence holding two paths adds 3 to the count.
    void Add(std::shared_ptr<Core::PageElement> element)
    {
        open_.back()->Add(std::move(element));
        ++count_;
    }
    void Open(std::shared_ptr<Core::PageElementSequence> sequence)
    {
        // Add must come before the push: it places the sequence in the one open until now. The
        // other way round, the sequence would be added to itself.
        Add(sequence);
        open_.push_back(std::move(sequence));
    }
    void Unsupported(const char* what)
    {
        // The first reason is kept, so the error names what the parser met first.
        if (unsupported_.empty())
            unsupported_ = what;
    }

    std::shared_ptr<Core::PageRepository> resources_;
    std::shared_ptr<Core::PageElementSequence> root_;
    // The root followed by the marked-content sequences now open, outermost first; never empty.
    std::vector<std::shared_ptr<Core::PageElementSequence>> open_;
    CElement_Graphics_State state_;
    std::vector<CElement_Graphics_State> saved_;
    // Null between paths: set by Path and taken by Paint.
    std::shared_ptr<Core::VectorImage> path_;
    std::string unsupported_;
    size_t count_ = 0;
};

// The page's Resources with the categories the new content lists merged in.
std::shared_ptr<Core::PDFObjectDictionary> MergeResources(Core::PDFObjectDictionary* original,
    Core::PDFObjectDictionary* used, Core::PDFFile& file)
{
    // Works on a clone, so the original dictionary stays as it was; a page without Resources
    // starts from an empty one.
    auto merged =
        std::shared_ptr<Core::PDFObjectDictionary>(original ? original->Clone() : new Core::PDFObjectDictionary());
    if (!used)
        return merged;
    for (const auto& [category, names] : used->GetEntries()) {
        // The category may be a reference, hence the file. It is cloned before names are added
        // because other pages may use the same dictionary. With GS0 in the page's ExtGState and
        // GS0 and GS1 in the used one, the result has both names, GS0 taking the used value;
        // categories the new content does not list stay as they were.
        Core::PDFObjectDictionary* existing = Core::GetDictionaryObject(merged->Get(category), &file);
        std::unique_ptr<Core::PDFObjectDictionary> combined(existing ? existing->Clone()
                                                                     : new Core::PDFObjectDictionary());
        for (const auto& [name, value] : Core::PDFObjectCast<Core::PDFObjectDictionary>(names.get())->GetEntries())
            combined->Set(name, *value);
        merged->Put(category, std::move(combined));
    }
    return merged;
}

} // namespace

// Changes the pages one by one in the opened document and saves only after the last. A page that
// is refused throws out of the loop, so OUT is not written, although lines for earlier pages have
// been printed.
int RunRedraw(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 2)
        throw UsageError("expected IN and OUT");
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    Core::PDFFile& file = document->GetFile();
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        const Core::PDFPage& leaf = document->PageObject(index);
        const std::string bytes = Core::ReadContentBytes(leaf.GetContents(), file);
        Core::PDFObjectDictionary* resources = PageResourceDictionary(leaf, file);
        std::shared_ptr<Core::PageRepository> page = MakePageResources(*document, resources);

        VectorElementBuilder builder(page);
        try {
            // Damage ends the parsing of this page but not the run: the elements built before it
            // are kept and written back, after a warning.
            Core::ParseContentStream(std::make_shared<Core::MemoryContentStream>(bytes), builder);
        } catch (const ContentStream::Exception& e) {
            std::cerr << "pdfprobe: page " << index + 1 << " ends in damage: " << e.what() << '\n';
        }
        // This check comes before the page is touched, and also covers a page whose parsing
        // stopped early.
        if (!builder.GetUnsupported().empty())
            throw ProbeError("page " + std::to_string(index + 1) + " has " + builder.GetUnsupported());

        Core::CMemory_Output_Buffer out;
        // Carries the states left open in the output from Save to CloseOpenStates, which must run
        // before the buffer is made into a stream.
        Core::WrittenStateStack stack;
        builder.GetRoot()->Save(out, page, stack, &file);
        Core::CloseOpenStates(out, stack);
        // Asked for after the content is written, since the writing is given this repository and
        // its names must match that content.
        std::unique_ptr<Core::PDFObjectDictionary> used = page->Save();

        auto* pageDictionary = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(leaf.GetReference()));
        if (!pageDictionary)
            throw ProbeError("page " + std::to_string(index + 1) + " is not a dictionary");
        // The change is made on a clone, which then replaces the page under its own object number,
        // so references to the page from the page tree still hold.
        std::shared_ptr<Core::PDFObjectDictionary> changed(pageDictionary->Clone());
        std::shared_ptr<Core::PDFObjectStream> contents(out.MakeFlateStream());
        if (!contents)
            throw ProbeError("the content could not be compressed");
        // PDF requires streams to be indirect objects, so the stream is added to the file first
        // and Contents gets a copy of what AddObject returns. This replaces the page's former
        // content, whether one stream or an array.
        changed->Put("Contents", std::unique_ptr<Core::PDFObject>(file.AddObject(contents)->Clone()));
        // Set on the page itself, where it takes precedence over Resources inherited from the page
        // tree.
        changed->Set("Resources", *MergeResources(resources, used.get(), file));
        file.UpdateObject(static_cast<int32_t>(leaf.GetReference().GetNumber()), changed);
        std::cout << index + 1 << ' ' << builder.GetElementCount() << '\n';
    }
    Core::SavePDFFileTo(file, Core::Utf8ToWString(parsed.arguments[1]), Core::SaveMode::Full, SaveContext());
    return 0;
}

} // namespace pdfprobe
