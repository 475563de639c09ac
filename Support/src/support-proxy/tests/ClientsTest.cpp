// The brand and known-folders proxies, the locale-manager holder, the
// modules-root check and the code-page text holder.
#include "ProxyTestSupport.h"

#include <support-proxy/Brand.h>
#include <support-proxy/ConvertedNarrowString.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/ModulesRoot.h>

#include <charsetkit/charsetkit.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using proxytest::CodeOf;
using proxytest::ScratchHome;

// The proxies cache per module (here: per test program), so the whole
// sequence runs in one test, in order.
TEST(BrandAndKnownFoldersProxies, AnswersAreCachedOnceGiven)
{
    ScratchHome home;
    std::u16string message;
    proxytest::ServeFromTestModule("Brand", "NullBrand");
    // Asked twice because a failure must not be kept: both calls report the same error, and the
    // same getter succeeds below once a real service is registered.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(CodeOf([] { BrandProxy::Raw::GetProductName(); }, &message), 2);
        EXPECT_EQ(message, u"ProductName was not found in Brand service");
    }
    EXPECT_EQ(CodeOf([] { BrandProxy::Raw::GetLegalCopyright(); }, &message), 2);
    EXPECT_EQ(message, u"LegalCopyright was not found in Brand service");

    proxytest::ServeFromModule("Brand", "Brand", "brand_service.dll");
    EXPECT_EQ(std::u16string(BrandProxy::Raw::GetProductName()), u"ZURA");
    EXPECT_EQ(BrandProxy::DefaultSettingsRelativePath(), u"ZURA");
    // Later answers of the service do not reach a cached text.
    proxytest::ServeFromTestModule("Brand", "NullBrand");
    EXPECT_EQ(std::u16string(BrandProxy::Raw::GetProductName()), u"ZURA");
    EXPECT_EQ(BrandProxy::DefaultSettingsRelativePath(), u"ZURA");
    // The cache works text by text. The company name was not asked for while the real service was
    // registered, so it still fails here although the product name is answered.
    EXPECT_EQ(CodeOf([] { BrandProxy::Raw::GetCompanyName(); }), 2);

    // Without the service nothing is cached; a short table answers the empty text.
    proxytest::ServeFromModule("KnownFolders", "KnownFolders", "no-such-module.dll");
    // Any code but -1 passes; the particular load error is not pinned.
    EXPECT_NE(CodeOf([] { KnownFoldersProxy::GetTempFolder(); }), -1);
    proxytest::ServeFromTestModule("KnownFolders", "ShortKnownFolders");
    EXPECT_EQ(std::u16string(KnownFoldersProxy::GetTempFolder()), u"");
    EXPECT_EQ(std::u16string(KnownFoldersProxy::GetAppDataFolder()), u"/fake/appdata");
    proxytest::ServeFromModule("KnownFolders", "KnownFolders", "services.dll");
    // The empty text counts as an answer and is cached like any other, so the full service
    // registered just above no longer changes it.
    EXPECT_EQ(std::u16string(KnownFoldersProxy::GetTempFolder()), u"");
    EXPECT_EQ(std::u16string(KnownFoldersProxy::GetAppDataFolder()), u"/fake/appdata");

    EXPECT_EQ(BrandLibraryProductName(), u"ZURA");
}

TEST(LocaleManagerHolder, IsOneForTheProcessAndTranslatesToTheSource)
{
    ScratchHome home;
    proxytest::UseBuildModules();
    SP::LocaleManagerHolder& holder = SP::LocaleManagerHolder::Instance();
    EXPECT_EQ(&SP::LocaleManagerHolder::Instance(), &holder);
    EXPECT_NE(holder.Object(), nullptr);
    EXPECT_EQ(holder.Translate(u"Loading user settings ..."), u"Loading user settings ...");
    // The same address has to come back after forgetting, so the holder must not be destroyed or
    // made anew by this call; the reference taken above stays in use.
    SP::LocaleManagerHolder::ForgetInstance();
    EXPECT_EQ(&SP::LocaleManagerHolder::Instance(), &holder);
}

TEST(ModulesRootCheck, NamesTheSearchPathFailureAndTheSystemError)
{
    std::u16string message;
    // The message gains a system error section when errno is set, so a value left by earlier calls
    // would change the expected text.
    errno = 0;
    EXPECT_EQ(CodeOf([] { SP::_CheckSetModulesRootDirectoryResult(0x1000D); }, &message), 0x1000D);
    EXPECT_EQ(message, u"Fail to add service provider modules root directory to the search path used to locate "
                       u"DLLs for the application.");
    errno = 5;
    EXPECT_EQ(CodeOf([] { SP::_CheckSetModulesRootDirectoryResult(0x1000D); }, &message), 0x1000D);
    EXPECT_EQ(message, u"Fail to add service provider modules root directory to the search path used to locate "
                       u"DLLs for the application.\n\nSystem error code: [5]\nDescription: Input/output error\n");
    // This code gets the plain message, with no system error section, although the test last set
    // errno to 5.
    EXPECT_EQ(CodeOf([] { SP::_CheckSetModulesRootDirectoryResult(0x1000B); }, &message), 0x1000B);
    EXPECT_EQ(message, u"Fail to set modules root directory of the service provider.");
}

// Fails without touching the output buffer or the length, so the holder gets nothing but the code
// 5 to go by.
int32_t SL_STDCALL FailingConverter(const char16_t*, uint32_t, char*, uint32_t*)
{
    return 5;
}

TEST(ConvertedNarrowString, ShortTextsStayInlineAndLongOnesGoToTheHeap)
{
    // Pins the boundary: 30 characters plus the terminator still fit inline, one more moves the
    // text to the heap.
    const ConvertedNarrowString thirty(std::u16string(30, u'a'));
    EXPECT_TRUE(thirty.UsesInlineBuffer());
    EXPECT_EQ(std::string(thirty.c_str()), std::string(30, 'a'));
    const ConvertedNarrowString thirtyOne(std::u16string(31, u'b'));
    EXPECT_FALSE(thirtyOne.UsesInlineBuffer());
    EXPECT_EQ(thirtyOne.size(), 31u);
    EXPECT_EQ(std::string(thirtyOne.c_str()), std::string(31, 'b'));

    // The result is one byte per character, as in Windows-1252: U+00E9 becomes E9 and U+20AC
    // becomes 80.
    const ConvertedNarrowString accented(u"caf\u00e9 \u20ac");
    EXPECT_EQ(std::string(accented.c_str()), "caf\xe9 \x80");
    const ConvertedNarrowString empty(u"");
    EXPECT_TRUE(empty.UsesInlineBuffer());
    EXPECT_EQ(std::string(empty.c_str()), "");
    // A null source stays null, unlike the empty text above, which gives a valid empty string.
    const ConvertedNarrowString none(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(none.c_str(), nullptr);

    ConvertedNarrowString holder(u"x");
    EXPECT_EQ(holder.Convert(nullptr, u"y", 1), 3);
    // A missing converter is reported as 3, but a converter's own failure still returns 0. It
    // shows only in the null c_str(), and the earlier "x" is gone too.
    EXPECT_EQ(holder.Convert(&FailingConverter, u"y", 1), 0);
    EXPECT_EQ(holder.c_str(), nullptr);
    // The character takes two UTF-16 units, hence the length 2, and becomes a single question
    // mark. The holder is usable again after the failure before.
    EXPECT_EQ(holder.Convert(&SLConvertUnicodeToACP, u"\U0001F600", 2), 0);
    EXPECT_EQ(std::string(holder.c_str()), "?");
}

} // namespace
