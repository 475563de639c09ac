// Helpers of the document tests: the document model started over the
// build's modules, new documents with pages, and records of their events.
#pragma once
#include <bldocument/DocumentFactories.h>

#include "CommandsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace doctest {

using SODetails::BasicServiceObjectPtr;

// The provider over the build's modules and the document model started
// with the build's resources (once per process).
void StartDocumentModel();

// A scratch folder of the test, removed at its end.
std::filesystem::path Scratch();

// A new document (not numbered) with `pages` Letter pages.
BasicServiceObjectPtr NewDocument(uint32_t pages, bool cleanAllowed = false);
// The document of a file.
BasicServiceObjectPtr OpenFile(const std::filesystem::path& file);

// The save parameters of a path (flags as given).
struct SaveTarget {
    explicit SaveTarget(const std::filesystem::path& file, uint32_t flags = 0);
    std::u16string path;
    _PDDocSaveParamsRec params;
};

// Calls an entry of the document's table without the client's result check.
template <class Fn, class... Args>
int32_t Call(ServiceObject* document, uint32_t entry, Args... args)
{
    return SODetails::EntryAt<Fn>(document, entry)(document, args...);
}

std::u16string Title(ServiceObject* document);
std::u16string Path(ServiceObject* document);
bool Modified(ServiceObject* document);
uint32_t LockedState(ServiceObject* document);

// The events of a document as lines: "content <page> <count>", "locked
// <state>", "modified <0|1>", "signed <first> <second>", "undo <0|1>".
class DocumentEvents {
public:
    explicit DocumentEvents(ServiceObject* document);
    std::vector<std::string> Take();
    void Add(std::string line);

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    SOEvent::SubscriptionSet subscriptions_;
};

} // namespace doctest
