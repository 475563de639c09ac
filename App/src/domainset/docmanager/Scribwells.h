// The converter-factory registry: outside modules register factories that
// turn files of other formats into PDF, and the document manager converts
// through the first factory that accepts a file's extension.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace domainset {

class Scribwells {
public:
    // One registered factory: holds its reference for as long as a
    // conversion in progress or the registry needs it.
    class ScribwellFactory {
    public:
        explicit ScribwellFactory(ServiceObject* factory);
        ServiceObject* Object() const noexcept { return factory_.get(); }
        bool IsSupported(const std::u16string& text) const;
        std::u16string GetOpenFilter(bool option) const;
        std::u16string GetOpenFormats(bool option) const;
        void Convert(const std::u16string& source, const std::u16string& target, ServiceObject* controller) const;

    private:
        SODetails::BasicServiceObjectPtr factory_;
    };

    void Register(ServiceObject* factory);
    bool Unregister(ServiceObject* factory);
    bool IsSupported(const std::u16string& text) const;
    std::u16string GetOpenFilters(bool option) const;
    std::u16string GetOpenFormats(bool option) const;
    // Raises code 6 "Unsupported format" when no factory accepts the
    // source's extension; the converter's failure otherwise.
    void Convert(const std::u16string& source, const std::u16string& target, ServiceObject* controller) const;
    void Clear();

private:
    mutable std::recursive_mutex lock_;
    std::vector<std::shared_ptr<ScribwellFactory>> factories_;
};

} // namespace domainset
