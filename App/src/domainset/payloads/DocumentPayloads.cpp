/*
 * Carries what a document event tells its subscribers, and sends the event. A notification is
 * built from a document or from an error, and its getters return a status and write the answer
 * through a pointer, refusing a null one. A password request works the other way round: a
 * subscriber stores the answer in it and the sender reads it afterwards. SendDocumentEvent turns
 * the event's name into an atom and passes the object on under it.
 */
#include "payloads/DocumentPayloads.h"

#include <notification-service/Signaler.h>
#include <service-common/EntryCall.h>
#include <support-proxy/LoggerClient.h>

#include <atom/atom.h>

namespace domainset {

BLDocManagerNotificationImpl::BLDocManagerNotificationImpl(int32_t documentId, std::u16string path,
    ServiceObject* document, int32_t openFlags)
    : documentId_(documentId),
      openFlags_(openFlags),
      path_(std::move(path)),
      document_(SODetails::BasicServiceObjectPtr::Share(document))
{
}

// Leaves the document empty, so HaveDocument answers 0 and HaveError 1.
BLDocManagerNotificationImpl::BLDocManagerNotificationImpl(int32_t documentId, std::u16string path,
    const ServiceObjectException& error, int32_t openFlags)
    : documentId_(documentId), openFlags_(openFlags), path_(std::move(path)), error_(SODetails::OwnedCopy(error))
{
}

int32_t BLDocManagerNotificationImpl::GetDocumentID(int32_t* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = documentId_;
    return SO_OK;
}

// The pointer leads into the notification's own string and is valid only as long as the
// notification lives.
int32_t BLDocManagerNotificationImpl::GetDocumentPath(const char16_t** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = path_.c_str();
    return SO_OK;
}

int32_t BLDocManagerNotificationImpl::HaveDocument(uint8_t* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = document_ ? 1 : 0;
    return SO_OK;
}

// The caller receives a reference of its own and has to release it. Without a document the status
// is SO_SUCCESS_1 and `*out` is left untouched, so it must not be read then.
int32_t BLDocManagerNotificationImpl::GetDocument(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!document_) {
        return SO_SUCCESS_1;
    }
    *out = SODetails::BasicServiceObjectPtr(document_).Detach();
    return SO_OK;
}

int32_t BLDocManagerNotificationImpl::HaveError(uint8_t* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = error_ ? 1 : 0;
    return SO_OK;
}

int32_t BLDocManagerNotificationImpl::GetError(ServiceObjectErrorInfo* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (!error_) {
        return SO_SUCCESS_1;
    }
    error_->GetInfo(out);
    return SO_OK;
}

int32_t BLDocManagerNotificationImpl::GetDocumentOpenFlags(int32_t* out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = openFlags_;
    return SO_OK;
}

int32_t BLDocumentPasswordImpl::SetPassword(const char16_t* password)
{
    if (password == nullptr) {
        return SO_BAD_PARAMETER;
    }
    password_ = password;
    return SO_OK;
}

// The text belongs to this object and is valid until the next SetPassword or the object's end.
int32_t BLDocumentPasswordImpl::GetPassword(const char16_t** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = password_.c_str();
    return SO_OK;
}

bool SendDocumentEvent(const char* name, ServiceObject* object, void* data)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    const NSEvent event{atom, object, data};
    // What went wrong on the way to the subscribers is theirs and the
    // notification service's: the sender's own work is done and stands.
    try {
        // Without a signaler nothing is sent and nothing is logged; the caller sees only the
        // false.
        if (!ns::GlobalSignaler().EnsureSignaler()) {
            return false;
        }
        ns::GlobalSignaler().Notify(&event);
        return true;
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        return false;
    }
}

} // namespace domainset
