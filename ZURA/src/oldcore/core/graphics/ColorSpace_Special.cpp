// The colour spaces that convert through another space: Indexed (a table of
// base colours), Separation and DeviceN (tint transforms into an alternate,
// or NChannel mixing into a process space), and Pattern.
#include "cos/PDFObject.h"

#include "platform/IgnoreError.h"
#include "base/Lenient.h"
#include "file/PDFFile.h"
#include "graphics/ColorSpace.h"
#include "graphics/ColorSpaceUtil.h"
#include "graphics/Function.h"
#include "resources/Repository.h"

#include <algorithm>
#include <exception>

namespace Core {

namespace {

// Bounds on outside input: an Indexed table has at most 256 entries; a
// DeviceN space names at most 32 colorants.
constexpr int32_t kMaxHival = 255;
// Also caps the Colorants entries and the process component names read in LoadAttributes, so a
// file cannot grow those lists without limit.
constexpr size_t kMaxColorants = 32;

// Follows a reference first, then builds the function from whichever form the object has: a plain
// dictionary or a stream. Any other object, a name or null included, gives a null function, which
// both ToAlternate methods take as having no transform.
std::shared_ptr<Function> TintTransform(PDFObject* object, IPDFFile* file)
{
    PDFObject* resolved = ResolveObject(object, file);
    std::shared_ptr<Function> function;
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(resolved))
        function = Function::CreateFromDictionary(*dictionary, file);
    else if (auto* stream = PDFObjectCast<PDFObjectStream>(resolved))
        function = Function::CreateFromStream(*stream, file);
    return function;
}

// Evaluates a tint transform into out (resized to the alternate's count);
// false when the function's counts do not fit the lists.
bool EvaluateInto(const Function& function, const float* in, int32_t inCount, std::vector<float>& out)
{
    // The input count must match exactly, but surplus outputs are accepted: with out sized 3, a
    // function giving 4 values passes and its first 3 are used, while one giving 2 is refused.
    if (function.m != inCount || function.n < static_cast<int32_t>(out.size()))
        return false;
    // Sized by the function's own output count, not by out, because Evaluate may produce more
    // values than the caller wants.
    std::vector<float> result(static_cast<size_t>(std::max(function.n, 1)), 0.0f);
    function.Evaluate(in, result.data());
    // out is written only after Evaluate has returned, so a refusal or an exception leaves the
    // caller's values as they were.
    std::copy_n(result.begin(), out.size(), out.begin());
    return true;
}

} // namespace

// ---------------------------------------------------------------- Indexed

size_t ColorSpaceIndexed::BaseCount() const
{
    // Doubles as the number of bytes per table entry. A missing base or a negative count gives 0,
    // which the callers treat as nothing to look up.
    return base_ ? static_cast<size_t>(std::max(base_->GetComponentCount(), 0)) : 0;
}

void ColorSpaceIndexed::Set(std::shared_ptr<ColorSpace> base, int32_t hival, std::string lookup)
{
    base_ = std::move(base);
    // -1 stands for an empty table: hival_ + 1 is the number of entries, so it must not drop below
    // 0.
    hival_ = std::clamp(hival, -1, kMaxHival);
    lookup_ = std::move(lookup);
}

void ColorSpaceIndexed::ComponentsToBytes(const float* components, uint8_t* bytes) const
{
    // The component is the table index itself, so it is not scaled by 255 as a tint would be: 3.7
    // becomes index 3, and 300 becomes 255.
    bytes[0] = static_cast<uint8_t>(std::clamp(components[0], 0.0f, 255.0f));
}

void ColorSpaceIndexed::BytesToComponents(const uint8_t* bytes, float* components) const
{
    components[0] = static_cast<float>(bytes[0]);
}

// Replaces each index by its entry of base-space bytes; out must hold count times BaseCount()
// bytes. With a three-component base, index 2 reads table bytes 6 to 8.
void ColorSpaceIndexed::ExpandSamples(const uint8_t* indices, int32_t count, uint8_t* out) const
{
    const size_t base = BaseCount();
    for (int32_t i = 0; i < count; ++i) {
        // Indices past hival or past the table read as zero bytes.
        const size_t index = indices[i];
        const size_t offset = index * base;
        for (size_t c = 0; c < base; ++c) {
            // Tested per byte, so an entry cut off by a short table keeps the bytes it has: with 7
            // table bytes and a three-component base, index 2 yields byte 6 and then two zeros. A
            // hival_ of -1 makes every index read as zero.
            const bool present = static_cast<int32_t>(index) <= hival_ && offset + c < lookup_.size();
            out[static_cast<size_t>(i) * base + c] = present ? static_cast<uint8_t>(lookup_[offset + c]) : 0;
        }
    }
}

