/*
 * Keeps the registered converter factories in order of registration and answers for them as one.
 * IsSupported asks them in turn until one accepts, the two GetOpen methods join their texts into
 * one, and Convert hands the job to the first factory that accepts the source's extension. One
 * lock guards the list; it is held while factories are asked, but not during a conversion.
 */
#include "docmanager/Scribwells.h"

#include "docmanager/FileKinds.h"

#include <bl/details/DocManager.h>

#include <service-common/EntryCall.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/LocaleManagerHolder.h>

namespace domainset {
namespace {

// A text entry of a factory; a missing entry or a null text is empty.
std::u16string FactoryText(ServiceObject* factory, uint32_t entry, bool option)
{
    const char16_t* text = nullptr;
    // The braces turn the flag into a full 32-bit 0 or 1, the width the argument is passed in.
    SODetails::CallEntry<ScribwellFactoryApi::TextFn>(factory, entry, &text, uint32_t{option});
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// Empty parts add no separator: joining "A", "" and "B" with the filter format gives "A|B", not
// "A||B".
std::u16string Joined(const std::u16string& so_far, const std::u16string& next, const char16_t* format)
{
    if (next.empty()) {
        return so_far;
    }
    if (so_far.empty()) {
        return next;
    }
    return SODetails::FormatPositional(format, {so_far, next});
}

} // namespace

Scribwells::ScribwellFactory::ScribwellFactory(ServiceObject* factory)
    : factory_(SODetails::BasicServiceObjectPtr::Share(factory))
{
}

bool Scribwells::ScribwellFactory::IsSupported(const std::u16string& text) const
{
    const std::u16string lower = LowerCase(text);
    // Starts at 0, so a factory that leaves the value unset counts as not supporting the format.
    uint8_t supported = 0;
    SODetails::CallEntry<ScribwellFactoryApi::IsFormatSupportedFn>(factory_.get(),
        ScribwellFactoryApi::kIsFormatSupported, lower.c_str(), &supported);
    return supported != 0;
}

std::u16string Scribwells::ScribwellFactory::GetOpenFilter(bool option) const
{
    return FactoryText(factory_.get(), ScribwellFactoryApi::kGetFilterText, option);
}

std::u16string Scribwells::ScribwellFactory::GetOpenFormats(bool option) const
{
    return FactoryText(factory_.get(), ScribwellFactoryApi::kGetFormatPatterns, option);
}

// Asks the factory for a converter for the source's lower-cased extension, then has it write the
// target. A factory that gives none raises SO_NOT_INITIALIZED.
void Scribwells::ScribwellFactory::Convert(const std::u16string& source, const std::u16string& target,
    ServiceObject* controller) const
{
    const std::u16string extension = LowerCase(ExtensionOf(source));
    SODetails::BasicServiceObjectPtr converter;
    SODetails::CallEntry<ScribwellFactoryApi::CreateConverterFn>(factory_.get(), ScribwellFactoryApi::kCreateConverter,
        extension.c_str(), converter.Receive());
    if (!converter) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"The converter factory made no converter",
            "Scribwells::Convert", __FILE__, __LINE__);
    }
    SODetails::CallEntry<ScribwellConverterApi::ConvertFileFn>(converter.get(), ScribwellConverterApi::kConvertFile,
        source.c_str(), target.c_str(), controller);
}

void Scribwells::Register(ServiceObject* factory)
{
    std::lock_guard guard(lock_);
    factories_.push_back(std::make_shared<ScribwellFactory>(factory));
}

bool Scribwells::Unregister(ServiceObject* factory)
{
    // Declared before the guard, so it is destroyed after the guard: if this was the last holder,
    // the factory is let go with the lock already released.
    std::shared_ptr<ScribwellFactory> removed;
    std::lock_guard guard(lock_);
    for (auto it = factories_.begin(); it != factories_.end(); ++it) {
        // Matched by object identity, and one match is removed per call, so a factory registered
        // twice has to be unregistered twice.
        if ((*it)->Object() == factory) {
            removed = *it;
            factories_.erase(it);
            return true;
        }
    }
    return false;
}

bool Scribwells::IsSupported(const std::u16string& text) const
{
    std::lock_guard guard(lock_);
    for (const auto& factory : factories_) {
        if (factory->IsSupported(text)) {
            return true;
        }
    }
    return false;
}

std::u16string Scribwells::GetOpenFilters(bool option) const
{
    std::lock_guard guard(lock_);
    std::u16string result;
    for (const auto& factory : factories_) {
        result = Joined(result, factory->GetOpenFilter(option), u"%1%|%2%");
    }
    return result;
}

std::u16string Scribwells::GetOpenFormats(bool option) const
{
    std::lock_guard guard(lock_);
    std::u16string result;
    for (const auto& factory : factories_) {
        // Patterns are joined with a semicolon: "*.a" and "*.b" become "*.a;*.b".
        result = Joined(result, factory->GetOpenFormats(option), u"%1%;%2%");
    }
    return result;
}

void Scribwells::Convert(const std::u16string& source, const std::u16string& target, ServiceObject* controller) const
{
    const std::u16string extension = LowerCase(ExtensionOf(source));
    // The shared pointer keeps the chosen factory alive after the lock is released, even if it is
    // unregistered during the conversion.
    std::shared_ptr<ScribwellFactory> chosen;
    {
        std::lock_guard guard(lock_);
        for (const auto& factory : factories_) {
            if (factory->IsSupported(extension)) {
                chosen = factory;
                break;
            }
        }
    }
    if (!chosen) {
        throw ServiceObjectException(SO_NOT_FOUND, SP::LocaleManagerHolder::Instance().Translate(u"Unsupported format"),
            "Scribwells::Convert", __FILE__, __LINE__);
    }
    chosen->Convert(source, target, controller);
}

void Scribwells::Clear()
{
    // As in Unregister, declared before the guard: the swap empties the list under the lock, and
    // the factories are released after it.
    std::vector<std::shared_ptr<ScribwellFactory>> released;
    std::lock_guard guard(lock_);
    released.swap(factories_);
}

} // namespace domainset
