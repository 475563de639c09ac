// Building form XObjects and transparency groups through the content write
// table: forms made from pages and pages made from forms, new and copied
// forms, their box, matrix, group, optional content and compound type, and
// group handles as values of their own.
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"
#include "Common/PDDocRec.h"

#include "content/PageElementSequence.h"
#include "cos/PDFObject.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <memory>

namespace Docgraph {

namespace {

// Gives the object inside the handle itself, not a copy, so what the setters change is seen
// through each handle that shares this XObject.
Core::XObjectForm* WritableForm(PDEXObject xobject)
{
    return xobject->xobject && xobject->xobject->GetXObjectKind() == Core::XObject::Form
        ? static_cast<Core::XObjectForm*>(xobject->xobject.get())
        : nullptr;
}

// Runs the body on a checked form handle: 3 when it is missing, 0x2000a
// for another kind of XObject.
template <class Body>
int32_t OnForm(const char* entry, PDEXObject form, Body&& body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (form == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The form is checked before the body looks at its own arguments. With an image handle and
        // a null result pointer the answer is therefore PD_WRONG_KIND and not PD_BAD_ARGUMENT.
        Core::XObjectForm* object = WritableForm(form);
        return object != nullptr ? body(*object) : PD_WRONG_KIND;
    });
}

// The form as the document's resource loads it from the object.
std::shared_ptr<Core::XObject> LoadForm(Core::Repository& repository, const Core::PDFObjectReference& reference)
{
    // GetXObject takes a pointer it may write through, while the caller's reference is const, so a
    // local copy is passed.
    Core::PDFObjectReference object(reference);
    return repository.GetXObject(&object, nullptr);
}

} // namespace