uint32_t ColorSpaceIndexed::ToRgb(const float* components, int32_t intent) const
{
    const size_t base = BaseCount();
    if (base == 0)
        return 0xFF000000u;
    // An index above hival_ takes the last entry here, unlike in ExpandSamples: with hival_ 15, 20
    // becomes 15. The inner max keeps the upper bound from falling below the lower one when hival_
    // is -1, which std::clamp does not allow.
    const float clamped = std::clamp(components[0], 0.0f, static_cast<float>(std::max(hival_, 0)));
    const auto index = static_cast<uint8_t>(clamped);
    std::vector<uint8_t> entry(base);
    ExpandSamples(&index, 1, entry.data());
    std::vector<float> values(base);
    // The entry holds encoded bytes, so the base turns them into components by its own rules
    // before converting them.
    base_->BytesToComponents(entry.data(), values.data());
    return base_->ToRgb(values.data(), intent);
}

void ColorSpaceIndexed::SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const
{
    const size_t base = BaseCount();
    // With no base there is no entry size and no space to convert through, so rgb is left
    // untouched.
    if (!samples || !rgb || count <= 0 || base == 0)
        return;
    // The whole run is expanded first, so the base converts it in one call rather than one call
    // per pixel.
    std::vector<uint8_t> expanded(static_cast<size_t>(count) * base);
    ExpandSamples(samples, count, expanded.data());
    base_->SamplesToRgb(expanded.data(), count, intent, rgb);
}

void ColorSpaceIndexed::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    IPDFFile* file = &repository.GetFile();
    // Element 0 is the family name, so the parameters start at 1. The base has to be loaded before
    // the table is trimmed below, since BaseCount() depends on it.
    base_ = NestedColorSpace(repository, ColorSpaceElement(object, 1));
    // An Indexed base is never Indexed or Pattern.
    if (base_ && (base_->GetFamily() == Indexed || base_->GetFamily() == Pattern))
        base_.reset();
    PDFObject* hival = ResolveObject(ColorSpaceElement(object, 2), file);
    // Clamped as a 64-bit value before narrowing, so an oversized number cannot wrap into a small
    // or negative one. A value that is not a number leaves hival_ as it was.
    if (hival && hival->IsNumber())
        hival_ = static_cast<int32_t>(std::clamp<int64_t>(GetIntegerValue(hival), -1, kMaxHival));
    PDFObject* lookup = ResolveObject(ColorSpaceElement(object, 3), file);
    if (auto* stream = PDFObjectCast<PDFObjectStream>(lookup)) {
        try {
            lookup_ = stream->GetDecodedData(file);
        } catch (const std::exception& error) {
            // An undecodable table: its colours read as zero bytes.
            RecordSkippedError({.sink = file,
                                   .what = "an Indexed colour space's lookup table cannot be decoded",
                                   .outcome = "its colours read as zero bytes"},
                error);
            lookup_.clear();
        }
    } else if (auto* string = AsString(lookup))
        lookup_ = string->GetBytes();
    // Bytes beyond the last usable entry are dropped: hival_ 255 with a three-component base keeps
    // at most 768. Without a base nothing is kept. A short table is not padded here, as
    // ExpandSamples supplies the zeros.
    const size_t wanted = static_cast<size_t>(hival_ + 1) * BaseCount();
    if (lookup_.size() > wanted)
        lookup_.resize(wanted);
}

std::unique_ptr<PDFObject> ColorSpaceIndexed::DoSave(Repository& repository)
{
    // A space that came from an indirect object is written as that reference; the array is built
    // only for one without a reference.
    if (GetReference())
        return CopyReference();
    if (!base_)
        return nullptr;
    // The base is saved before the array is started. If it cannot be written, neither can this
    // space, and the caller gets null.
    std::unique_ptr<PDFObject> base = base_->Save(repository);
    if (!base)
        return nullptr;
    // The table written has exactly hival + 1 entries; missing bytes are 0.
    std::string table = lookup_;
    // Resizing both pads and trims. Set does not fit the table to hival_, so it can have either
    // length here: with hival_ 1 and a three-component base, 4 bytes gain two zeros and 9 bytes
    // lose three.
    table.resize(static_cast<size_t>(hival_ + 1) * BaseCount(), '\0');
    auto array = std::make_shared<PDFObjectArray>();
    array->Adopt(new PDFObjectName("Indexed"));
    array->Adopt(std::move(base));
    array->Adopt(new PDFObjectInt(hival_));
    array->Adopt(new PDFObjectHexString(table));
    return SaveNewArray(repository, array);
}

