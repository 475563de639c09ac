// Core::Function: PDF functions, mapping m inputs to n outputs. Sampled
// (FunctionType 0), exponential (2), stitching (3) and calculator (4)
// functions, and an array of one-output functions standing for one function
// with several outputs. Loaded once, then read-only: a function may be
// evaluated from several threads at once. Saving writes a new indirect object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class IPDFFile;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectStream;
class Repository;

class Function {
public:
    virtual ~Function() = default;

    // A function from an object (a reference is resolved): an array gives an
    // array of functions, a dictionary or a stream a function of its type.
    // Empty for anything else, a missing or unknown FunctionType, a missing
    // Domain, or a stream without Range. Malformed entries of a known type
    // raise CObjects_Exception ECE_CannotLoadObject.
    static std::shared_ptr<Function> Create(PDFObject* object, IPDFFile* file);
    static std::shared_ptr<Function> CreateFromDictionary(PDFObjectDictionary& dictionary, IPDFFile* file);
    static std::shared_ptr<Function> CreateFromStream(PDFObjectStream& stream, IPDFFile* file);

    // Writes the function as a new indirect object of the repository's file
    // and returns a reference to it (an array of functions: a direct array
    // of references); null when nothing can be written.
    virtual std::unique_ptr<PDFObject> Save(Repository& repository) const = 0;
    // m inputs in, n outputs out.
    virtual void Evaluate(const float* inputs, float* outputs) const = 0;
    std::vector<float> Evaluate(const std::vector<float>& inputs) const;

    int32_t type = 0;
    int32_t m = 0;
    int32_t n = 0;
    std::vector<float> domain; // empty when absent
    std::vector<float> range;  // empty when absent
    bool hasDomain = false;
    bool hasRange = false;

protected:
    // FunctionType, Domain and Range into a new dictionary.
    void SaveCommon(PDFObjectDictionary& dictionary) const;
    // A new unfiltered stream of the data with the common entries and the
    // given ones, added to the file; a reference to it.
    std::unique_ptr<PDFObject> SaveStream(Repository& repository, const std::string& data,
        const PDFObjectDictionary& entries) const;
    float ClipToRange(float value, int32_t output) const;
    // Creation nests through stitching members and arrays; the depth bounds it.
    static std::shared_ptr<Function> Create(PDFObject* object, IPDFFile* file, int32_t depth);
    static std::shared_ptr<Function> CreateFromDictionary(PDFObjectDictionary& dictionary, IPDFFile* file,
        int32_t depth);
    static std::shared_ptr<Function> CreateFromStream(PDFObjectStream& stream, IPDFFile* file, int32_t depth);
};

class FunctionSampled : public Function {
public:
    void Load(PDFObjectStream& stream, IPDFFile* file);
    std::unique_ptr<PDFObject> Save(Repository& repository) const override;
    void Evaluate(const float* inputs, float* outputs) const override;
    using Function::Evaluate;

    std::vector<int32_t> size;
    int32_t bitsPerSample = -1;
    int32_t order = 1;
    std::vector<float> encode;
    std::vector<float> decode;
    std::string samples;

private:
    uint32_t Sample(uint64_t number) const;
    size_t SampleBytes() const;
};

class FunctionExponent : public Function {
public:
    void Load(PDFObjectDictionary& dictionary, IPDFFile* file);
    std::unique_ptr<PDFObject> Save(Repository& repository) const override;
    void Evaluate(const float* inputs, float* outputs) const override;
    using Function::Evaluate;

    std::vector<float> c0;
    std::vector<float> c1;
    float exponent = 1;
};

class FunctionStitching : public Function {
public:
    void Load(PDFObjectDictionary& dictionary, IPDFFile* file, int32_t depth);
    std::unique_ptr<PDFObject> Save(Repository& repository) const override;
    void Evaluate(const float* inputs, float* outputs) const override;
    using Function::Evaluate;

    std::vector<std::shared_ptr<Function>> functions;
    std::vector<float> bounds;
    std::vector<float> encode;
};

class FunctionPostScript : public Function {
public:
    FunctionPostScript();
    ~FunctionPostScript() override;
    void Load(PDFObjectStream& stream, IPDFFile* file);
    // Parses program text; false (and no program) when it is not one
    // procedure of the calculator's words within the bounds.
    bool Parse(const std::string& text);
    std::unique_ptr<PDFObject> Save(Repository& repository) const override;
    void Evaluate(const float* inputs, float* outputs) const override;
    using Function::Evaluate;
    // The program as it is saved: "{ ... }"; empty without a program.
    std::string ProgramText() const;

    struct Node;

private:
    std::unique_ptr<std::vector<Node>> program_;
};

class ArrayOfFunctions : public Function {
public:
    std::unique_ptr<PDFObject> Save(Repository& repository) const override;
    void Evaluate(const float* inputs, float* outputs) const override;
    using Function::Evaluate;

    std::vector<std::shared_ptr<Function>> functions;
};

} // namespace Core
