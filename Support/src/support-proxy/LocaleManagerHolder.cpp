/*
 * Keeps one reference to the LocaleManager service for the whole process and translates texts
 * through it. Instance gets the shared storage from AcquireSingletonStorage, handing it Create to
 * fill the holder and Destroy to give the reference back. The address is cached per module in
 * g_cachedHolder, and ForgetInstance clears only that cache, not the holder.
 */
#include <support-proxy/LocaleManagerHolder.h>

#include <platform/IgnoreError.h>
#include <service-common/EntryCall.h>
#include <support-proxy/LocaleManagerSlots.h>
#include "SingletonStorage.h"

#include <service-common/ServiceProvider.h>

#include <stdexcept>
#include <utility>

namespace SP {
namespace {

// This module's copy of the holder's address.
std::atomic<void*> g_cachedHolder{nullptr};

// Drops the cached address when this module's statics are destroyed; the holder itself is left to
// Destroy.
struct CacheReaper {
    ~CacheReaper() { LocaleManagerHolder::ForgetInstance(); }
} g_cacheReaper;

} // namespace

struct LocaleManagerHolderCallbacks {
    // Runs inside atom, once per process: nothing may leave it.
    static void SL_STDCALL Create(void* data)
    {
        if (data == nullptr) {
            return;
        }
        auto* holder = static_cast<LocaleManagerHolder*>(data);
        holder->object_ = nullptr;
        try {
            // Detach passes the reference on to object_, so from here on Destroy has to release
            // it.
            holder->object_ = QueryServiceObject("LocaleManager").Detach();
        } catch (...) {
            platform::IgnoreError("without a locale manager every text stays as it is");
        }
    }
    // The storage is cleared when the program ends, before the provider
    // unloads the modules: the holder's reference is given back then.
    static void SL_STDCALL Destroy(void* data)
    {
        LocaleManagerHolder::ForgetInstance();
        if (data == nullptr) {
            return;
        }
        auto* holder = static_cast<LocaleManagerHolder*>(data);
        // object_ is set to null before the release, so a repeated call finds nothing to give
        // back.
        if (ServiceObject* object = std::exchange(holder->object_, nullptr)) {
            object->Release(object);
        }
    }
};

LocaleManagerHolder& LocaleManagerHolder::Instance()
{
    void* storage = SupportProxy::AcquireSingletonStorage(kStaticDataId, sizeof(LocaleManagerHolder),
        &LocaleManagerHolderCallbacks::Create, &LocaleManagerHolderCallbacks::Destroy, g_cachedHolder);
    if (storage == nullptr) {
        throw std::runtime_error(SupportProxy::kSingletonFailedText);
    }
    return *static_cast<LocaleManagerHolder*>(storage);
}

void LocaleManagerHolder::ForgetInstance() noexcept
{
    g_cachedHolder.exchange(nullptr, std::memory_order_acq_rel);
}

std::u16string LocaleManagerHolder::Translate(const std::u16string& text) const
{
    // Preset to the caller's text, so an entry that succeeds without setting a result still yields
    // the original.
    const char16_t* translated = text.c_str();
    if (!SODetails::CallEntryIfPresent<locale_manager::TranslateFn>(object_, locale_manager::kTranslate, &translated,
            text.c_str())
             .has_value()
        || translated == nullptr) {
        return text;
    }
    // The result is a copy, so it does not depend on how long the service keeps its own buffer.
    return translated;
}

} // namespace SP