void ColorSpaceIndexed::DoUnload()
{
    // base_ and hival_ stay. With the table gone, lookups give zero bytes until it is loaded
    // again.
    ClearCaches();
    lookup_.clear();
}

// ---------------------------------------------------------------- Pattern

void ColorSpacePattern::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    // A plain /Pattern name has no element 1, so underlying_ becomes null, the normal state for
    // patterns that carry their own colours.
    underlying_ = NestedColorSpace(repository, ColorSpaceElement(object, 1));
    // Pattern over Pattern is refused, so saving cannot descend through a chain of them.
    if (underlying_ && underlying_->GetFamily() == Pattern)
        underlying_.reset();
}

std::unique_ptr<PDFObject> ColorSpacePattern::DoSave(Repository& repository)
{
    // The underlying space of uncoloured tiling patterns is kept: [/Pattern base].
    std::unique_ptr<PDFObject> underlying = underlying_ ? underlying_->Save(repository) : nullptr;
    // Covers both having no underlying space and failing to save it: the plain name is written in
    // either case.
    if (!underlying)
        return std::make_unique<PDFObjectName>("Pattern");
    // Returned as a direct array; unlike Indexed and Separation it is not added to the repository
    // as an object of its own.
    auto array = std::make_unique<PDFObjectArray>();
    array->Adopt(new PDFObjectName("Pattern"));
    array->Adopt(std::move(underlying));
    return array;
}

// ---------------------------------------------------------------- Separation

void ColorSpaceSeparation::Set(std::string name, std::shared_ptr<ColorSpace> alternate, std::shared_ptr<Function> tint)
{
    name_ = std::move(name);
    alternate_ = std::move(alternate);
    tintTransform_ = std::move(tint);
}

// The caller sizes out, and that size decides how many function outputs are required. A missing
// transform, a count mismatch and an exception all end in the alternate's initial colour; without
// an alternate too, out keeps what it held. DeviceN also calls this for its spot colorants, with
// out sized 4.
void ColorSpaceSeparation::ToAlternate(const std::vector<float>& tint, std::vector<float>& out) const
{
    if (tintTransform_ && !tint.empty()) {
        try {
            if (EvaluateInto(*tintTransform_, tint.data(), 1, out))
                return;
        } catch (const std::exception&) {
            platform::IgnoreError("a failing tint transform gives the alternate's initial colour");
        }
    }
    if (alternate_) {
        std::vector<float> initial = alternate_->GetInitialColor();
        // Fitted to the caller's size, which need not be the alternate's component count, so out
        // never changes length.
        initial.resize(out.size(), 0.0f);
        out = std::move(initial);
    }
}

// Needs a non-null alternate_ with at least one component, which SamplesToRgb checks before
// calling. out must hold count times that many bytes.
void ColorSpaceSeparation::SamplesToAlternate(const uint8_t* tints, int32_t count, uint8_t* out) const
{
    const size_t alternate = static_cast<size_t>(alternate_->GetComponentCount());
    std::vector<float> tint(1);
    std::vector<float> values(alternate);
    for (int32_t i = 0; i < count; ++i) {
        // One byte per sample covers the tint range 0 to 1: 51 becomes 0.2 and 255 becomes 1.
        tint[0] = static_cast<float>(tints[i]) / 255.0f;
        ToAlternate(tint, values);
        alternate_->ComponentsToBytes(values.data(), out + static_cast<size_t>(i) * alternate);
    }
}

uint32_t ColorSpaceSeparation::ToRgb(const float* components, int32_t intent) const
{
    if (!alternate_ || alternate_->GetComponentCount() < 1)
        return 0;
    // Gives the vector the alternate's length, which ToAlternate reads as the number of values
    // wanted.
    std::vector<float> values = alternate_->GetInitialColor();
    ToAlternate({components[0]}, values);
    return alternate_->ToRgb(values.data(), intent);
}

