// Core::FDFDocument: the form data of one FDF file in memory, the fields
// by full name in file order, each with its value (a string's bytes, a
// name, none, or a value of a kind a field cannot take).
//
// Load reads a file through the core's PDF reader: FDF files usually have
// no cross-reference table, so the reader's repair scan finds the objects
// and the trailer. It follows /Root, /FDF, /Fields and each field's /Kids.
// Save writes the fields back as one /FDF object, nesting them by the
// parts of their names. Both answer FDFResult codes (FDFToolkit.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {

class FDFDocument {
public:
    enum class ValueKind { None, String, Name, Unusable };
    struct Field {
        // Partial names joined by ".", in the ANSI code page.
        std::string name;
        ValueKind kind = ValueKind::None;
        std::string bytes;
    };

    int32_t Load(const std::string& path);
    int32_t Save(const std::string& path) const;

    // False when the name cannot be a field's: empty, or more parts than
    // a field tree nests.
    bool SetValue(const std::string& name, std::string bytes, ValueKind kind);
    // The index of the field of that name; false when there is none.
    bool Find(const std::string& name, size_t& index) const;
    const std::vector<Field>& GetFields() const { return fields_; }

    // For a field read from a file: the first of a name is kept, taking
    // the value of a later one only when it had none.
    void SetValueIfFirst(const std::string& name, ValueKind kind, std::string bytes);

private:
    std::vector<Field> fields_;
    std::unordered_map<std::string, size_t> index_;
};

} // namespace Core
