// The "DocxoutConverter" service: Convert runs one PDF-to-Word conversion
// on the caller's thread; ShowResult opens a finished document in the
// office or in the program the desktop associates with it.
#include "DocxoutConverter/DocxoutConverter.h"
#include "docx/WordApplication.h"
#include "docxout/WordConverter.h"

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <string>

namespace docxout_module {
namespace {

static_assert(sizeof(Docxout::ConvertBlock) == sizeof(Converter::ConvertParameters),
    "the entry's block and the converter's parameters hold the same words");

class DocxoutConverterImp {
public:
    int32_t Convert(Docxout::ConvertBlock block)
    {
        const Converter::ConvertParameters parameters = Docxout::ToConvertParameters(block);
        Converter::WordConverter::Converter converter(parameters);
        return converter.Run();
    }

    // In the office when it can show the document, else in the desktop's
    // program for it; both started with an argument vector and left
    // running. Always 0.
    int32_t ShowResult(const char16_t* path, uint32_t openInWord)
    {
        if (path == nullptr || *path == 0)
            return 0;
        return Converter::WordConverter::ShowResultDocument(path, openInWord != 0);
    }
};

using DocxoutConverterObject =
    SODetails::ServiceObjectCppTheConcrete<DocxoutApi::Interface<DocxoutConverterImp>, DocxoutConverterImp>;
static_assert(DocxoutConverterObject::Interface::tableSize == DocxoutApi::kTableSize);

} // namespace
} // namespace docxout_module

SO_REGISTER_SERVICE("DocxoutConverter", docxout_module::DocxoutConverterObject);
