// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_converters_*_reject_* tests, which expect the compiler
// to refuse it: a call with an argument of another type or a missing
// argument, and a service whose member does not take the parameters its
// slot declares, for "DocxoutConverter", "XlsxoutConverter" and
// "FolioinConverter".
#include "DocxoutConverter/DocxoutConverter.h"
#include "XlsxoutConverter/XlsxoutConverter.h"
#include "folioin/FolioinConverterSlots.h"

namespace converter_slots_probe {

#if defined(PLANT_IN_DOCXOUT) && defined(PLANT_WRONG_SERVER_MEMBER)
using OpenInWord = bool;
#else
using OpenInWord = uint32_t;
#endif
#if defined(PLANT_IN_XLSXOUT) && defined(PLANT_WRONG_SERVER_MEMBER)
using ExcelBlock = Docxout::ConvertBlock;
#else
using ExcelBlock = Xlsxout::ConvertBlock;
#endif
#if defined(PLANT_IN_FOLIOIN) && defined(PLANT_WRONG_SERVER_MEMBER)
using BookBlock = const Converter::EBookConvertParameters&;
#else
using BookBlock = Converter::EBookConvertParameters;
#endif

struct DocxoutImpl {
    int32_t Convert(Docxout::ConvertBlock) { return 0; }
    int32_t ShowResult(const char16_t*, OpenInWord) { return 0; }
};
struct XlsxoutImpl {
    int32_t Convert(ExcelBlock) { return 0; }
    int32_t ShowResult(const char16_t*) { return 0; }
};
struct FolioinImpl {
    int32_t Convert(BookBlock) { return 0; }
};

using DocxoutObject = SODetails::ServiceObjectCppTheConcrete<DocxoutApi::Interface<DocxoutImpl>, DocxoutImpl>;
using XlsxoutObject = SODetails::ServiceObjectCppTheConcrete<XlsxoutApi::Interface<XlsxoutImpl>, XlsxoutImpl>;
using FolioinObject = SODetails::ServiceObjectCppTheConcrete<FolioinApi::Interface<FolioinImpl>, FolioinImpl>;
static_assert(DocxoutObject::Interface::tableSize == DocxoutApi::kTableSize);
static_assert(XlsxoutObject::Interface::tableSize == XlsxoutApi::kTableSize);
static_assert(FolioinObject::Interface::tableSize == FolioinApi::kTableSize);

void Calls(ServiceObject* object)
{
    Docxout::ConvertBlock word{};
    Xlsxout::ConvertBlock excel{};
    Converter::EBookConvertParameters book;
    const char16_t* path = u"out.docx";
#if defined(PLANT_IN_DOCXOUT) && defined(PLANT_WRONG_ARGUMENT)
    DocxoutApi::ShowResult(object, "out.docx", 1u);
#elif defined(PLANT_IN_DOCXOUT) && defined(PLANT_MISSING_ARGUMENT)
    DocxoutApi::ShowResult(object, path);
#else
    DocxoutApi::ShowResult(object, path, 1u);
#endif
    DocxoutApi::Convert(object, word);
#if defined(PLANT_IN_XLSXOUT) && defined(PLANT_WRONG_ARGUMENT)
    XlsxoutApi::Convert(object, word);
#elif defined(PLANT_IN_XLSXOUT) && defined(PLANT_MISSING_ARGUMENT)
    XlsxoutApi::Convert(object);
#else
    XlsxoutApi::Convert(object, excel);
#endif
#if defined(PLANT_IN_FOLIOIN) && defined(PLANT_WRONG_ARGUMENT)
    FolioinApi::Convert(object, &book);
#elif defined(PLANT_IN_FOLIOIN) && defined(PLANT_MISSING_ARGUMENT)
    FolioinApi::Convert(object);
#else
    FolioinApi::Convert(object, book);
#endif
}

ServiceObject* MakeAll()
{
    DocxoutObject::Create().Detach();
    XlsxoutObject::Create().Detach();
    return FolioinObject::Create().Detach();
}

} // namespace converter_slots_probe
