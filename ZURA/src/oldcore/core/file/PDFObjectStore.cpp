/*
 * Moves indirect objects between two maps: loaded_ holds them as read, changed_ once they are
 * created or altered. An object enters through EnterLoaded or AddObject, or through UpdateObject
 * under a number neither map has. UpdateObject and MarkObjectChanged carry a loaded object over to
 * changed_, and KeepOnly brings the listed ones back. Code that replaces or drops a value passes
 * it to Retire first, while the map entry still leads to it.
 */
#include "file/PDFObjectStore.h"

#include "base/Core_Exception.h"
#include "base/FileReaderLock.h"
#include "cos/PDFObject.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace Core {

PDFObjectStore::PDFObjectStore(int32_t nextObjectNumber, const FileWriterLock* writerLock)
    : writerLock_(writerLock), nextObjectNumber_(nextObjectNumber)
{
}

PDFObjectStore::~PDFObjectStore() = default;

void PDFObjectStore::AssertWriterHeld() const
{
    assert(!writerLock_ || writerLock_->IsHeld());
}

void PDFObjectStore::Retire(std::shared_ptr<PDFObject> value)
{
    if (value)
        retired_.push_back(std::move(value));
}

// Only the value is kept, not the indirect object around it. A null pointer, as in a map slot just
// created, is ignored.
void PDFObjectStore::Retire(const std::shared_ptr<PDFObjectIndirect>& indirect)
{
    if (indirect)
        Retire(indirect->GetValue());
}

std::shared_ptr<PDFObjectIndirect> PDFObjectStore::FindLoaded(int32_t number) const
{
    const std::shared_ptr<PDFObjectIndirect>* found = loaded_.Find(number);
    return found ? *found : nullptr;
}

std::shared_ptr<PDFObjectIndirect> PDFObjectStore::Find(int32_t number) const
{
    if (const std::shared_ptr<PDFObjectIndirect>* found = changed_.Find(number))
        return *found;
    return FindLoaded(number);
}

std::shared_ptr<PDFObjectIndirect> PDFObjectStore::EnterLoaded(int32_t number, uint16_t generation,
    std::shared_ptr<PDFObject> value)
{
    AssertWriterHeld();
    auto indirect = MakeSharedObject<PDFObjectIndirect>(static_cast<uint32_t>(number), generation, std::move(value));
    std::shared_ptr<PDFObjectIndirect>& slot = loaded_[number];
    Retire(slot);
    slot = indirect;
    return indirect;
}

std::shared_ptr<PDFObjectReference> PDFObjectStore::AddObject(std::shared_ptr<PDFObject> object)
{
    AssertWriterHeld();
    // A file may claim a /Size at the top of the number range.
    if (nextObjectNumber_ >= std::numeric_limits<int32_t>::max())
        CORE_THROW(CObjects_Exception, ECE_WrongObjectValue, "No object number left");
    // With 12 as the next number the object becomes 12 and the counter 13. The check above keeps
    // the increment from overflowing.
    const int32_t number = nextObjectNumber_++;
    changed_[number] = std::make_shared<PDFObjectIndirect>(static_cast<uint32_t>(number), 0, std::move(object));
    return std::make_shared<PDFObjectReference>(static_cast<uint32_t>(number), 0);
}

void PDFObjectStore::UpdateObject(int32_t number, std::shared_ptr<PDFObject> object)
{
    AssertWriterHeld();
    if (std::shared_ptr<PDFObjectIndirect>* found = loaded_.Find(number)) {
        auto indirect = std::move(*found);
        // Must run before SetValue, since Retire reads the value the object holds now. Setting the
        // same value again retires nothing, because it stays in use.
        if (indirect->GetValue() != object)
            Retire(indirect);
        // The indirect object itself is reused, so whoever shares it sees the new value, and its
        // generation stays.
        indirect->SetValue(std::move(object));
        loaded_.erase(number);
        changed_[number] = std::move(indirect);
        return;
    }
    if (std::shared_ptr<PDFObjectIndirect>* found = changed_.Find(number)) {
        if ((*found)->GetValue() != object)
            Retire(*found);
        (*found)->SetValue(std::move(object));
        return;
    }
    changed_[number] = std::make_shared<PDFObjectIndirect>(static_cast<uint32_t>(number), 0, std::move(object));
    // Keeps AddObject from handing out this number again: with 12 next, storing 20 makes it 21,
    // while storing 5 leaves 12. The largest int32_t is left out because adding one would
    // overflow.
    if (number >= nextObjectNumber_ && number < std::numeric_limits<int32_t>::max())
        nextObjectNumber_ = number + 1;
}

void PDFObjectStore::MarkObjectChanged(int32_t number)
{
    AssertWriterHeld();
    std::shared_ptr<PDFObjectIndirect>* found = loaded_.Find(number);
    if (!found)
        return;
    // Nothing is retired here, as the value only changes maps.
    auto indirect = std::move(*found);
    loaded_.erase(number);
    changed_[number] = std::move(indirect);
}

bool PDFObjectStore::Contains(int32_t number) const
{
    return loaded_.count(number) != 0 || changed_.count(number) != 0;
}

void PDFObjectStore::SetNextObjectNumber(int32_t number)
{
    AssertWriterHeld();
    nextObjectNumber_ = number;
}

void PDFObjectStore::KeepOnly(const std::vector<int32_t>& sortedNumbers)
{
    AssertWriterHeld();
    // The binary search needs the numbers in ascending order.
    auto listed = [&](int32_t number) {
        return std::binary_search(sortedNumbers.begin(), sortedNumbers.end(), number);
    };
    loaded_.EraseIf([&](int32_t number, const std::shared_ptr<PDFObjectIndirect>& indirect) {
        if (listed(number))
            return false;
        Retire(indirect);
        return true;
    });
    for (auto [number, indirect] : changed_) {
        if (!listed(number)) {
            Retire(indirect);
            continue;
        }
        // Runs after the loaded map is filtered, so a changed object replaces a loaded one of the
        // same number, whose value is retired.
        std::shared_ptr<PDFObjectIndirect>& slot = loaded_[number];
        Retire(slot);
        slot = std::move(indirect);
    }
    changed_.clear();
}

void PDFObjectStore::Clear()
{
    AssertWriterHeld();
    for (const auto& [number, indirect] : loaded_)
        Retire(indirect);
    for (const auto& [number, indirect] : changed_)
        Retire(indirect);
    // The next object number is left as it was, so numbers already given out are not reused.
    loaded_.clear();
    changed_.clear();
}

} // namespace Core
