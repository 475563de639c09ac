#include "file/PDFObjectStore.h"

#include "base/Core_Exception.h"
#include "base/FileReaderLock.h"
#include "cos/PDFObject.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace Core {

PDFObjectStore::PDFObjectStore(int32_t nextObjectNumber, const FileWriterLock* writerLock)
    : m_writerLock(writerLock), m_nextObjectNumber(nextObjectNumber)
{
}

PDFObjectStore::~PDFObjectStore() = default;

void PDFObjectStore::AssertWriterHeld() const
{
    assert(!m_writerLock || m_writerLock->IsHeld());
}

std::shared_ptr<PDFObjectIndirect> PDFObjectStore::FindLoaded(int32_t number) const
{
    auto it = m_loaded.find(number);
    return it == m_loaded.end() ? nullptr : it->second;
}

std::shared_ptr<PDFObjectIndirect> PDFObjectStore::Find(int32_t number) const
{
    if (auto it = m_changed.find(number); it != m_changed.end())
        return it->second;
    return FindLoaded(number);
}

std::shared_ptr<PDFObjectIndirect> PDFObjectStore::EnterLoaded(int32_t number, uint16_t generation,
    std::shared_ptr<PDFObject> value)
{
    AssertWriterHeld();
    auto indirect = std::make_shared<PDFObjectIndirect>(static_cast<uint32_t>(number), generation, std::move(value));
    m_loaded[number] = indirect;
    return indirect;
}

std::shared_ptr<PDFObjectReference> PDFObjectStore::AddObject(std::shared_ptr<PDFObject> object)
{
    AssertWriterHeld();
    // A file may claim a /Size at the top of the number range.
    if (m_nextObjectNumber >= std::numeric_limits<int32_t>::max())
        CORE_THROW(CObjects_Exception, ECE_WrongObjectValue, "Core::PDFFile::AddObject", "No object number left");
    const int32_t number = m_nextObjectNumber++;
    m_changed[number] = std::make_shared<PDFObjectIndirect>(static_cast<uint32_t>(number), 0, std::move(object));
    return std::make_shared<PDFObjectReference>(static_cast<uint32_t>(number), 0);
}

void PDFObjectStore::UpdateObject(int32_t number, std::shared_ptr<PDFObject> object)
{
    AssertWriterHeld();
    if (auto it = m_loaded.find(number); it != m_loaded.end()) {
        auto indirect = it->second;
        indirect->SetValue(std::move(object));
        m_loaded.erase(it);
        m_changed[number] = indirect;
        return;
    }
    if (auto it = m_changed.find(number); it != m_changed.end()) {
        it->second->SetValue(std::move(object));
        return;
    }
    m_changed[number] = std::make_shared<PDFObjectIndirect>(static_cast<uint32_t>(number), 0, std::move(object));
    if (number >= m_nextObjectNumber && number < std::numeric_limits<int32_t>::max())
        m_nextObjectNumber = number + 1;
}

void PDFObjectStore::MarkObjectChanged(int32_t number)
{
    AssertWriterHeld();
    auto it = m_loaded.find(number);
    if (it == m_loaded.end())
        return;
    m_changed[number] = it->second;
    m_loaded.erase(it);
}

bool PDFObjectStore::Contains(int32_t number) const
{
    return m_loaded.count(number) != 0 || m_changed.count(number) != 0;
}

void PDFObjectStore::SetNextObjectNumber(int32_t number)
{
    AssertWriterHeld();
    m_nextObjectNumber = number;
}

void PDFObjectStore::KeepOnly(const std::vector<int32_t>& sortedNumbers)
{
    AssertWriterHeld();
    auto listed = [&](int32_t number) {
        return std::binary_search(sortedNumbers.begin(), sortedNumbers.end(), number);
    };
    std::erase_if(m_loaded, [&](const auto& item) { return !listed(item.first); });
    for (auto& [number, indirect] : m_changed) {
        if (listed(number))
            m_loaded[number] = std::move(indirect);
    }
    m_changed.clear();
}

void PDFObjectStore::Clear()
{
    AssertWriterHeld();
    m_loaded.clear();
    m_changed.clear();
}

} // namespace Core
