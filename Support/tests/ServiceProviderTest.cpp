// The provider client: provider results as exceptions with their texts,
// queries by name through the real provider, the signaler holder's states,
// the kind check and the password request.
#include "TestSupport.h"

#include <notification-service/Signaler.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceProvider.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <locale.h>
#include <stdexcept>
#include <string>

using SODetails::WidenAscii;

namespace {

// The platform's own text for an error code, in the C locale.
std::u16string SystemText(int code)
{
    // The text is widened into an owned string before the locale goes, since strerror_l only lends
    // its result and a later call may overwrite it.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::u16string text = WidenAscii(strerror_l(code, c));
    freelocale(c);
    return text;
}

// Copies the caught exception out, so the caller can compare its parts after the handler has
// ended. If nothing is thrown, the failure is recorded without stopping the test and a
// default-made exception is returned.
ServiceObjectException CheckFailure(int32_t result, uint32_t systemError)
{
    try {
        SP::_CheckServiceProviderApiResult(result, systemError);
    } catch (const ServiceObjectException& error) {
        return error;
    }
    ADD_FAILURE() << "no exception for " << result;
    return {};
}

} // namespace

TEST(ServiceProviderClient, ProviderResultTexts)
{
    const std::u16string enoent = SystemText(2);
    const std::u16string eacces = SystemText(13);
    struct Case {
        int32_t result;
        uint32_t systemError;
        std::u16string text;
    };
    // The system error is appended only for some results: 0x10009, 0x1000A and codes without a
    // text of their own add it when it is not 0, while 0x10005 with 2 and 0x10008 with 5 leave it
    // out. For 0x1000A the ending changes too: a space without a system error, two line breaks and
    // the details with 13. Codes without a text are printed in decimal, so 0x2000 reads 8192.
    const Case cases[] = {
        {0x10005, 0, u"service is not supported by the corresponding module.\n"},
        {0x10005, 2, u"service is not supported by the corresponding module.\n"},
        {0x10006, 0, u"service object factory function failed.\n"},
        {0x10007, 0, u"there are no public service objects in corresponding module.\n"},
        {0x10008, 5, u"corresponding service is not supported by the service provider.\n"},
        {0x10009, 0, u"the service provider cannot find corresponding module to create service object.\n"},
        {0x10009, 2,
            u"the service provider cannot find corresponding module to create service object.\n\n"
            u"System error code: [2]\nDescription: " + enoent + u"\n"},
        {0x1000A, 0,
            u"the service provider cannot find corresponding factory function in the module to create "
            u"service object. "},
        {0x1000A, 13,
            u"the service provider cannot find corresponding factory function in the module to create "
            u"service object.\n\nSystem error code: [13]\nDescription: " + eacces + u"\n"},
        {0x2000, 0, u"\"ServiceProviderGetServiceObject()\" call failed with code 8192.\n"},
        {3, 2,
            u"\"ServiceProviderGetServiceObject()\" call failed with code 3.\n\nSystem error code: [2]\n"
            u"Description: " + enoent + u"\n"},
        // A code the system has no text for is described by its number.
        {0x2000, 99999,
            u"\"ServiceProviderGetServiceObject()\" call failed with code 8192.\n\nSystem error code: [99999]\n"
            u"Description: 99999\n"},
    };
    for (const Case& c : cases) {
        ServiceObjectException error = CheckFailure(c.result, c.systemError);
        EXPECT_EQ(c.result, error.Code());
        EXPECT_EQ(c.text, error.Message()) << c.result << " / " << c.systemError;
        EXPECT_EQ("SP::_CheckServiceProviderApiResult", error.Function());
        EXPECT_FALSE(error.File().empty());
        EXPECT_GT(error.Line(), 0);
    }
    // The result alone decides: 0 is success even when a system error of 2 comes with it.
    EXPECT_NO_THROW(SP::_CheckServiceProviderApiResult(0, 2));
}

