/*
 * Keeps a document's attachments in a map keyed by text name, which stands between the name tree
 * and the callers. Load fills the map from the tree, Set and Remove change only the map, and Save
 * rebuilds the tree from it, so an edit reaches the document at the next Save. CreateFromFile and
 * Extract are the ways in from disk and out to it.
 */
#include "navigation/EmbeddedFileManager.h"

#include "base/Core_Exception.h"
#include "navigation/NameTree.h"
#include "navigation/PDFFileSpecification.h"
#include "cos/PDFObject.h"
#include "file/ISaveContext.h"

#include <charsetkit/Paths.h>

namespace Core {

EmbeddedFileManager::EmbeddedFileManager(IPDFFile* file) : file_(file) {}

EmbeddedFileManager::~EmbeddedFileManager() = default;

void EmbeddedFileManager::Load(const NameTree& tree)
{
    files_.clear();
    for (const auto& [key, value] : tree.GetMap()) {
        auto attachment = std::make_shared<PDFFileSpecification>();
        attachment->Load(value.get(), file_);
        const std::u16string name = NameTree::TextOf(key);
        // The name ends at its first NUL; without one, find gives npos and substr keeps it whole.
        // Keys that shorten to the same name share one entry, and the last in the tree's order
        // wins.
        files_[name.substr(0, name.find(u'\0'))] = attachment;
    }
}

void EmbeddedFileManager::Save(NameTree& tree, ISaveContext* context)
{
    if (context)
        context->OnAttachmentsSaving(static_cast<int32_t>(files_.size()));
    // Emptied first so that removed attachments do not linger; after a cancel the tree holds only
    // those stored before it.
    tree.GetMap().clear();
    int32_t index = 0;
    for (const auto& [name, attachment] : files_) {
        if (context && context->IsCancelled())
            CORE_THROW(CCore_Exception, ECE_SaveCancelled, "Abort save thread");
        // An attachment that yields no reference gets no tree entry but is still reported, so the
        // indexes run from 0 up to the announced count less one.
        if (auto reference = attachment->Save(file_))
            tree.Set(name, std::shared_ptr<PDFObject>(std::move(reference)));
        if (context)
            context->OnAttachmentSaved(index);
        ++index;
    }
    if (context)
        context->OnAttachmentsSaved();
}

std::shared_ptr<PDFFileSpecification> EmbeddedFileManager::Get(const std::u16string& name) const
{
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : it->second;
}

std::vector<std::u16string> EmbeddedFileManager::GetNames() const
{
    std::vector<std::u16string> names;
    for (const auto& entry : files_)
        names.push_back(entry.first);
    return names;
}

void EmbeddedFileManager::Set(const std::u16string& name, std::shared_ptr<PDFFileSpecification> attachment)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    files_[name] = std::move(attachment);
}

std::shared_ptr<PDFFileSpecification> EmbeddedFileManager::Remove(const std::u16string& name)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto it = files_.find(name);
    if (it == files_.end())
        return nullptr;
    // Copied before the erase, which destroys the map's own pointer.
    auto attachment = it->second;
    files_.erase(it);
    return attachment;
}

// The result is in no map yet: Save writes it only once it has been passed to Set.
std::shared_ptr<PDFFileSpecification> EmbeddedFileManager::CreateFromFile(const std::u16string& path)
{
    auto embedded = std::make_shared<EmbeddedFile>();
    embedded->SetFromFile(path);
    // The attachment record holds the file's own name only: the folders it was
    // taken from would leak into the saved document, and readers take the
    // name as the file name to extract to. The name is text: bytes of a name
    // that are not UTF-8 read as Windows-1252.
    const size_t cut = path.find_last_of(u"/\\");
    // For "docs/a.pdf" the cut is 4 and the name "a.pdf"; a path without a separator is used
    // whole.
    const std::u16string name = charsetkit::PathToText(cut == std::u16string::npos ? path : path.substr(cut + 1));
    auto fileSpec = std::make_shared<PDFFileSpecification>(0, name);
    fileSpec->SetEmbeddedFile(embedded);
    return fileSpec;
}

void EmbeddedFileManager::Extract(const std::u16string& name, const std::u16string& target) const
{
    auto attachment = Get(name);
    if (!attachment)
        CORE_THROW(CCore_Exception, ECE_OperationNotPossible, "No attachment of that name");
    auto embedded = attachment->GetEmbeddedFile();
    if (!embedded)
        CORE_THROW(CCore_Exception, ECE_OperationNotPossible,
            "The attachment has no embedded content; it only names an outside file, which is not copied");
    if (!embedded->ExtractTo(target, file_))
        CORE_THROW(CCore_Exception, ECE_OperationNotPossible,
            "The embedded content cannot be decoded or the target cannot be written");
}

} // namespace Core
