#include "fonts/Font_Subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <limits>
#include <memory>

namespace Core {

namespace {

struct BlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct InputDeleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobDeleter>;
using Face = std::unique_ptr<hb_face_t, FaceDeleter>;
using Input = std::unique_ptr<hb_subset_input_t, InputDeleter>;

// Tables that only serve text layout (glyph substitution and positioning,
// kerning, justification, baselines, math layout): a PDF places every glyph
// itself, and these tables are often larger than the glyphs kept.
constexpr const char* kLayoutTables[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "mort", "kerx",
    "feat", "trak", "just", "opbd", "prop", "lcar", "bsln", "ankr"};

} // namespace

namespace {

// The subset of the face holding glyph 0 and the given glyphs, or every glyph
// and every character the face maps when glyphs is null.
std::optional<std::string> Subset(const std::string& program, unsigned faceIndex, const std::set<std::uint32_t>* glyphs)
{
    if (program.empty() || program.size() > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    // Read in place: the blob lives only during this call.
    Blob blob(hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY, nullptr,
        nullptr));
    if (faceIndex >= hb_face_count(blob.get()))
        return std::nullopt;
    Face face(hb_face_create(blob.get(), faceIndex));
    const unsigned glyphCount = hb_face_get_glyph_count(face.get());
    if (glyphCount == 0)
        return std::nullopt;

    Input input(hb_subset_input_create_or_fail());
    if (!input)
        return std::nullopt;
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    hb_set_add(kept, 0);
    if (glyphs) {
        for (std::uint32_t glyph : *glyphs) {
            if (glyph < glyphCount)
                hb_set_add(kept, glyph);
        }
    } else {
        hb_set_add_range(kept, 0, glyphCount - 1);
        // The character map stays whole too: the face is read by character.
        hb_face_collect_unicodes(face.get(), hb_subset_input_unicode_set(input.get()));
    }
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : kLayoutTables)
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

    Face subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset)
        return std::nullopt;
    Blob result(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(result.get(), &length);
    if (!data || length == 0)
        return std::nullopt;
    return std::string(data, length);
}

} // namespace

std::optional<std::string> SubsetFontProgram(const std::string& program, unsigned faceIndex,
    const std::set<std::uint32_t>& glyphs)
{
    return Subset(program, faceIndex, &glyphs);
}

std::optional<std::string> ExtractFontFace(const std::string& program, unsigned faceIndex)
{
    return Subset(program, faceIndex, nullptr);
}

} // namespace Core
