// A document for tests: opens with the empty password, then with the one it
// was given, and records the pages that finished loading.
#pragma once

#include "document/Document.h"
#include "pages/PDFPage.h"
#include "base/Core_Strings.h"

#include <mutex>
#include <string>
#include <vector>

class TestDocument : public Core::Document {
public:
    explicit TestDocument(std::u16string password = {}) : m_password(std::move(password)) {}
    ~TestDocument() override { StopPageLoader(); }

    bool Authenticate() override
    {
        ++authenticateCalls;
        if (GetFile().Authenticate(u""))
            return true;
        return !m_password.empty() && GetFile().Authenticate(m_password);
    }

    void OnPageLoaded(std::shared_ptr<Core::Page> page) override
    {
        std::lock_guard<std::mutex> lock(m_loadedMutex);
        m_loaded.push_back(FindPageIndexByReference(page->GetPageObject()->GetReference()));
    }

    std::vector<int> LoadedPages()
    {
        std::lock_guard<std::mutex> lock(m_loadedMutex);
        return m_loaded;
    }

    bool Open(const std::string& path) { return Load(Core::Utf8ToWString(path), {}, nullptr); }

    int authenticateCalls = 0;

private:
    std::u16string m_password;
    std::mutex m_loadedMutex;
    std::vector<int> m_loaded;
};