void ColorSpaceSeparation::SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const
{
    if (!samples || !rgb || count <= 0 || !alternate_ || alternate_->GetComponentCount() < 1)
        return;
    // Two passes: tints to alternate bytes, then one bulk conversion by the alternate.
    std::vector<uint8_t> alternate(static_cast<size_t>(count) * static_cast<size_t>(alternate_->GetComponentCount()));
    SamplesToAlternate(samples, count, alternate.data());
    alternate_->SamplesToRgb(alternate.data(), count, intent, rgb);
}

void ColorSpaceSeparation::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    IPDFFile* file = &repository.GetFile();
    // An element that is not a name leaves name_ unchanged.
    if (auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(ColorSpaceElement(object, 1), file)))
        name_ = name->GetValue();
    alternate_ = NestedColorSpace(repository, ColorSpaceElement(object, 2));
    // The alternate is a device or CIE-based space: never one that converts
    // through a tint transform or a table of its own.
    if (alternate_ && alternate_->GetFamily() >= Indexed)
        alternate_.reset();
    tintTransform_ = TintTransform(ColorSpaceElement(object, 3), file);
}

std::unique_ptr<PDFObject> ColorSpaceSeparation::DoSave(Repository& repository)
{
    if (GetReference())
        return CopyReference();
    // The array needs both parts. Without an alternate or a transform there is nothing valid to
    // write, so the result is null.
    if (!alternate_ || !tintTransform_)
        return nullptr;
    std::unique_ptr<PDFObject> alternate = alternate_->Save(repository);
    std::unique_ptr<PDFObject> tint = tintTransform_->Save(repository);
    if (!alternate || !tint)
        return nullptr;
    auto array = std::make_shared<PDFObjectArray>();
    array->Adopt(new PDFObjectName("Separation"));
    array->Adopt(new PDFObjectName(name_));
    array->Adopt(std::move(alternate));
    array->Adopt(std::move(tint));
    return SaveNewArray(repository, array);
}

void ColorSpaceSeparation::DoUnload()
{
    // name_ and alternate_ stay. Until the transform is loaded again, ToAlternate gives the
    // alternate's initial colour.
    ClearCaches();
    tintTransform_.reset();
}

// ---------------------------------------------------------------- DeviceN

bool ColorSpaceDeviceN::IsNChannel() const
{
    // Subtype 1 is what LoadAttributes sets for the name NChannel. A usable process space is
    // needed as well; without one the space works as an ordinary DeviceN, through the tint
    // transform and alternate.
    return attributes_ && attributes_->subtype == 1 && attributes_->process;
}

// The space in which ToAlternate delivers its values. Code that sizes or converts those values
// must use this, not alternate_, as the two can differ in component count.
std::shared_ptr<ColorSpace> ColorSpaceDeviceN::GetTargetSpace() const
{
    return IsNChannel() ? attributes_->process : alternate_;
}

// Matches by name, not by position: with process components Cyan, Magenta, Yellow, Black and
// names_ Orange, Black, component 1 gives 3 and component 0 gives -1.
int32_t ColorSpaceDeviceN::GetProcessIndex(int32_t component) const
{
    if (!IsNChannel() || component < 0 || static_cast<size_t>(component) >= names_.size())
        return -1;
    const auto& list = attributes_->processComponents;
    const auto found = std::find(list.begin(), list.end(), names_[static_cast<size_t>(component)]);
    return found == list.end() ? -1 : static_cast<int32_t>(found - list.begin());
}

