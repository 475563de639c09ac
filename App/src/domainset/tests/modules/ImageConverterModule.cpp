// A converter-factory module for the tests: "TestImageScribwellFactory"
// turns ".png" and ".jpg" files into PDF with img2pdf. Its converter creates
// the target before img2pdf runs, so that a failed conversion leaves a file
// behind for the document manager to remove.
#include <bl/details/DocManager.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

// The program has to declare this itself; passing it to posix_spawnp gives the child the same
// environment as the test process.
extern char** environ;

namespace {

// Runs the equivalent of "img2pdf in.png -o out.pdf" and waits for it. No shell is involved, so
// spaces or quotes in a path need no escaping. Returns the exit code, or -1 when the program could
// not be started or waited for.
int RunImg2Pdf(const std::string& source, const std::string& target)
{
    // argv takes pointers to mutable characters, hence the local copies; they must live until
    // posix_spawnp returns.
    const std::string program = "img2pdf";
    std::string output = "-o";
    std::string input = source;
    std::string out = target;
    char* argv[] = {const_cast<char*>(program.c_str()), input.data(), output.data(), out.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return -1;
    }
    // A child ended by a signal has no exit code and yields -1, which the caller treats like a
    // non-zero exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ImageConverterImpl {
public:
    int32_t ConvertFile(const char16_t* source, const char16_t* target, ServiceObject*)
    {
        if (source == nullptr || target == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const std::string to = Charsetkit::Utf16ToUtf8(target);
        // The temporary stream is closed at the end of this statement, so the byte is in the file
        // before the child starts.
        std::ofstream(to, std::ios::binary).put('%');
        // Null arguments give a status code, but a failed conversion throws, and the target is
        // deliberately not removed on the way out.
        if (RunImg2Pdf(Charsetkit::Utf16ToUtf8(source), to) != 0) {
            throw ServiceObjectException(0x20004, u"img2pdf could not convert the image", "ImageConverter::ConvertFile",
                __FILE__, __LINE__);
        }
        return SO_OK;
    }
};

using ImageConverterObject =
    SODetails::ServiceObjectCppTheConcrete<ScribwellConverterApi::Interface<ImageConverterImpl>, ImageConverterImpl>;

class ImageFactoryImpl {
public:
    // Detach gives up the local reference, so the new converter belongs to the caller. The
    // extension is only checked for null here; IsFormatSupported is where its text matters.
    int32_t CreateConverter(const char16_t* extension, ServiceObject** out)
    {
        if (extension == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = ImageConverterObject::Create().Detach();
        return SO_OK;
    }
    int32_t IsFormatSupported(const char16_t* extension, uint8_t* out)
    {
        if (extension == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // The copy makes == compare characters instead of pointers. The match is exact: ".png"
        // gives 1, while ".PNG" and "png" give 0.
        const std::u16string text = extension;
        *out = text == u".png" || text == u".jpg" ? 1 : 0;
        return SO_OK;
    }
    int32_t GetFilterText(const char16_t** out, uint32_t)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = u"Images (*.png;*.jpg)/*.png;*.jpg";
        return SO_OK;
    }
    int32_t GetFormatPatterns(const char16_t** out, uint32_t)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = u"*.png;*.jpg";
        return SO_OK;
    }
};

using ImageFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<ScribwellFactoryApi::Interface<ImageFactoryImpl>, ImageFactoryImpl>;

} // namespace

SO_REGISTER_SERVICE("TestImageScribwellFactory", ImageFactoryObject);
