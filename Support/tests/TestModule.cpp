// A module that registers seven names, one of them without a factory, for the
// framework's tests. It also lands in the modules directory, so the provider
// lists it.
#include "TestServices.h"

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <atom/atom.h>

#include <stdexcept>
#include <string>

namespace {

class CalculatorImpl {
public:
    int32_t Add(int32_t a, int32_t b, int32_t* sum)
    {
        if (sum == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *sum = a + b;
        return SO_OK;
    }
    int32_t Fail(int32_t code) { return code; }
    int32_t ThrowCode(int32_t code) { SO_THROW(code, u"thrown on purpose"); }
    int32_t ThrowStd(const char* text) { throw std::runtime_error(text != nullptr ? text : ""); }
    int32_t Mix(uint8_t small, float real, int64_t big, int16_t tiny, double* total) const
    {
        if (total == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *total = small + static_cast<double>(real) + static_cast<double>(big) + tiny;
        return SO_OK;
    }
};

using CalculatorObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SOTestCalculator",
        SOImpl::Method<"Add", &CalculatorImpl::Add>,
        SOImpl::Method<"Fail", &CalculatorImpl::Fail>,
        SOImpl::Method<"ThrowCode", &CalculatorImpl::ThrowCode>,
        SOImpl::Method<"ThrowStd", &CalculatorImpl::ThrowStd>,
        SOImpl::Method<"Mix", &CalculatorImpl::Mix>>,
    CalculatorImpl>;

// A second class with a method of the same name and another signature: a
// call by name must reach the entry of the object's own class.
class CounterImpl {
public:
    int32_t Add(int32_t* value)
    {
        if (value == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *value = ++count_;
        return SO_OK;
    }

private:
    int32_t count_ = 0;
};

using CounterObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SOTestCounter", SOImpl::Method<"Add", &CounterImpl::Add>>, CounterImpl>;

// A method, an event and a method: the event takes entries 1 to 3.
class TickerImpl {
public:
    int32_t Tick(int32_t n)
    {
        ticked.Raise(n);
        return SO_OK;
    }
    int32_t Echo(int32_t n, int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = n;
        return SO_OK;
    }

    SOEvent::SubscriberList<int32_t> ticked;
};

using TickerObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SOTestTicker",
        SOImpl::Method<"Tick", &TickerImpl::Tick>,
        SOImpl::Event<"Ticked", &TickerImpl::ticked>,
        SOImpl::Method<"Echo", &TickerImpl::Echo>>,
    TickerImpl>;

// Entry 0 gives the atom of the object's kind.
template <const char* Kind>
class KindImpl {
public:
    int32_t GetKind(int32_t* atom) const
    {
        if (atom == nullptr) {
            return SO_BAD_PARAMETER;
        }
        return SLGetAtomFromString(Kind, atom);
    }
};

constexpr char kDefaultKind[] = "Default";
constexpr char kPdfKind[] = "PDF";

using DefaultKindObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SOTestKind", SOImpl::Method<"GetKind", &KindImpl<kDefaultKind>::GetKind>>,
    KindImpl<kDefaultKind>>;
using PdfKindObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SOTestKind", SOImpl::Method<"GetKind", &KindImpl<kPdfKind>::GetKind>>, KindImpl<kPdfKind>>;

} // namespace

SO_REGISTER_SERVICE("SOTestCalculator", CalculatorObject);
SO_REGISTER_FACTORY("SOTestNoFactory", nullptr);
SO_REGISTER_SERVICE("SOTestCalculatorToo", CalculatorObject);
SO_REGISTER_SERVICE("SOTestTicker", TickerObject);
SO_REGISTER_SERVICE("SOTestDefaultKind", DefaultKindObject);
SO_REGISTER_SERVICE("SOTestPdfKind", PdfKindObject);
SO_REGISTER_SERVICE("SOTestCounter", CounterObject);
