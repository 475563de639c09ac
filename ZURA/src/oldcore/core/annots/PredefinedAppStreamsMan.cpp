#include "annots/PredefinedAppStreamsMan.h"

#include "base/Core_Exception.h"
#include "base/Rectangle.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <string>
#include <string_view>

namespace Core {

namespace {

// The note icon, a speech bubble in a 24 x 24 box: a body with rounded
// corners and a small round tab under it, four orange bars for the lines of
// the note, and an orange bubble around the body with a pointed tail. The
// last path holds the body's outline (clockwise) and the bubble's outer
// shape (counter-clockwise): filled with the nonzero rule it paints the
// bubble's border and tail and leaves the body as it was painted before.
// The normal and the pressed look differ only in the colour of the body,
// which goes between the two parts.
constexpr std::string_view kNoteIconOpening =
    // One marked-content sequence, clipped to the box.
    "/Layer /MC0 BDC\n"
    "q\n"
    "0 24 24 -24 re\n"
    "W\n"
    "n\n"
    "1 0 0 1 0 0 cm\n";

constexpr std::string_view kNoteIconBodyNormal = "1 1 1 rg\n";
constexpr std::string_view kNoteIconBodyPressed = "0.5329 0.5529 0.5649 rg\n";

constexpr std::string_view kNoteIconDrawing =
    // The body, drawn from the start of its upper right corner.
    "q\n"
    "1 0 0 1 20.5126 22.0023 cm\n"
    "0 0 m\n"
    "0.5357 0 0.97 -0.4343 0.97 -0.97 c\n"
    "0.97 -8.37 l\n"
    "0.97 -8.9057 0.5357 -9.34 0 -9.34 c\n"
    "-3.6176 -9.34 l\n"
    "-3.6176 -10.2789 -4.3787 -11.04 -5.3176 -11.04 c\n"
    "-6.2565 -11.04 -7.0176 -10.2789 -7.0176 -9.34 c\n"
    "-17.01 -9.34 l\n"
    "-17.5457 -9.34 -17.98 -8.9057 -17.98 -8.37 c\n"
    "-17.98 -0.97 l\n"
    "-17.98 -0.4343 -17.5457 0 -17.01 0 c\n"
    "h\n"
    "f\n"
    "Q\n"
    // The lines of the note.
    "1 0.6859 0 rg\n"
    "4.2049 19.6 15.59 0.865 re\n"
    "f\n"
    "4.2049 17.8 15.59 0.865 re\n"
    "f\n"
    "4.2049 16 15.59 0.865 re\n"
    "f\n"
    "4.2049 14.21 9.16 0.865 re\n"
    "f\n"
    // The body's outline, then the bubble with its tail.
    "20.5126 22.0023 m\n"
    "21.0483 22.0023 21.4826 21.568 21.4826 21.0323 c\n"
    "21.4826 13.6323 l\n"
    "21.4826 13.0966 21.0483 12.6623 20.5126 12.6623 c\n"
    "16.895 12.6623 l\n"
    "16.895 11.7234 16.1339 10.9623 15.195 10.9623 c\n"
    "14.2561 10.9623 13.495 11.7234 13.495 12.6623 c\n"
    "3.5026 12.6623 l\n"
    "2.9669 12.6623 2.5326 13.0966 2.5326 13.6323 c\n"
    "2.5326 21.0323 l\n"
    "2.5326 21.568 2.9669 22.0023 3.5026 22.0023 c\n"
    "h\n"
    "0 22 m\n"
    "0 12.67 l\n"
    "0 11.5654 0.8954 10.67 2 10.67 c\n"
    "12.56 10.67 l\n"
    "12.1 0 l\n"
    "17.83 10.67 l\n"
    "22 10.67 l\n"
    "23.1046 10.67 24 11.5654 24 12.67 c\n"
    "24 22 l\n"
    "24 23.1046 23.1046 24 22 24 c\n"
    "2 24 l\n"
    "0.8954 24 0 23.1046 0 22 c\n"
    "h\n"
    "f\n"
    "Q\n"
    "EMC\n";

// The box of the icon and of the two empty forms it places.
constexpr Math::Rectangle kNoteIconBox(0, 0, 24, 24);

std::string NoteIconContent(bool pressed)
{
    std::string content(kNoteIconOpening);
    content += pressed ? kNoteIconBodyPressed : kNoteIconBodyNormal;
    content += kNoteIconDrawing;
    return content;
}

// A new form of the icon's box with new, empty resources for the document.
std::shared_ptr<XObjectForm> MakeNoteIconForm(Repository& repository)
{
    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(kNoteIconBox);
    form->SetResources(std::make_shared<PageRepository>(repository));
    return form;
}

} // namespace

PredefinedAppStreamsMan::PredefinedAppStreamsMan() = default;

PredefinedAppStreamsMan::~PredefinedAppStreamsMan() = default;

void PredefinedAppStreamsMan::SetRepository(Repository* repository)
{
    std::lock_guard<std::mutex> lock(iconsLock_);
    if (repository == repository_)
        return;
    repository_ = repository;
    noteIconNormal_.reset();
    noteIconDown_.reset();
}

Repository* PredefinedAppStreamsMan::GetRepository() const
{
    std::lock_guard<std::mutex> lock(iconsLock_);
    return repository_;
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::GetNoteIconNormal()
{
    return GetNoteIcon(noteIconNormal_, false);
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::GetNoteIconDown()
{
    return GetNoteIcon(noteIconDown_, true);
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::GetNoteIcon(std::shared_ptr<RasterImage>& cache, bool pressed)
{
    std::lock_guard<std::mutex> lock(iconsLock_);
    // The cache is set only once the whole icon is built: a build that
    // throws leaves it empty for the next request.
    if (!cache)
        cache = BuildNoteIcon(pressed);
    return cache;
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::BuildNoteIcon(bool pressed)
{
    if (!repository_) {
        CORE_THROW(CAnnotations_Exception, ECE_OperationNotPossible, "The note icon needs the document's resources.");
    }
    Repository& repository = *repository_;
    const CElement_Graphics_State state;

    // The content is held as its decoded bytes: the stream needs no filter.
    PDFObjectStream stream(NoteIconContent(pressed));
    stream.SetLoadState(ESLS_Decoded);
    std::shared_ptr<XObjectForm> icon = MakeNoteIconForm(repository);
    bool incomplete = false;
    std::shared_ptr<PageElementSequence> content =
        PageElementSequence::LoadFromContents(&stream, icon->GetResources(), nullptr, &incomplete);
    if (incomplete) {
        CORE_THROW(CAnnotations_Exception, ECE_StreamDataUnreadable, "The note icon's content cannot be read.");
    }
    icon->SetContent(content);
    icon->SetTransparencyGroup(true, false, nullptr);

    // Two empty forms, listed in the icon's resources and placed at the end
    // of its content; they paint nothing.
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<XObjectForm> empty = MakeNoteIconForm(repository);
        empty->SetContent(std::make_shared<PageElementSequence>());
        const std::string name = icon->GetResources()->GetResourceName(empty);
        content->Add(std::make_shared<RasterImage>(name, CElement_Graphics_State(), std::move(empty)));
    }
    return std::make_shared<RasterImage>(std::string(), state, std::move(icon));
}

} // namespace Core
