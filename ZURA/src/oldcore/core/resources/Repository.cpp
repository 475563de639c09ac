/*
 * Keeps a record per thread of the objects being loaded and of how deep the loads nest, and
 * forwards optional content and text block requests to the functions given at construction. A
 * LoadingGuard enters its load in the record and removes it when destroyed, while IsLoading only
 * reads it.
 */
#include "resources/Repository.h"

#include "base/Limits.h"
#include "file/PDFFile.h"

#include <string>

namespace Core {

Repository::Repository(PDFFile& file, OCPropertiesSource ocProperties, TextBlockBuilder textBlocks)
    : file_(file), ocProperties_(std::move(ocProperties)), textBlocks_(std::move(textBlocks))
{
}

Repository::~Repository() = default;

std::shared_ptr<OCProperties> Repository::GetOCProperties() const
{
    return ocProperties_ ? ocProperties_() : nullptr;
}

void Repository::BuildTextBlocks(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks,
    const Math::Rectangle* visible) const
{
    if (textBlocks_)
        textBlocks_(content, blocks, visible);
}

bool Repository::IsLoading(uint32_t number)
{
    std::lock_guard<std::mutex> lock(loadingLock_);
    auto it = loading_.find(std::this_thread::get_id());
    // Number 0 is never reported as loading, since direct objects are counted by depth alone.
    return number && it != loading_.end() && it->second.numbers.count(number);
}

Repository::LoadingGuard::LoadingGuard(Repository& repository, uint32_t number)
    : repository_(repository), number_(number)
{
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(repository.loadingLock_);
        ThreadLoads& loads = repository.loading_[std::this_thread::get_id()];
        const bool tooDeep = loads.depth >= Limits::kMaxResourceLoadingDepth;
        // The depth is tested first so that a refused load leaves no number behind. The insert
        // fails for a number already present: if object 12 leads back to object 12, the second
        // guard is not entered.
        if (!tooDeep && (!number || loads.numbers.insert(number).second)) {
            ++loads.depth;
            entered_ = true;
            return;
        }
        // A resource that names itself is simply not loaded again; a chain
        // that reaches the limit loses what lies below it, which the reader
        // is told once.
        report = tooDeep && !loads.limitReported;
        if (tooDeep)
            loads.limitReported = true;
        if (loads.depth == 0)
            repository.loading_.erase(std::this_thread::get_id());
    }
    // Reported after the lock is released, because the mutex is not recursive and reporting runs
    // code outside this class.
    if (report) {
        repository.GetFile().ReportDiagnostic(EDK_Damaged, number ? int64_t(number) : -1, -1,
            "resources nest more than " + std::to_string(Limits::kMaxResourceLoadingDepth)
                + " levels deep (forms drawing forms, or the like): the nesting limit is reached and the inner one is "
                  "left out");
    }
}

// Has to run on the thread that made the guard, as the record is found by thread id. Dropping the
// record at depth 0 also forgets limitReported, so a later chain of loads can report the limit
// again.
Repository::LoadingGuard::~LoadingGuard()
{
    if (!entered_)
        return;
    std::lock_guard<std::mutex> lock(repository_.loadingLock_);
    auto it = repository_.loading_.find(std::this_thread::get_id());
    if (number_)
        it->second.numbers.erase(number_);
    if (--it->second.depth == 0)
        repository_.loading_.erase(it);
}

} // namespace Core
