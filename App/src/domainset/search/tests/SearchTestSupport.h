// Helpers of the search tests: small PDF files with one text per page, and
// a recorder of an engine's events as blprobe prints them.
#pragma once
#include <ZURA/DocgraphHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <service-common/BasicServiceObjectPtr.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace searchtest {

using SODetails::BasicServiceObjectPtr;

// A PDF whose pages each show one line of text in Helvetica with the
// WinAnsi encoding (bytes as given); an empty text makes a page without
// text.
void WritePdf(const std::filesystem::path& file, const std::vector<std::string>& pages);

// The document's search engine through its entry.
BasicServiceObjectPtr EngineOf(ServiceObject* document);
PDDoc PDDocOf(ServiceObject* document);

// The engine's events as lines: "start", "match PAGE BEGIN END" (character
// offsets from the page's first character; "match PAGE" alone for a text
// length of 0), "page PAGE", "rebuild FIRST
// LAST", "complete", "cancelled". A hook runs on the sending thread after
// each line is recorded, without the recorder's lock.
class Recorder {
public:
    using Hook = std::function<void(const std::string& line, ServiceObject* match)>;

    // Subscribes through the engine's GetRespondersStorage.
    Recorder(ServiceObject* engine, PDDoc document, uint32_t textLength, Hook hook = {});
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<std::string> Lines();
    // Waits until `count` lines equal to `line` were recorded.
    bool WaitFor(const std::string& line, size_t count = 1,
        std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Ends the subscriptions.
    void Release();

private:
    static int32_t SL_STDCALL Deliver(const void* args) noexcept;
    void On(int32_t atom, ServiceObject* object, void* data);
    uint32_t Offset(uint32_t page, PDECharIterator at);

    PDDoc document_;
    uint32_t length_;
    Hook hook_;
    BasicServiceObjectPtr responder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

} // namespace searchtest
