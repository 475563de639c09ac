// The "XlsxoutConverter" service: Convert runs one PDF-to-Excel conversion
// on the caller's thread; ShowResult opens a finished workbook for the user.
#include "XlsxoutConverter/XlsxoutConverter.h"
#include "xlsxout/ExcelConverter.h"

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

namespace xlsxout_module {
namespace {

// The sizes stop matching, and the build breaks, when a word is added to one of the two structs
// and not to the other.
static_assert(sizeof(Xlsxout::ConvertBlock) == sizeof(Converter::ConvertParameters),
    "the entry's block and the converter's parameters hold the same words");

// Holds no data members, so nothing carries over from one conversion to the next: each Convert
// builds a converter of its own and drops it on return.
class XlsxoutConverterImp {
public:
    int32_t Convert(Xlsxout::ConvertBlock block)
    {
        Converter::ExcelConverter::Converter converter(Xlsxout::ToConvertParameters(block));
        return converter.Run();
    }

    int32_t ShowResult(const char16_t* path)
    {
        // Null has to be tested before the first character is read. An empty path gets the same
        // failure code, and neither reaches ShowResultFile.
        if (path == nullptr || *path == 0)
            return Converter::ExcelConverter::kShowResultFailed;
        return Converter::ExcelConverter::ShowResultFile(path);
    }
};

using XlsxoutConverterObject =
    SODetails::ServiceObjectCppTheConcrete<XlsxoutApi::Interface<XlsxoutConverterImp>, XlsxoutConverterImp>;
// Stops the build when the method table of the object and the size declared in XlsxoutApi drift
// apart.
static_assert(XlsxoutConverterObject::Interface::tableSize == XlsxoutApi::kTableSize);

} // namespace
} // namespace xlsxout_module

SO_REGISTER_SERVICE("XlsxoutConverter", xlsxout_module::XlsxoutConverterObject);