// The page is read from the source document, and the form made from it belongs to the target. Both
// may be the same document as far as the checks here go.
int32_t ZURA_STDCALL PDEFormCreateFromPage(PDDoc source, PDDoc target, int32_t index, PDEXObject* out)
{
    return Guarded("PDEFormCreateFromPage", [&]() -> int32_t {
        // An index of -1 counts as a bad argument, while other negative values are out of range:
        // -1 gives PD_BAD_ARGUMENT and -2 gives PD_OUT_OF_RANGE.
        if (source == nullptr || target == nullptr || out == nullptr || index == -1) {
            return PD_BAD_ARGUMENT;
        }
        // A page that does not exist makes no form, and no handle over nothing.
        if (index < 0 || index >= source->GetPageCount()) {
            return PD_OUT_OF_RANGE;
        }
        const std::shared_ptr<Core::PDFObjectReference> reference = target->CreateFormFromPage(*source, index);
        if (reference == nullptr) {
            return PD_OUT_OF_RANGE;
        }
        // The new object lives in the target, so it is loaded through the target's repository and
        // not the source's.
        std::shared_ptr<Core::XObject> form = LoadForm(*target->GetRepository(), *reference);
        // The kind is tested before the handle is made, so a handle from this call does hold a
        // form.
        if (form == nullptr || form->GetXObjectKind() != Core::XObject::Form) {
            return PD_FAILED;
        }
        *out = new _PDEXObjectRec(std::move(form));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormInsertAsPage(PDDoc target, int32_t index, PDDoc source, PDEXObject form)
{
    return Guarded("PDEFormInsertAsPage", [&]() -> int32_t {
        if (target == nullptr || source == nullptr || form == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::XObjectForm* object = WritableForm(form);
        if (object == nullptr) {
            return PD_WRONG_KIND;
        }
        // A form made in memory is written into its document first, so that
        // the page can name it.
        if (object->GetReference() == nullptr) {
            // Saved into the source document, because the insertion below looks the reference up
            // together with the source.
            object->Save(*source->GetRepository());
        }
        // Tested again because saving may not have produced a reference, and the call below
        // dereferences it.
        if (object->GetReference() == nullptr) {
            return PD_FAILED;
        }
        // The index is passed on unchecked; a refused insertion comes back as PD_FAILED.
        return target->InsertPageFromForm(*source, index, *object->GetReference()) ? PD_OK : PD_FAILED;
    });
}

int32_t ZURA_STDCALL PDEFormCreate(PDDoc doc, PDEXObject* out)
{
    return Guarded("PDEFormCreate", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto form = std::make_shared<Core::XObjectForm>();
        // The resources tie the new form to the document's repository, and PDEFormCopy later
        // reaches the repository through them. The content starts as an empty sequence, and
        // nothing is saved here; PDEFormInsertAsPage does that when it finds no reference.
        form->SetResources(std::make_shared<Core::PageRepository>(*doc->GetRepository()));
        form->SetContent(std::make_shared<Core::PageElementSequence>());
        *out = new _PDEXObjectRec(std::move(form));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormCopy(PDEXObject form, PDEXObject* out)
{
    return OnForm("PDEFormCopy", form, [&](Core::XObjectForm& object) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The call has no document argument, so the form's resources are the only way to the
        // repository. A form without them cannot be copied and gives PD_NOT_SUPPORTED.
        const std::shared_ptr<Core::PageRepository>& resources = object.GetResources();
        if (resources == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        Core::Repository& repository = resources->GetRepository();
        // Written as an object of its own, read back as a new form that
        // forgets that object, so that it is saved as a new one.
        auto written = std::make_shared<Core::XObjectForm>();
        // This intermediate form still shares the original's resources and content. The content
        // becomes separate only through the save and the load below, so neither step can be left
        // out.
        written->SetResources(resources);
        written->SetContent(object.GetContent());
        written->SetFormBBox(object.GetFormBBox());
        written->SetMatrix(object.GetMatrix());
        // A group is set only when the original has one; setting it regardless would give the copy
        // a group of its own.
        if (const auto& group = object.GetTransparencyGroup()) {
            written->SetTransparencyGroup(group->isolated, group->knockout, group->colorSpace);
        }
        written->SetCompoundType(object.GetCompoundType());
        // The reference points into the saved object, which therefore has to stay alive until Load
        // has used it. A result that is not a reference makes the cast give null, and the copy
        // fails.
        std::unique_ptr<Core::PDFObject> saved = written->Save(repository);
        auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(saved.get());
        if (reference == nullptr) {
            return PD_FAILED;
        }
        auto copy = std::make_shared<Core::XObjectForm>();
        copy->Load(reference, repository, resources);
        copy->ForgetReference();
        // The membership was not put on the written form, so the load cannot bring it back. It is
        // taken straight from the original, and both forms then share it.
        copy->SetOptionalContent(object.GetOptionalContent());
        *out = new _PDEXObjectRec(std::move(copy));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormSetBBox(PDEXObject form, const SLRectF* box)
{
    return OnForm("PDEFormSetBBox", form, [&](Core::XObjectForm& object) -> int32_t {
        if (box == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The rectangle takes left, bottom, right, top, while the box getters hand out left, top,
        // right, bottom, so the names matter here. The values are stored unsorted; PDEFormGetBBox
        // sorts them when reading.
        object.SetFormBBox(Math::Rectangle(box->left, box->bottom, box->right, box->top));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormSetMatrix(PDEXObject form, const PDEMatrix* matrix)
{
    return OnForm("PDEFormSetMatrix", form, [&](Core::XObjectForm& object) -> int32_t {
        if (matrix == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        object.SetMatrix(Math::Matrix(matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormSetXGroup(PDEXObject form, PDEXGroup group)
{
    return OnForm("PDEFormSetXGroup", form, [&](Core::XObjectForm& object) -> int32_t {
        // A null or empty group leaves the form's present group in place and still returns PD_OK,
        // so this call cannot remove a group. The form is given the flags and not the handle's
        // group object: a later PDEXGroupSetFlags on the handle does not reach the form.
        if (group != nullptr && group->group != nullptr) {
            object.SetTransparencyGroup(group->group->isolated, group->group->knockout, nullptr);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormSetOCMD(PDEXObject form, PDOCMD membership)
{
    return OnForm("PDEFormSetOCMD", form, [&](Core::XObjectForm& object) -> int32_t {
        // Unlike the group, the membership can be taken away: a null handle clears it.
        object.SetOptionalContent(membership != nullptr ? membership->membership : nullptr);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEFormSetCompoundType(PDEXObject form, const char* name)
{
    return OnForm("PDEFormSetCompoundType", form, [&](Core::XObjectForm& object) -> int32_t {
        // A null name is passed on as an empty string, so the setter is not handed a null pointer.
        object.SetCompoundType(name != nullptr ? name : "");
        return PD_OK;
    });
}

// Returns the handle itself and not a status, so it cannot go through Guarded and catches
// exceptions on its own. A failure is logged and shows up as null. A null colour space is allowed
// and makes a group without one.
PDEXGroup ZURA_STDCALL PDEXGroupCreateFromColorSpace(PDEColorSpace space, uint8_t flags)
{
    try {
        auto group = std::make_shared<Core::XObjectForm::Group>();
        group->colorSpace = space != nullptr ? space->space : nullptr;
        // Bit 0 is isolated and bit 1 knockout: flags 2 makes a knockout group that is not
        // isolated. Higher bits are ignored.
        group->isolated = (flags & 1) != 0;
        group->knockout = (flags & 2) != 0;
        return new _PDEXGroupRec(std::move(group));
    } catch (...) {
        LogCaughtFailure("PDEXGroupCreateFromColorSpace");
        return nullptr;
    }
}

int32_t ZURA_STDCALL PDEXGroupSetColorSpace(PDEXGroup group, PDEColorSpace space)
{
    return Guarded("PDEXGroupSetColorSpace", [&]() -> int32_t {
        if (group == nullptr || group->group == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Changes the group inside the handle in place; a null colour space clears the one it had.
        group->group->colorSpace = space != nullptr ? space->space : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDEXGroupSetFlags(PDEXGroup group, uint8_t flags)
{
    return Guarded("PDEXGroupSetFlags", [&]() -> int32_t {
        if (group == nullptr || group->group == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Both settings are replaced together and not added to. On a knockout group, flags 1 sets
        // isolated and clears knockout, so to change one bit a caller reads the flags first with
        // PDEXGroupGetFlags.
        group->group->isolated = (flags & 1) != 0;
        group->group->knockout = (flags & 2) != 0;
        return PD_OK;
    });
}

} // namespace Docgraph
