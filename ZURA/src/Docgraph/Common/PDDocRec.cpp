#include "Common/PDDocRec.h"

#include <platform/IgnoreError.h>
#include <service-common/ServiceProvider.h>

#include "pages/Page.h"
#include "security/CryptSystem.h"

#include <exception>

namespace {

// Wrong passwords an open accepts before it fails with PD_NOT_AUTHORIZED.
constexpr int kPasswordAttempts = 3;

} // namespace

_PDDocRec::_PDDocRec() : RefCounted(this)
{
    SetPageLoadedCallback([this](const std::shared_ptr<Core::Page>& page) { OnPageLoaded(page); });
}

_PDDocRec::~_PDDocRec()
{
    StopPageLoader();
}

bool _PDDocRec::Authenticate()
{
    if (GetFile().Authenticate(u"")) {
        return true;
    }
    for (int failures = 0;;) {
        std::u16string password;
        if (!::RequestPassword(passwordCallback, passwordData, password)) {
            return false;
        }
        if (GetFile().Authenticate(password)) {
            return true;
        }
        if (++failures == kPasswordAttempts) {
            throw _Authorization::Exception(PD_NOT_AUTHORIZED);
        }
    }
}

bool _PDDocRec::MaySetSecurity()
{
    const std::shared_ptr<CryptSystem> security = GetFile().GetSecurityHandler();
    return security == nullptr || !security->IsEncrypted() || ownerAuthenticated.load();
}

void _PDDocRec::OnPageLoaded(const std::shared_ptr<Core::Page>& page)
{
    const int32_t index = FindPageIndex(page);
    if (index >= 0) {
        pageLoaded.Fire(static_cast<uint32_t>(index));
    }
}

_PDPageRec::_PDPageRec(_PDDocRec* document, std::shared_ptr<Core::Page> core)
    : RefCounted(core.get()), doc(document), page(std::move(core))
{
}

_PDPageRec::~_PDPageRec()
{
    // The page's content goes with its last handle, unless something else
    // still holds it: a document drawn page after page keeps one page's
    // elements in memory, not every page's.
    if (doc.get() == nullptr || page == nullptr) {
        return;
    }
    try {
        doc->ReleasePage(std::move(page));
    } catch (const std::exception&) {
        platform::IgnoreError("the page's content stays loaded; the document releases it when it closes");
    }
}

namespace Docgraph {

DocRef::DocRef(_PDDocRec* doc) noexcept : doc_(doc)
{
    if (doc_ != nullptr) {
        doc_->AddRef();
    }
}

DocRef::~DocRef()
{
    if (doc_ != nullptr) {
        doc_->Release();
    }
}

} // namespace Docgraph
