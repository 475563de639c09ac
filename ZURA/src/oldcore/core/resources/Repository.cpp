#include "resources/Repository.h"

#include "base/Limits.h"
#include "file/PDFFile.h"

#include <string>

namespace Core {

Repository::Repository(PDFFile& file, OCPropertiesSource ocProperties, TextBlockBuilder textBlocks)
    : m_file(file), m_ocProperties(std::move(ocProperties)), m_textBlocks(std::move(textBlocks))
{
}

Repository::~Repository() = default;

std::shared_ptr<OCProperties> Repository::GetOCProperties() const
{
    return m_ocProperties ? m_ocProperties() : nullptr;
}

void Repository::BuildTextBlocks(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks,
    const Math::Rectangle* visible) const
{
    if (m_textBlocks)
        m_textBlocks(content, blocks, visible);
}

bool Repository::IsLoading(uint32_t number)
{
    std::lock_guard<std::mutex> lock(m_loadingLock);
    auto it = m_loading.find(std::this_thread::get_id());
    return number && it != m_loading.end() && it->second.numbers.count(number);
}

Repository::LoadingGuard::LoadingGuard(Repository& repository, uint32_t number)
    : m_repository(repository), m_number(number)
{
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(repository.m_loadingLock);
        ThreadLoads& loads = repository.m_loading[std::this_thread::get_id()];
        const bool tooDeep = loads.depth >= Limits::kMaxResourceLoadingDepth;
        if (!tooDeep && (!number || loads.numbers.insert(number).second)) {
            ++loads.depth;
            m_entered = true;
            return;
        }
        // A resource that names itself is simply not loaded again; a chain
        // that reaches the limit loses what lies below it, which the reader
        // is told once.
        report = tooDeep && !loads.limitReported;
        if (tooDeep)
            loads.limitReported = true;
        if (loads.depth == 0)
            repository.m_loading.erase(std::this_thread::get_id());
    }
    if (report) {
        repository.GetFile().ReportDiagnostic(EDK_Damaged, number ? int64_t(number) : -1, -1,
            "resources nest more than " + std::to_string(Limits::kMaxResourceLoadingDepth)
                + " levels deep (forms drawing forms, or the like): the nesting limit is reached and the inner one is "
                  "left out");
    }
}

Repository::LoadingGuard::~LoadingGuard()
{
    if (!m_entered)
        return;
    std::lock_guard<std::mutex> lock(m_repository.m_loadingLock);
    auto it = m_repository.m_loading.find(std::this_thread::get_id());
    if (m_number)
        it->second.numbers.erase(m_number);
    if (--it->second.depth == 0)
        m_repository.m_loading.erase(it);
}

} // namespace Core
