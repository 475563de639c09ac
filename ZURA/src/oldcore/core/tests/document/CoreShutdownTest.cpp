// The core's termination entry: it lets go of the system-font catalogue and
// of the default profiles with every transform built from them, and the core
// starts again afterwards as if for the first time.
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "document/CoreShutdown.h"
#include "fonts/SystemFonts.h"
#include "graphics/ColorSpace.h"
#include "graphics/DefaultProfiles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Core;

namespace {

void StartCore()
{
    const std::u16string paths[3] = {Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    SetResourcePaths(paths);
    ASSERT_TRUE(InitColorProfiles());
    SetSystemFonts(std::make_shared<SystemFonts>(std::vector<std::string>{"/usr/share/fonts/truetype/dejavu"}));
}

// One colour of each device space that goes through a transform.
struct Converted {
    uint32_t gray, cmyk;
    bool operator==(const Converted&) const = default;
};

Converted Convert()
{
    Converted out{};
    out.gray = ColorSpaceDeviceGray::Get()->ToRgb(std::vector<float>{0.5f});
    out.cmyk = ColorSpaceDeviceCmyk::Get()->ToRgb(std::vector<float>{0.1f, 0.6f, 0.2f, 0.1f});
    uint8_t samples[8] = {0, 0, 0, 255, 200, 10, 30, 0};
    uint8_t rgb[6];
    ColorSpaceDeviceCmyk::Get()->SamplesToRgb(samples, 2, IntentRelativeColorimetric, rgb);
    EXPECT_LT(rgb[0], 90);
    return out;
}

} // namespace

TEST(CoreShutdown, ReleasesFontsAndProfilesAndTheCoreStartsAgain)
{
    StartCore();
    std::weak_ptr<SystemFonts> fonts = GetSystemFonts();
    ASSERT_FALSE(fonts.expired());
    EXPECT_FALSE(fonts.lock()->GetFonts().empty());
    std::weak_ptr<IccProfile> cmyk = GetDefaultCmykProfile();
    const Converted first = Convert();
    EXPECT_NE(first.cmyk, 0xFFFFFFFFu);

    ShutdownCore();
    EXPECT_EQ(GetSystemFonts(), nullptr);
    EXPECT_TRUE(fonts.expired());
    // The cached device transforms held nothing of the old profile either.
    EXPECT_TRUE(cmyk.expired());
    EXPECT_EQ(GetDefaultRgbProfile(), nullptr);
    // Device RGB needs no profile and still converts; the others are white,
    // never a colour from a released profile.
    EXPECT_EQ(ColorSpaceDeviceRgb::Get()->ToRgb(std::vector<float>{1, 0, 0}), 0xFFFF0000u);
    EXPECT_EQ(ColorSpaceDeviceCmyk::Get()->ToRgb(std::vector<float>{0, 0, 0, 1}), 0xFFFFFFFFu);

    StartCore();
    ASSERT_NE(GetSystemFonts(), nullptr);
    EXPECT_FALSE(GetSystemFonts()->GetFonts().empty());
    EXPECT_EQ(Convert(), first);
    ShutdownCore();
    ShutdownCore(); // a second termination has nothing left to release
    EXPECT_EQ(GetSystemFonts(), nullptr);
}

TEST(CoreShutdown, ReplacingADefaultProfileDropsTheDeviceTransformsBuiltFromIt)
{
    StartCore();
    const uint32_t gamma22 = ColorSpaceDeviceGray::Get()->ToRgb(std::vector<float>{0.5f});
    const float d50[3] = {0.9642f, 1.0f, 0.8249f};
    SetDefaultGrayProfile(CreateCalGrayProfile(d50, 1.0f));
    const uint32_t linear = ColorSpaceDeviceGray::Get()->ToRgb(std::vector<float>{0.5f});
    // A linear 0.5 is lighter in sRGB than a gamma-2.2 0.5 (which is about 0.5).
    EXPECT_GT(linear & 0xFF, (gamma22 & 0xFF) + 40);
    ShutdownCore();
}

TEST(CoreShutdown, TheGrayProfileIsBuiltOnFirstUseUnlessOneWasSetBefore)
{
    StartCore();
    const std::shared_ptr<IccProfile> built = GetDefaultGrayProfile();
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built->GetHandle(), nullptr);
    EXPECT_EQ(GetDefaultGrayProfile(), built);

    StartCore();
    const float d50[3] = {0.9642f, 1.0f, 0.8249f};
    const std::shared_ptr<IccProfile> linear = CreateCalGrayProfile(d50, 1.0f);
    SetDefaultGrayProfile(linear);
    EXPECT_EQ(GetDefaultGrayProfile(), linear);
    ShutdownCore();
    // Termination leaves nothing to build on a later use.
    EXPECT_EQ(GetDefaultGrayProfile(), nullptr);
    EXPECT_EQ(ColorSpaceDeviceGray::Get()->ToRgb(std::vector<float>{0.5f}), 0xFFFFFFFFu);
}
