// The payloads of the document events: a document-manager notification
// (open, close and save) and a password request. Both are values, made by
// the sender just before the event and not changed afterwards (apart from
// the answer a subscriber gives to a password request).
#pragma once
#include <bl/details/DocManagerNotification.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>
#include <optional>
#include <string>

namespace domainset {

class BLDocManagerNotificationImpl {
public:
    BLDocManagerNotificationImpl(int32_t documentId, std::u16string path, ServiceObject* document, int32_t openFlags);
    BLDocManagerNotificationImpl(int32_t documentId, std::u16string path, const ServiceObjectException& error,
        int32_t openFlags);

    int32_t GetDocumentID(int32_t* out);
    int32_t GetDocumentPath(const char16_t** out);
    int32_t HaveDocument(uint8_t* out);
    int32_t GetDocument(ServiceObject** out);
    int32_t HaveError(uint8_t* out);
    int32_t GetError(ServiceObjectErrorInfo* out);
    int32_t GetDocumentOpenFlags(int32_t* out);

private:
    int32_t documentId_;
    int32_t openFlags_;
    std::u16string path_;
    SODetails::BasicServiceObjectPtr document_;
    std::optional<ServiceObjectException> error_;
};

using BLDocManagerNotificationObject =
    SODetails::ServiceObjectCppTheConcrete<BLDocManagerNotificationApi::Interface<BLDocManagerNotificationImpl>,
        BLDocManagerNotificationImpl>;

class BLDocumentPasswordImpl {
public:
    int32_t SetPassword(const char16_t* password);
    int32_t GetPassword(const char16_t** out);

private:
    std::u16string password_;
};

using BLDocumentPasswordObject =
    SODetails::ServiceObjectCppTheConcrete<BLDocumentPasswordApi::Interface<BLDocumentPasswordImpl>,
        BLDocumentPasswordImpl>;

// Sends a named event through the process's notification service, with an
// object and a data word; false without a notification service or when it
// fails (the failure is logged).
bool SendDocumentEvent(const char* name, ServiceObject* object, void* data);

} // namespace domainset
