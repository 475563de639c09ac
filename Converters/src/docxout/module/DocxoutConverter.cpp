// The "DocxoutConverter" service: Convert runs one PDF-to-Word conversion
// on the caller's thread; ShowResult opens a finished document in the
// program the desktop associates with it.
#include "DocxoutConverter/DocxoutConverter.h"
#include "docxout/WordConverter.h"

#include <charsetkit/Strings.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

extern char** environ;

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

    // There is no Word here to open the document in: the desktop's
    // associated program shows it. The opener runs detached; whether it
    // succeeds is not asked.
    int32_t ShowResult(const char16_t* path, uint32_t /*openInWord*/)
    {
        std::string file;
        if (path == nullptr || charsetkit::Utf16ToUtf8(path, &file) != 0 || file.empty())
            return 0;
        std::string program = "xdg-open";
        char* argv[] = {program.data(), file.data(), nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
            // Reaped in the background so that no zombie is left behind.
            std::thread([child] {
                int status = 0;
                waitpid(child, &status, 0);
            }).detach();
        }
        return 0;
    }
};

using DocxoutConverterObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"DocxoutConverter", SOImpl::Method<"Convert", &DocxoutConverterImp::Convert>,
        SOImpl::Method<"ShowResult", &DocxoutConverterImp::ShowResult>>,
    DocxoutConverterImp>;

} // namespace
} // namespace docxout_module

SO_REGISTER_SERVICE("DocxoutConverter", docxout_module::DocxoutConverterObject);
