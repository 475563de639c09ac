// The folioin module: the "FolioinConverter" service, whose one entry runs a
// whole e-book conversion on the caller's thread.
#include "folioin/FolioinConverter.h"
#include "folioin/FolioinConverterSlots.h"

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Called by name, Convert receives a pointer to the caller's block and works
// on a copy of it; a null pointer gives an empty block.
template <>
inline Converter::EBookConvertParameters SODetails::ReadVariadic<Converter::EBookConvertParameters>(va_list& arguments)
{
    const auto* block = va_arg(arguments, const Converter::EBookConvertParameters*);
    return block ? *block : Converter::EBookConvertParameters{};
}

namespace folioin {
namespace {

// Settings from the environment for tests and tuning: FOLIOIN_WORKERS fixes
// the number of workers, FOLIOIN_TRACE_SAVES=1 prints "save PART PAGES" on
// standard output for every save of a part.
Converter::FolioinConverter::Options OptionsFromEnvironment()
{
    Converter::FolioinConverter::Options options;
    if (const char* workers = std::getenv("FOLIOIN_WORKERS")) {
        char* end = nullptr;
        const long value = std::strtol(workers, &end, 10);
        if (end != workers && *end == '\0' && value > 0 && value <= 64)
            options.workers = static_cast<int>(value);
    }
    if (const char* trace = std::getenv("FOLIOIN_TRACE_SAVES"); trace && std::string(trace) == "1") {
        options.onPartSaved = [](int part, int pages) {
            std::printf("save %d %d\n", part, pages);
            std::fflush(stdout);
        };
    }
    return options;
}

class FolioinConverterImp {
public:
    int32_t Convert(Converter::EBookConvertParameters parameters)
    {
        if (parameters.inputPath == nullptr || parameters.outputPath == nullptr)
            return SO_BAD_PARAMETER;
        Converter::FolioinConverter driver(parameters, OptionsFromEnvironment());
        const bool done = driver.Convert();
        if (driver.Encrypted())
            return Converter::kEBookConvertEncrypted;
        return done ? Converter::kEBookConvertOk : Converter::kEBookConvertFailed;
    }
};

using FolioinConverterObject =
    SODetails::ServiceObjectCppTheConcrete<FolioinApi::Interface<FolioinConverterImp>, FolioinConverterImp>;
static_assert(FolioinConverterObject::Interface::tableSize == FolioinApi::kTableSize);

} // namespace
} // namespace folioin

SO_REGISTER_SERVICE("FolioinConverter", folioin::FolioinConverterObject);