TEST(ServiceProviderClient, SystemErrorText)
{
    EXPECT_EQ(u"0", SP::GetSystemErrorText(0));
    EXPECT_EQ(SystemText(2), SP::GetSystemErrorText(2));
    EXPECT_EQ(u"123456", SP::GetSystemErrorText(123456));
    std::u16string text = u"kept";
    // The same unknown code that GetSystemErrorText turns into digits makes FormatSystemMessage
    // return false, and then the caller's string must stay as it was.
    EXPECT_FALSE(SP::FormatSystemMessage(123456, text));
    EXPECT_EQ(u"kept", text);
}

TEST(ServiceProviderClient, QueryByNameThroughTheProvider)
{
    sotest::UseBuildModules();
    SODetails::BasicServiceObjectPtr calculator = SP::QueryServiceObject("SOTestCalculator");
    ASSERT_TRUE(calculator);
    EXPECT_STREQ("SOTestCalculator", calculator->interfaceName);
    // One reference means the smart pointer took over the one the query gave, without adding its
    // own, and that nothing else holds this calculator.
    EXPECT_EQ(1, calculator->GetRefCount(calculator.get()));

    struct Case {
        const char* name;
        int32_t code;
        std::u16string reason;
    };
    // The first name is registered by the test module with a null factory, so it is known but no
    // object can be made; the second is not among that module's names. Both texts get the query's
    // prefix, as in "Fail to query SOTestNoFactory service object: ".
    const Case cases[] = {
        {"SOTestNoFactory", 0x10006, u"service object factory function failed.\n"},
        {"SOTestNobodyOffersThis", 0x10008, u"corresponding service is not supported by the service provider.\n"},
    };
    for (const Case& c : cases) {
        try {
            SP::QueryServiceObject(c.name);
            ADD_FAILURE() << "no exception for " << c.name;
        } catch (const ServiceObjectException& error) {
            EXPECT_EQ(c.code, error.Code());
            EXPECT_EQ(u"Fail to query " + WidenAscii(c.name) + u" service object: " + c.reason, error.Message());
            // The place is the check's.
            EXPECT_EQ("SP::_CheckServiceProviderApiResult", error.Function());
            EXPECT_GT(error.Line(), 0);
        }
    }
}

TEST(ServiceProviderClient, KindCheck)
{
    sotest::UseBuildModules();
    // Both objects name the same interface, SOTestKind, so the atom from entry 0 is what tells
    // them apart. The temporary smart pointer lives to the end of the full expression, which keeps
    // the object alive during the call.
    EXPECT_FALSE(HasNonDefaultKind(SP::QueryServiceObject("SOTestDefaultKind").get()));
    EXPECT_TRUE(HasNonDefaultKind(SP::QueryServiceObject("SOTestPdfKind").get()));
}

namespace {

struct PasswordAnswer {
    int32_t result;
    const char16_t* text;
};

int32_t SL_STDCALL AnswerPassword(void* context, const char16_t** password)
{
    auto* answer = static_cast<PasswordAnswer*>(context);
    *password = answer->text;
    return answer->result;
}

} // namespace

TEST(ServiceProviderClient, PasswordRequest)
{
    std::u16string password = u"unchanged";
    // Having no callback counts as having no password: false, not an exception.
    EXPECT_FALSE(RequestPassword(nullptr, nullptr, password));

    PasswordAnswer cancelled{10, nullptr};
    EXPECT_FALSE(RequestPassword(&AnswerPassword, &cancelled, password));
    EXPECT_EQ(u"unchanged", password);

    // Unlike 10, which quietly returns false, 7 comes out as an exception carrying the callback's
    // result as its code.
    PasswordAnswer refused{7, nullptr};
    try {
        RequestPassword(&AnswerPassword, &refused, password);
        ADD_FAILURE() << "no exception";
    } catch (const _Authorization::Exception& error) {
        EXPECT_EQ(7, error.Code());
        EXPECT_STREQ("Failed to authorize document", error.what());
    }

    PasswordAnswer given{0, u"s\u00e9same"};
    EXPECT_TRUE(RequestPassword(&AnswerPassword, &given, password));
    EXPECT_EQ(u"s\u00e9same", password);
}

