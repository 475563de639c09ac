// Core::EmbeddedFileManager: the document's attachments, read from the
// catalog's EmbeddedFiles name tree into a map from name to file
// specification and written back into that tree when the document saves.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ISaveContext;

namespace Core {

class IPDFFile;
class NameTree;
class PDFFileSpecification;

class EmbeddedFileManager {
public:
    explicit EmbeddedFileManager(IPDFFile* file);
    ~EmbeddedFileManager();

    void Load(const NameTree& tree);
    // Empties the tree and stores a new file-specification object for every
    // attachment, in name order, reporting to the context (may be null)
    // before, after each attachment and at the end. When the context says
    // the save is cancelled (asked before each attachment),
    // CCore_Exception ECE_SaveCancelled "Abort save thread" is raised.
    void Save(NameTree& tree, ISaveContext* context = nullptr);

    std::shared_ptr<PDFFileSpecification> Get(const std::u16string& name) const;
    std::vector<std::u16string> GetNames() const;
    void Set(const std::u16string& name, std::shared_ptr<PDFFileSpecification> attachment);
    std::shared_ptr<PDFFileSpecification> Remove(const std::u16string& name);
    // A file specification of the file at path, embedded at the next save, named
    // by the file's own name (the last part of the path).
    static std::shared_ptr<PDFFileSpecification> CreateFromFile(const std::u16string& path);

    // Writes the attachment's embedded content (decoded through its filter
    // chain) to the target. An unknown name raises CCore_Exception ECE_OperationNotPossible; a
    // specification without an embedded stream only names an outside file
    // and is refused with CCore_Exception ECE_OperationNotPossible instead of copying that file.
    void Extract(const std::u16string& name, const std::u16string& target) const;

private:
    std::map<std::u16string, std::shared_ptr<PDFFileSpecification>> files_;
    std::recursive_mutex lock_;
    IPDFFile* file_;
};

} // namespace Core
