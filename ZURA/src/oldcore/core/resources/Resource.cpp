/*
 * Loads a resource from its PDF object, saves it and unloads it again, leaving the kind-specific
 * work to DoLoad, DoSave and DoUnload. The reference remembered in Load, Save or SetReference ties
 * these steps together: it names the object guarded during loading, and only a resource that has
 * one can be unloaded. A small table gives the dictionary key and name prefix of a kind.
 */
#include "resources/Resource.h"

#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

#include <optional>

namespace Core {

namespace {

struct KindNames {
    const char* key;
    const char* prefix;
};

// Indexed by the number of the ResourceKind, so the rows must stay in the order of the enum.
constexpr KindNames kKindNames[kResourceKindCount] = {
    {"ExtGState", "Gs"},
    {"ColorSpace", "Cs"},
    {"Pattern", "P"},
    {"Shading", "Sh"},
    {"XObject", "X"},
    {"Font", "F"},
    {"Properties", "OC"},
};

const KindNames* NamesOf(ResourceKind kind)
{
    const auto index = static_cast<int32_t>(kind);
    // Numbers outside the table give null: -1 and 7 do, while 6 gives the "Properties" row.
    return index >= 0 && index < kResourceKindCount ? &kKindNames[index] : nullptr;
}

} // namespace

const char* ResourceKindKey(ResourceKind kind)
{
    const KindNames* names = NamesOf(kind);
    return names ? names->key : nullptr;
}

const char* ResourceKindPrefix(ResourceKind kind)
{
    const KindNames* names = NamesOf(kind);
    return names ? names->prefix : nullptr;
}

Resource::~Resource() = default;

void Resource::Load(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    if (loaded_)
        return;
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object)) {
        // Remembered before the object is resolved, so the reference stays known even when the
        // guard refuses or DoLoad throws.
        reference_.reset(reference->Clone());
        object = repository.GetFile().LoadObjByRef(*reference);
    }
    // A resource loaded (or loaded again) from its indirect object counts
    // as that object's load, so that content naming the object while it
    // loads gets nothing instead of the resource itself.
    std::optional<Repository::LoadingGuard> guard;
    if (reference_) {
        guard.emplace(repository, reference_->GetNumber());
        if (!guard->Entered())
            return;
    }
    DoLoad(object, repository, context);
    loaded_ = true;
}

std::unique_ptr<PDFObject> Resource::Save(Repository& repository)
{
    std::unique_ptr<PDFObject> saved = DoSave(repository);
    if (auto* reference = PDFObjectCast<PDFObjectReference>(saved.get()))
        reference_.reset(reference->Clone());
    return saved;
}

void Resource::Unload()
{
    // Without a reference there would be no object to read the content from again, so such a
    // resource stays loaded.
    if (!loaded_ || !reference_)
        return;
    DoUnload();
    loaded_ = false;
}

void Resource::SetReference(const PDFObjectReference& reference)
{
    reference_.reset(reference.Clone());
    OnReferenceSet();
}

std::unique_ptr<PDFObject> Resource::CopyReference() const
{
    return reference_ ? std::unique_ptr<PDFObject>(reference_->Clone()) : nullptr;
}

} // namespace Core
