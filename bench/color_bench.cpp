// Times the colour spaces' cached conversions of whole images against a bare
// Little CMS transform of the same data, in one run: a 4-megapixel DeviceCMYK
// image (through the default SWOP and sRGB profiles) and a 4-megapixel Lab
// image (through the D50 Lab profile), each converted with one
// SamplesToRgb call per image, and with one cmsDoTransform call on a
// transform built beforehand from the same profiles and formats. Prints the
// best of several runs of each and their ratio.
//   colour_bench [RUNS]
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "graphics/ColorSpace.h"
#include "graphics/DefaultProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int32_t kPixels = 2048 * 2048;

double Best(int runs, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t state = 12345;
    for (uint8_t& byte : data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return data;
}

void Compare(const char* name, int runs, const Core::ColorSpace& space, const Core::IccProfile& profile,
    uint32_t inputFormat)
{
    const int32_t channels = space.GetComponentCount();
    const std::vector<uint8_t> samples = Noise(static_cast<size_t>(kPixels) * static_cast<size_t>(channels));
    std::vector<uint8_t> ours(static_cast<size_t>(kPixels) * 3);
    std::vector<uint8_t> bare(ours.size());
    cmsHTRANSFORM transform = cmsCreateTransform(profile.GetHandle(), inputFormat,
        Core::GetDefaultRgbProfile()->GetHandle(), TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (!transform) {
        std::fprintf(stderr, "colour_bench: Little CMS refused the %s transform\n", name);
        std::exit(1);
    }
    // The first conversion builds and caches the transform; not timed. The
    // two sides then take turns, so that both see the same machine load.
    space.SamplesToRgb(samples.data(), 16, Core::IntentRelativeColorimetric, ours.data());
    double core = 1e30;
    double lcms = 1e30;
    for (int i = 0; i < runs; ++i) {
        core = std::min(core, Best(1, [&] {
            space.SamplesToRgb(samples.data(), kPixels, Core::IntentRelativeColorimetric, ours.data());
        }));
        lcms = std::min(lcms, Best(1, [&] { cmsDoTransform(transform, samples.data(), bare.data(), kPixels); }));
    }
    cmsDeleteTransform(transform);
    if (inputFormat == TYPE_CMYK_8 && ours != bare)
        std::fprintf(stderr, "colour_bench: the %s results differ\n", name);
    std::printf("%-5s core %.3f s  lcms2 %.3f s  ratio %.2f\n", name, core, lcms, core / lcms);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::u16string paths[3] = {Core::Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    Core::SetResourcePaths(paths);
    if (!Core::InitColorProfiles()) {
        std::fprintf(stderr, "colour_bench: the colour profiles are missing under %s\n", ZURA_RESOURCES_DIR);
        return 1;
    }
    Compare("CMYK", runs, *Core::ColorSpaceDeviceCmyk::Get(), *Core::GetDefaultCmykProfile(), TYPE_CMYK_8);
    Core::ColorSpaceCieLab lab;
    const float white[3] = {0.9642f, 1.0f, 0.8249f}, black[3] = {0, 0, 0}, range[4] = {-128, 127, -128, 127};
    lab.Set(white, black, range);
    Compare("Lab", runs, lab, *lab.GetProfile(), TYPE_Lab_8);
    return 0;
}
