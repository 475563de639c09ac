// Core::CPDF_Destination: an explicit destination ([page /XYZ left top zoom]
// and the other fit types) read from an array and written back as one.
#pragma once

#include <cstdint>
#include <memory>

namespace Core {

class CPDF_Array;
class IPDFFile;
class PDFObjectArray;
class PDFObjectReference;

class CPDF_Destination {
public:
    enum FitType { XYZ = 0, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV };

    CPDF_Destination();
    // Raises COutline_Hierarchy_Exception ECE_BadDestination for a malformed array.
    CPDF_Destination(IPDFFile* file, const CPDF_Array& array);
    CPDF_Destination(const CPDF_Destination& other);
    CPDF_Destination& operator=(const CPDF_Destination& other);
    ~CPDF_Destination();

    // A new array: the page (reference, else the index), the fit name and
    // its numbers. A number that was absent or null in the source is written
    // as null; every present number, 0 included, as a number.
    [[nodiscard]] std::unique_ptr<PDFObjectArray> Save() const;

    const PDFObjectReference* GetPageReference() const { return pageReference_.get(); }
    void SetPageReference(const PDFObjectReference* reference);
    int32_t GetPageIndex() const { return pageIndex_; }
    // The page by its index; the reference is dropped.
    void SetPageIndex(int32_t index);
    int32_t GetFitType() const { return fitType_; }
    void SetFitType(int32_t type) { fitType_ = type; }
    bool IsByNumber() const { return byNumber_; }

    float zoom = 0;
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    // Which of zoom, left, top, right, bottom are absent ("unchanged"); a
    // destination made in memory has all of them absent until set.
    enum Parameter { Zoom = 1, Left = 2, Top = 4, Right = 8, Bottom = 16 };
    uint32_t absent = Zoom | Left | Top | Right | Bottom;
    void SetParameter(Parameter which, float value);

private:
    std::unique_ptr<PDFObjectReference> pageReference_;
    int32_t pageIndex_ = -1;
    int32_t fitType_ = -1;
    bool byNumber_ = false;
};

} // namespace Core
