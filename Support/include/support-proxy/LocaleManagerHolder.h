// The process-wide holder of the "LocaleManager" service, kept in atom's
// singleton static data so that every module of the process shares it.
#pragma once
#include <service-common/ServiceObject.h>

#include <cstdint>
#include <string>

namespace SP {

class LocaleManagerHolder {
public:
    // The singleton static data id: the bytes "LMSH" in memory order.
    static constexpr int32_t kStaticDataId = 0x48534D4C;

    // The holder, made by the first module that asks; raises
    // std::runtime_error when atom's storage is gone or refuses the id.
    static LocaleManagerHolder& Instance();
    // Forgets this module's cached address of the holder (the host calls it
    // before atom's storage is cleaned up; the module's exit does it too).
    static void ForgetInstance() noexcept;

    // The translation of `text`, or `text` itself without a locale manager.
    std::u16string Translate(const std::u16string& text) const;

    ServiceObject* Object() const { return object_; }

private:
    friend struct LocaleManagerHolderCallbacks;
    LocaleManagerHolder() = delete;

    // The only field: the block atom keeps is the holder. Its reference is
    // never given back (the holder lives as long as the process).
    ServiceObject* object_;
};

static_assert(sizeof(LocaleManagerHolder) == sizeof(void*), "the holder is one pointer-sized word");

} // namespace SP