namespace {

// Strategies that hand the holder something other than a signaler.
struct CalculatorStrategy {
    // The count belongs to the type and is not reset, so another test with this strategy would add
    // to the number checked below.
    static inline int queries = 0;
    static SODetails::BasicServiceObjectPtr QueryService()
    {
        ++queries;
        return SP::QueryServiceObject("SOTestCalculator");
    }
};

struct FailingOnceStrategy {
    static inline int queries = 0;
    static SODetails::BasicServiceObjectPtr QueryService()
    {
        if (++queries == 1) {
            return SP::QueryServiceObject("SOTestNobodyOffersThis");
        }
        return SP::QueryServiceObject("NSSignaler");
    }
};

} // namespace

TEST(SignalerHolder, AnObjectOfAnotherInterfaceFailsTheHolderForGood)
{
    sotest::UseBuildModules();
    ns::NSSignalerHolder<CalculatorStrategy> holder;
    NSEvent event{1, nullptr, nullptr};
    // The calculator arrives without an exception but names another interface, so Notify returns
    // false and the holder is marked failed.
    EXPECT_FALSE(holder.Notify(&event));
    EXPECT_EQ(holder.kFailed, holder.GetState());
    try {
        holder.GetSignaler();
        ADD_FAILURE() << "no exception";
    } catch (const ServiceObjectException& error) {
        EXPECT_EQ(2, error.Code());
        EXPECT_EQ(u"Init NSSignaler service object failed", error.Message());
    }
    EXPECT_FALSE(holder.Notify(&event));
    // Still 1 after two Notify calls and one GetSignaler: a failed holder does not ask its
    // strategy again.
    EXPECT_EQ(1, CalculatorStrategy::queries);
}

TEST(SignalerHolder, AFailedQueryLeavesTheHolderUntried)
{
    sotest::UseBuildModules();
    ns::NSSignalerHolder<FailingOnceStrategy> holder;
    // Here the query itself throws; the exception passes through and the state must stay
    // kNotTried, or the next call would not try again.
    EXPECT_THROW(holder.EnsureSignaler(), ServiceObjectException);
    EXPECT_EQ(holder.kNotTried, holder.GetState());
    EXPECT_TRUE(holder.EnsureSignaler());
    EXPECT_EQ(holder.kReady, holder.GetState());
    SODetails::BasicServiceObjectPtr signaler = holder.GetSignaler();
    ASSERT_TRUE(signaler);
    EXPECT_STREQ("NSSignaler", signaler->interfaceName);
    EXPECT_EQ(2, FailingOnceStrategy::queries);
}

namespace {

struct CountingStrategy {
    static inline int queries = 0;
    static SODetails::BasicServiceObjectPtr QueryService()
    {
        ++queries;
        return SP::QueryServiceObject("NSSignaler");
    }
};

} // namespace

// What the program does at its clean-up: the signaler goes back at once and
// is never asked for again.
TEST(SignalerHolder, ReleaseGivesTheSignalerBackForGood)
{
    sotest::UseBuildModules();
    ns::NSSignalerHolder<CountingStrategy> holder;
    SODetails::BasicServiceObjectPtr signaler = holder.GetSignaler();
    ASSERT_TRUE(signaler);
    EXPECT_EQ(2, signaler->GetRefCount(signaler.get())) << "the holder's and ours";
    holder.Release();
    // Our own reference keeps the object alive, so its count can still be read after the holder's
    // is gone.
    EXPECT_EQ(1, signaler->GetRefCount(signaler.get()));
    EXPECT_EQ(holder.kFailed, holder.GetState());
    NSEvent event{1, nullptr, nullptr};
    EXPECT_FALSE(holder.Notify(&event));
    EXPECT_THROW(holder.GetSignaler(), ServiceObjectException);

    ns::NSSignalerHolder<CountingStrategy> neverUsed;
    neverUsed.Release();
    EXPECT_FALSE(neverUsed.Notify(&event));
    // Releasing an unused holder bars it too: the one query counted is the first holder's, and
    // Notify on either released holder adds none.
    EXPECT_EQ(1, CountingStrategy::queries);
}
