// "PopupAnnotationChange": commits a popup-note context's staged edits as a
// command of the document's stack. Its undo puts back what the note and its
// popup held before the first commit.
#include "AnnotService.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/Document.h>
#include <commands-manager/details/Command.h>
#include <commands-manager/details/CommandsManager.h>
#include <docgraph-proxy/WrapperBase.h>
#include <task/Task.h>

#include <service-common/ServiceObjectImpl.h>

#include <optional>
#include <vector>

namespace domainflow {
namespace {

using SODetails::BasicServiceObjectPtr;
namespace Context = PopupAnnotationContextApi;

// The annotation-changed notification's operation for a changed note.
constexpr int32_t kAnnotChanged = 2;

// A text of the annotation through a read entry of the two-step kind.
template <class Proc>
std::optional<std::u16string> ReadText(Proc* read, PDAnnot annot)
{
    uint32_t length = 0;
    // With no buffer the read can only report the length, so "too small" is the expected answer
    // and anything else means no text. A length of 0 gives an empty string, not nullopt.
    if (read(annot, nullptr, 0, &length) != PD_BUFFER_TOO_SMALL) {
        return std::nullopt;
    }
    std::u16string text(length, u'\0');
    if (length > 0 && read(annot, text.data(), length, &length) != 0) {
        return std::nullopt;
    }
    // The second read may report a new length. After a first answer of 12, a second of 10 trims
    // the text to 10, and a larger one leaves it at 12.
    text.resize(std::min<size_t>(length, text.size()));
    return text;
}

// What the note held before the command first changed it.
struct NoteState {
    SLRectF popupRect{};
    std::u16string contents;
    std::u16string title;
    // Empty when the note had no readable date; undo then leaves the date alone.
    std::optional<PDDateRec> modified;
};

// Links a popup-note context to the command stack. The do task commits what the context has
// staged, and the undo task writes the saved NoteState straight to the annotations without
// touching the staged values, so that a redo can commit them again.
class PopupAnnotationChangeImpl {
public:
    // The parameter must point to a ServiceObject, as the cast from void* checks nothing. Both
    // tasks answer SO_SUCCESS_1 when the context is empty.
    PopupAnnotationChangeImpl(int32_t id, int32_t name, void* parameter)
        : id_(id), name_(name), context_(BasicServiceObjectPtr::Share(static_cast<ServiceObject*>(parameter)))
    {
    }

    int32_t GetUniqueCommandID(int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = id_;
        return SO_OK;
    }
    int32_t GetCommandName(int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = name_;
        return SO_OK;
    }
    // The tasks capture this as a bare pointer, so the command must outlive them. Kinds other than
    // do and undo give SO_SUCCESS_1 and leave out unwritten.
    int32_t GetCommandTask(int32_t kind, ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (kind == CommandApi::kDoTask) {
            *out = MakeTask([this](ServiceObject* controller) { return Change(controller); }).Detach();
            return SO_OK;
        }
        if (kind == CommandApi::kUndoTask) {
            *out = MakeTask([this](ServiceObject* controller) { return Restore(controller); }).Detach();
            return SO_OK;
        }
        return SO_SUCCESS_1;
    }

private:
    struct Target {
        ZURA::AnnotWrapper annot;
        ZURA::AnnotWrapper popup;
    };

    // The results of the two calls are not looked at; callers test each wrapper before using it.
    Target Annotations() const
    {
        Target target;
        Context::GetAnnotation(context_.get(), target.annot.Receive());
        Context::GetAssociatedPopupAnnotation(context_.get(), target.popup.Receive());
        return target;
    }

