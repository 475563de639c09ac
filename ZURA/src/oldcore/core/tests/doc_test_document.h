// A document for tests: opens with the empty password, then with the one it
// was given, and records the pages that finished loading.
#pragma once

#include "document/Document.h"
#include "pages/PDFPage.h"
#include "base/CoreStrings.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TestDocument : public Core::Document {
public:
    explicit TestDocument(std::u16string password = {}) : password_(std::move(password))
    {
        // The record is shared with the callback, which the page loader may
        // call until the base class has stopped it.
        SetPageLoadedCallback([this, record = record_](const std::shared_ptr<Core::Page>& page) {
            const int index = FindPageIndexByReference(page->GetPageObject()->GetReference());
            std::lock_guard<std::mutex> lock(record->mutex);
            record->pages.push_back(index);
        });
    }

    bool Authenticate() override
    {
        ++authenticateCalls;
        if (GetFile().Authenticate(u""))
            return true;
        return !password_.empty() && GetFile().Authenticate(password_);
    }

    std::vector<int> LoadedPages()
    {
        std::lock_guard<std::mutex> lock(record_->mutex);
        return record_->pages;
    }

    bool Open(const std::string& path) { return Load(Core::Utf8ToWString(path), {}, nullptr); }

    int authenticateCalls = 0;

private:
    struct LoadedRecord {
        std::mutex mutex;
        std::vector<int> pages;
    };

    std::u16string password_;
    std::shared_ptr<LoadedRecord> record_ = std::make_shared<LoadedRecord>();
};
