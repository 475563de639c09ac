// Core::FDF: one FDF document of the FDF toolkit (fdf/FDFToolkit.h), held
// for the form's export and import. Created empty or opened from a path;
// the handle is closed when the object goes, whatever state it is in.
//
// The reading operations answer (result code, bytes): on success the bytes
// are the toolkit's whole buffer, two zero bytes past the name or value
// included, so that a UTF-16 value is terminated too; on failure the bytes
// are empty.
//
//   auto fdf = std::make_shared<Core::FDF>("in.fdf");
//   for (auto [result, name] = fdf->FirstFieldName(); result == 0 && name[0] != 0;
//        std::tie(result, name) = fdf->NextFieldName(name)) ...
#pragma once

#include "fdf/FDFToolkit.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Core {

class FDF {
public:
    // A new, empty FDF document.
    FDF();
    // The FDF file at path (UTF-8); GetOpenResult tells whether it opened.
    explicit FDF(const std::string& path);
    ~FDF();
    FDF(const FDF&) = delete;
    FDF& operator=(const FDF&) = delete;

    std::pair<int32_t, std::string> FirstFieldName() const;
    std::pair<int32_t, std::string> NextFieldName(const std::string& previous) const;
    std::pair<int32_t, std::string> GetValue(const std::string& name) const;

    // Writes the document to path (UTF-8): FDFSave's result.
    int32_t Save(const std::string& path) const;

    // Null when the toolkit could not create or open the document.
    FDFDoc GetHandle() const { return handle_; }
    int32_t GetOpenResult() const { return openResult_; }

private:
    FDFDoc handle_ = nullptr;
    int32_t openResult_ = kFDFOk;
};

} // namespace Core