// Writes target-space values by one of three routes: the tint transform for plain DeviceN, direct
// ink amounts for a CMYK process space, or mixing in CMYK and converting back for another process
// space. components must hold one value per entry of names_, and out should arrive holding the
// target's initial colour.
void ColorSpaceDeviceN::ToAlternate(const float* components, std::vector<float>& out) const
{
    const auto count = static_cast<int32_t>(names_.size());
    if (!IsNChannel()) {
        // With no transform, or one whose counts do not fit, out keeps the initial colour its
        // caller put there.
        if (tintTransform_)
            EvaluateInto(*tintTransform_, components, count, out);
        return;
    }
    const ColorSpace& process = *attributes_->process;
    float cmyk[4] = {0, 0, 0, 0};
    if (process.GetFamily() == DeviceCmyk) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t k = GetProcessIndex(i);
            if (k >= 0 && k < 4) {
                // A process colorant is already an amount of one of the four inks, so it needs no
                // conversion.
                cmyk[k] = components[i];
                continue;
            }
            const auto found = attributes_->colorants.find(names_[static_cast<size_t>(i)]);
            // A colorant that is neither a process component nor described by a Separation entry
            // adds nothing. The family test is also what makes the static_cast below valid. The
            // entry itself can be null.
            if (found == attributes_->colorants.end() || !found->second || found->second->GetFamily() != Separation)
                continue;
            std::vector<float> spot(4, 0.0f);
            // The spot's own tint transform turns its amount into four values, which are added to
            // the inks.
            static_cast<const ColorSpaceSeparation&>(*found->second).ToAlternate({components[i]}, spot);
            for (int32_t c = 0; c < 4; ++c)
                cmyk[c] += spot[c];
        }
        // Ink sums can pass full coverage, so they are limited only after the loop: 0.7 cyan plus
        // 0.5 from a spot gives 1.2, stored as 1.
        for (size_t c = 0; c < out.size() && c < 4; ++c)
            out[c] = std::clamp(cmyk[c], 0.0f, 1.0f);
        return;
    }
    // For other process spaces, CMYK is the common ground for mixing: each process component is
    // converted at full strength, weighted by its amount and summed, and the sum is converted
    // back.
    const auto cmykSpace = ColorSpaceDeviceCmyk::Get();
    const auto processCount = static_cast<size_t>(process.GetComponentCount());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = GetProcessIndex(i);
        if (k < 0 || static_cast<size_t>(k) >= processCount)
            continue;
        // One component at full strength and the rest at 0: for k 1 of three, this is 0, 1, 0.
        std::vector<float> unit(processCount, 0.0f);
        unit[static_cast<size_t>(k)] = 1.0f;
        float converted[4];
        cmykSpace->FromRgb(process.ToRgb(unit.data(), IntentPerceptual), IntentPerceptual, converted);
        // Weighted by the amount present, so a component at 0.5 adds half of its full-strength
        // CMYK values.
        for (int32_t c = 0; c < 4; ++c)
            cmyk[c] += converted[c] * components[i];
    }
    for (float& value : cmyk)
        value = std::clamp(value, 0.0f, 1.0f);
    std::vector<float> result(std::max<size_t>(processCount, 1), 0.0f);
    process.FromRgb(cmykSpace->ToRgb(cmyk, IntentPerceptual), IntentPerceptual, result.data());
    // Bounded by both lengths, since out is sized by the caller and result by the process space.
    std::copy_n(result.begin(), std::min(out.size(), processCount), out.begin());
}

uint32_t ColorSpaceDeviceN::ToRgb(const float* components, int32_t intent) const
{
    const std::shared_ptr<ColorSpace> target = GetTargetSpace();
    if (!target || target->GetComponentCount() < 1)
        return 0xFF000000u;
    // Starting from the initial colour matters: ToAlternate can return without writing, and these
    // values are then the colour shown.
    std::vector<float> values = target->GetInitialColor();
    ToAlternate(components, values);
    return target->ToRgb(values.data(), intent);
}

// Expects a non-null target space, checked by SamplesToRgb. Samples are interleaved, one byte per
// colorant: with 5 colorants, sample 2 starts at byte 10. out must hold count times the target's
// component count.
void ColorSpaceDeviceN::SamplesToTarget(const uint8_t* samples, int32_t count, uint8_t* out) const
{
    const std::shared_ptr<ColorSpace> target = GetTargetSpace();
    const size_t n = names_.size();
    const auto targetCount = static_cast<size_t>(target->GetComponentCount());
    std::vector<float> components(n);
    std::vector<float> values(targetCount);
    for (int32_t i = 0; i < count; ++i) {
        BytesToComponents(samples + static_cast<size_t>(i) * n, components.data());
        // Reset for each sample, because ToAlternate may leave values untouched and the previous
        // sample's colour would otherwise carry over.
        values = target->GetInitialColor();
        ToAlternate(components.data(), values);
        target->ComponentsToBytes(values.data(), out + static_cast<size_t>(i) * targetCount);
    }
}

