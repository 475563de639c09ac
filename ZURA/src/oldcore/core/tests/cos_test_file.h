// A file stand-in for the Cos tests: a map of indirect objects by number,
// with AddObject numbering new objects from 100, a Decode_Stream that marks
// the stream decoded, and the diagnostics reported to it as lines of text.
#pragma once

#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CosTestFile : public Core::IPDFFile {
public:
    void Put(uint32_t number, Core::PDFObject* object) { objects_[number].reset(object); }

    Core::PDFObject* LoadObjByRef(const Core::PDFObjectReference& reference) override
    {
        auto it = objects_.find(reference.GetNumber());
        return it == objects_.end() ? Core::SharedNullObject() : it->second.get();
    }
    std::shared_ptr<Core::PDFObjectReference> AddObject(std::shared_ptr<Core::PDFObject> object) override
    {
        const uint32_t number = next_++;
        objects_[number] = std::move(object);
        return std::make_shared<Core::PDFObjectReference>(number, 0);
    }
    void UpdateObject(int32_t number, std::shared_ptr<Core::PDFObject> object) override
    {
        objects_[static_cast<uint32_t>(number)] = std::move(object);
    }
    bool Decode_Stream(Core::PDFObjectStream& stream) override
    {
        if (!decodeSucceeds)
            return false;
        stream.SetLoadState(Core::ESLS_Decoded);
        return true;
    }

    void ReportDiagnostic(Core::DiagnosticKind kind, int64_t object, int64_t offset, const std::string& text) override
    {
        diagnostics.push_back(Core::FormatDiagnostic(Core::PDFDiagnostic{kind, object, offset, text}));
    }

    bool decodeSucceeds = true;
    std::vector<std::string> diagnostics;

private:
    std::map<uint32_t, std::shared_ptr<Core::PDFObject>> objects_;
    uint32_t next_ = 100;
};