    int32_t Change(ServiceObject* controller)
    {
        if (controller == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (!context_) {
            return SO_SUCCESS_1;
        }
        // With nothing staged there is nothing to commit, and no snapshot is taken.
        uint8_t pending = 0;
        if (Context::HasPendingChanges(context_.get(), &pending) != SO_OK || pending == 0) {
            return SO_SUCCESS_1;
        }
        // Taken before the commit, because it reads the live annotations. On a redo the first
        // snapshot is kept, so undo keeps returning to the same state.
        if (!before_) {
            before_ = Snapshot();
        }
        // A failed commit hands its code back, and listeners are not told of a change.
        if (const int32_t result = Context::CommitChanges(context_.get()); result != SO_OK) {
            return result;
        }
        Notify();
        return SO_OK;
    }

    int32_t Restore(ServiceObject* controller)
    {
        if (controller == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // Undo has nothing to put back until a do task has taken the snapshot.
        if (!before_ || !context_) {
            return SO_SUCCESS_1;
        }
        const Target target = Annotations();
        // The rectangle belongs to the popup, while title, contents and date belong to the note
        // itself, so each part is restored only if its annotation was obtained.
        if (target.popup) {
            CheckTable(ZP_DOCGRAPH(PDAnnotSetRect)(target.popup.Get(), &before_->popupRect),
                "PopupAnnotationChangeImpl::Restore");
        }
        if (target.annot) {
            CheckTable(ZP_DOCGRAPH(PDMarkupAnnotSetTitle)(target.annot.Get(), before_->title.c_str(),
                           static_cast<uint32_t>(before_->title.size())),
                "PopupAnnotationChangeImpl::Restore");
            CheckTable(ZP_DOCGRAPH(PDAnnotSetContents)(target.annot.Get(), before_->contents.c_str(),
                           static_cast<uint32_t>(before_->contents.size())),
                "PopupAnnotationChangeImpl::Restore");
            // Setting the contents dates the note; the old date goes back last.
            if (before_->modified) {
                CheckTable(ZP_DOCGRAPH(PDAnnotSetModDate)(target.annot.Get(), &*before_->modified),
                    "PopupAnnotationChangeImpl::Restore");
            }
        }
        Notify();
        return SO_OK;
    }

    // Reads are lenient here: a text that cannot be read is recorded as empty, and an unread
    // rectangle stays zero.
    NoteState Snapshot() const
    {
        NoteState state;
        const Target target = Annotations();
        if (target.popup) {
            ZP_DOCGRAPH(PDAnnotGetRect)(target.popup.Get(), &state.popupRect);
        }
        if (target.annot) {
            state.contents = ReadText(ZP_DOCGRAPH(PDAnnotGetContents), target.annot.Get()).value_or(u"");
            state.title = ReadText(ZP_DOCGRAPH(PDMarkupAnnotGetTitle), target.annot.Get()).value_or(u"");
            PDDateRec date{};
            if (ZP_DOCGRAPH(PDAnnotGetModDate)(target.annot.Get(), &date) == 0) {
                state.modified = date;
            }
        }
        return state;
    }

    // Tells the document's listeners that the note changed.
    void Notify() const
    {
        BasicServiceObjectPtr document;
        Context::GetDocument(context_.get(), document.Receive());
        // The edit is already made by now, so a missing document, PDDoc or page index just skips
        // the notification.
        if (!document) {
            return;
        }
        PDDoc doc = nullptr;
        uint32_t page = 0;
        if (BLDocumentApi::GetPDDoc(document.get(), &doc) != SO_OK || doc == nullptr
            || Context::GetPageIndex(context_.get(), &page) != SO_OK) {
            return;
        }
        // The wrapper holds the annotation until the notification returns.
        ZURA::AnnotWrapper annot;
        Context::GetAnnotation(context_.get(), annot.Receive());
        ZP_DOCGRAPH(PDDocNotifyAnnotChanged)(doc, kAnnotChanged, page, annot.Get());
    }

    int32_t id_;
    int32_t name_;
    BasicServiceObjectPtr context_;
    // Empty until the first do task that finds staged edits, and not reset afterwards.
    std::optional<NoteState> before_;
};

using CommandObject =
    SODetails::ServiceObjectCppTheConcrete<CommandApi::Interface<PopupAnnotationChangeImpl>, PopupAnnotationChangeImpl>;

class PopupAnnotationChangeFactory {
public:
    // The first argument is not used; the id, name and context come from the record, whose
    // userData becomes the command's context.
    int32_t CreateCommand(int32_t, const CommandFactoryApi::CommandCreationRecord* record, ServiceObject** out)
    {
        if (record == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = CommandObject::Create(record->commandId, record->commandName, record->userData).Detach();
        return SO_OK;
    }
};

using FactoryObject = SODetails::ServiceObjectCppTheConcrete<CommandFactoryApi::Interface<PopupAnnotationChangeFactory>,
    PopupAnnotationChangeFactory>;

} // namespace

// The command factory, lined up for "CommandsManager" when the module loads.
AutoRegistration g_popupAnnotationChange{
    &CommandList, PopupAnnotationContextApi::kChangeCommand, FactoryObject::Create()};

} // namespace domainflow