void ColorSpaceDeviceN::SamplesToRgb(const uint8_t* samples, int32_t count, int32_t intent, uint8_t* rgb) const
{
    const std::shared_ptr<ColorSpace> target = GetTargetSpace();
    // Without names a sample has no bytes, so there is nothing to read.
    if (!samples || !rgb || count <= 0 || !target || target->GetComponentCount() < 1 || names_.empty())
        return;
    std::vector<uint8_t> converted(static_cast<size_t>(count) * static_cast<size_t>(target->GetComponentCount()));
    SamplesToTarget(samples, count, converted.data());
    target->SamplesToRgb(converted.data(), count, intent, rgb);
}

void ColorSpaceDeviceN::LoadAttributes(PDFObject* object, Repository& repository)
{
    IPDFFile* file = &repository.GetFile();
    PDFObject* resolved = ResolveObject(object, file);
    // Attributes are optional: when missing or null, attributes_ is not created here.
    if (!resolved || resolved->GetType() == EPOT_Null)
        return;
    // Created before the type check, so an object that is not a dictionary leaves empty
    // attributes. IsNChannel rejects those, as they have no process space.
    attributes_ = std::make_shared<Attributes>();
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(resolved);
    if (!dictionary)
        return;
    auto* subtype = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("Subtype"), file));
    if (subtype && subtype->GetValue() == "NChannel")
        attributes_->subtype = 1;
    if (auto* colorants = GetDictionaryObject(dictionary->Get("Colorants"), file)) {
        for (const auto& [key, value] : colorants->GetEntries()) {
            if (attributes_->colorants.size() >= kMaxColorants)
                break;
            // The space may be null; the entry is stored anyway and ToAlternate tests for it.
            attributes_->colorants[key] = NestedColorSpace(repository, value.get());
        }
    }
    if (auto* process = GetDictionaryObject(dictionary->Get("Process"), file)) {
        attributes_->process = NestedColorSpace(repository, process->Get("ColorSpace"));
        // Refusing the special families here makes IsNChannel false, which sends conversion back
        // to the tint transform. The comparison depends on the enumeration's order: a family
        // placed after Indexed is refused too.
        if (attributes_->process && attributes_->process->GetFamily() >= Indexed)
            attributes_->process.reset();
        if (auto* names = PDFObjectCast<PDFObjectArray>(ResolveObject(process->Get("Components"), file))) {
            for (size_t i = 0; i < names->GetCount() && i < kMaxColorants; ++i) {
                // A name's position in this list is the index GetProcessIndex returns, which
                // ToAlternate uses as the component number in the process space.
                if (auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(names->Get(i), file)))
                    attributes_->processComponents.push_back(name->GetValue());
            }
        }
    }
}

void ColorSpaceDeviceN::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    IPDFFile* file = &repository.GetFile();
    // A direct array has no reference to write back, so a copy is kept for DoSave.
    if (object && !GetReference())
        source_.reset(object->Clone());
    if (auto* names = PDFObjectCast<PDFObjectArray>(ResolveObject(ColorSpaceElement(object, 1), file))) {
        std::vector<std::string> list;
        for (size_t i = 0; i < names->GetCount() && list.size() < kMaxColorants; ++i) {
            auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(names->Get(i), file));
            // An entry that is not a name still takes a place, as an empty string. The length of
            // names_ is the number of components per sample, so dropping one would shift those
            // after it.
            list.push_back(name ? name->GetValue() : std::string());
        }
        names_ = std::move(list);
    }
    alternate_ = NestedColorSpace(repository, ColorSpaceElement(object, 2));
    if (alternate_ && alternate_->GetFamily() >= Indexed)
        alternate_.reset();
    tintTransform_ = TintTransform(ColorSpaceElement(object, 3), file);
    if (PDFObject* attributes = ColorSpaceElement(object, 4))
        LoadAttributes(attributes, repository);
}

std::unique_ptr<PDFObject> ColorSpaceDeviceN::DoSave(Repository&)
{
    // Never rebuilt: the reference it came from, or the direct array it was
    // read from, unchanged.
    if (GetReference())
        return CopyReference();
    // Cloned again, so source_ stays here for a later save. With neither a reference nor a source
    // the result is null.
    return source_ ? std::unique_ptr<PDFObject>(source_->Clone()) : nullptr;
}

void ColorSpaceDeviceN::DoUnload()
{
    // names_ and source_ stay, so a directly written space can still be saved after unloading.
    ClearCaches();
    alternate_.reset();
    tintTransform_.reset();
    attributes_.reset();
}

} // namespace Core
