// The process's one options object: the user's options as typed values in
// nine groups, kept in atom's singleton static data so that every module of
// the process reads and writes the same object. Every module that compiles
// this header compiles the same record.
//
// Each value carries its own spin flag; every access (a read, a Set, its Load
// and Save) holds it. Load reads the value from the settings store under its
// group's node (a failed read is logged and keeps the value); Save writes it
// (a failure is raised). Nothing reaches the store unless a Save runs.
#pragma once
#include <support-proxy/Settings.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TypedValue {

// A 32-bit ARGB colour word, stored as the signed integer of the same bits.
using Colour = uint32_t;

// Holds a value's spin flag: taken by a busy compare-and-exchange of 0 to 1,
// released by storing 0.
class SpinFlagGuard {
public:
    explicit SpinFlagGuard(std::atomic<uint8_t>& flag) noexcept : flag_(flag)
    {
        uint8_t expected = 0;
        while (!flag_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            expected = 0;
        }
    }
    ~SpinFlagGuard() { flag_.exchange(0, std::memory_order_release); }
    SpinFlagGuard(const SpinFlagGuard&) = delete;
    SpinFlagGuard& operator=(const SpinFlagGuard&) = delete;

private:
    std::atomic<uint8_t>& flag_;
};

// One value: the value, its group's node (set when the schema is built) and
// its spin flag.
template <class T>
struct Record {
    explicit Record(T initial) : value(std::move(initial)) {}
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    T value;
    std::shared_ptr<Settings::ISettingsNode> node;
    std::atomic<uint8_t> spin{0};
};

// A copy of the value, taken under its flag.
template <class T>
T Get(Record<T>& record)
{
    SpinFlagGuard hold(record.spin);
    return record.value;
}

// Assigns the value under its flag when it differs; memory only.
template <class T, class U>
void Set(Record<T>& record, U&& value)
{
    SpinFlagGuard hold(record.spin);
    if (!(record.value == value)) {
        record.value = std::forward<U>(value);
    }
}

// Reads the value with `key` through its node under its flag; a failed read
// is logged at level 1 and leaves the value.
template <class T>
void Load(Record<T>& record, const char16_t* key);
// Writes the value with `key` under its flag; a failure is raised.
template <class T>
void Save(Record<T>& record, const char16_t* key);

} // namespace TypedValue

namespace Settings {

// Real values as text in the classic "C" locale: six significant digits on
// writing; on reading the longest leading number (0 when there is none).
float ReadFloatValue(ISettingsNode& node, const std::u16string& key);
void WriteFloatValue(const std::u16string& key, float value, ISettingsNode& node);
// The text form itself (also used by the two above).
float ParseFloatText(const std::u16string& text);
std::u16string FormatFloatText(float value);

// The computed defaults, evaluated once when the options object is built.
// The user's documents folder joined with the product name.
std::u16string MakeDefaultPath();
// "printer/printer.json" under the application-data folder; "" on failure.
std::u16string MakeDefaultPrinterConfigsPath();
// "Allow Automatic Updates" of the machine-wide "Options\General"; false when
// it is not there or cannot be read.
bool ReadMachineAllowAutomaticUpdates();

// `left` and `right` joined as paths: a '/' between them unless `left` is
// empty or ends with '\', '/' or ':', or `right` begins with '\' or '/'.
std::u16string JoinPath(const std::u16string& left, const std::u16string& right);

} // namespace Settings

namespace Options {

// What the options object and each group begin with: its node and its
// members in table order, each a value or a nested group.
struct OptionsGroup {
    // How one member is read and written: plain functions of the member's
    // kind (one per value type, one for groups), not a closure per member,
    // so that the schema of a few hundred values compiles to little code.
    struct Entry {
        void* target;
        const char16_t* key; // a value's key; null for a group
        void (*load)(void* target, const char16_t* key);
        void (*save)(void* target, const char16_t* key);
    };

    OptionsGroup() = default;
    explicit OptionsGroup(std::shared_ptr<Settings::ISettingsNode> groupNode) : node(std::move(groupNode)) {}
    OptionsGroup(const OptionsGroup&) = delete;
    OptionsGroup& operator=(const OptionsGroup&) = delete;

    void LoadAll() const
    {
        for (const Entry& entry : entries) {
            entry.load(entry.target, entry.key);
        }
    }
    // Stops at the first Save that fails.
    void SaveAll() const
    {
        for (const Entry& entry : entries) {
            entry.save(entry.target, entry.key);
        }
    }

    std::shared_ptr<Settings::ISettingsNode> node;
    std::vector<Entry> entries;
};

} // namespace Options

// One value of a group: the class __TypeValue<Name> and its member <Name>.
#define ZURA_OPTION_VALUE(Name, Type, KeyText, Default)      \
    struct __TypeValue##Name : ::TypedValue::Record<Type> {   \
        static constexpr const char16_t* kKey = KeyText;      \
        __TypeValue##Name() : Record(Default) {}               \
        void Load() { ::TypedValue::Load(*this, kKey); }       \
        void Save() { ::TypedValue::Save(*this, kKey); }       \
    } Name;
#define ZURA_OPTION_VISIT(Name, Type, KeyText, Default) visit(Name);
// A group's values and the walk over them in table order.
#define ZURA_OPTION_GROUP_MEMBERS(LIST) \
    LIST(ZURA_OPTION_VALUE)             \
    template <class Visit>              \
    void ForEachMember(Visit&& visit)   \
    {                                   \
        LIST(ZURA_OPTION_VISIT)         \
    }

#define ZURA_OPTIONS_GENERAL(V)                                                                          \
    V(DefaultPath, std::u16string, u"Default path", ::Settings::MakeDefaultPath())                       \
    V(DocInterface, int32_t, u"Document Interface", 0)                                                   \
    V(MainFrameShowDelay, int32_t, u"Main window show delay", 20)                                        \
    V(MainFramePostShowTaskDelay, int32_t, u"Main window post-show task delay", 1001)                    \
    V(ModalDlgShadingOn, bool, u"Enable window shading by modal dialog", true)                           \
    V(ShowSecondInstanceSplash, bool, u"Show splash of second application instance", false)              \
    V(AllowAutomaticUpdates, bool, u"Allow Automatic Updates", ::Settings::ReadMachineAllowAutomaticUpdates()) \
    V(ShowGettingStartedatStart, bool, u"Show getting started at start", true)                           \
    V(ShowWelcomeDialog, bool, u"Show welcome dialog at start", true)                                    \
    V(UIResources_UseFilesystem, bool, u"Use filesystem resources storage", false)                       \
    V(UIResources_RootDir, std::u16string, u"UI resources root directory", u"")                          \
    V(AllowLoadUnsignedPlugins, bool, u"Allow to load unsigned plugins", false)

#define ZURA_OPTIONS_GRAPHICS(V)                                                         \
    V(NumDeferredRenderThreads, int32_t, u"The number of deferred render threads", 4)    \
    V(UseGPUAcceleratedGraphics, bool, u"Use GPU Accelerated Graphics", true)            \
    V(ViewCornerAnimation, bool, u"Animate page corner in 3D View Mode", true)           \
    V(ImageFiltering, bool, u"Image Filtering", true)

#define ZURA_OPTIONS_LAYOUT(V)                  \
    V(ViewState, int32_t, u"View State", 2)     \
    V(PageView, int32_t, u"Page View", 2)       \
    V(Units, int32_t, u"Units", 1)              \
    V(PageSize, int32_t, u"Page Size", 0)       \
    V(Fullscreen, bool, u"Fullscreen", true)

#define ZURA_OPTIONS_FONTS(V)                                                             \
    V(DefaultFontFamily, std::u16string, u"Default Font Family", u"Times New Roman")      \
    V(DefaultFontFormat, int32_t, u"Default Font Format", 1)                              \
    V(DefaultFontSize, int32_t, u"Default Font Size", 12)

#define ZURA_OPTIONS_PROXY(V)                                                              \
    V(EnableAuth, bool, u"Proxy Server Requires Authentification", false)                  \
    V(Username, std::u16string, u"user", u"")                                              \
    V(Password, std::u16string, u"pass", u"")

#define ZURA_OPTIONS_PRINTER(V)                                                                        \
    V(EnablePrinterConfigs, bool, u"Enable Printer Configs", true)                                     \
    V(PrinterConfigsPath, std::u16string, u"Printer Configs Path", ::Settings::MakeDefaultPrinterConfigsPath())

#define ZURA_OPTIONS_SNAPPING(V)                                           \
    V(Threshold, float, u"Threshold", 5.0f)                                \
    V(DistanceVert, float, u"Default vertical distance", 10.0f)            \
    V(DistanceHorz, float, u"Default horizontal distance", 10.0f)

#define ZURA_OPTIONS_LOOK_AND_FEEL(V)                                                                            \
    V(TransformerAnchorRadius, float, u"Transformer anchor radius", 4.0f)                                        \
    V(TransformerOriginRadius, float, u"Transformer origin radius", 7.0f)                                        \
    V(TransformerScaleZoneRadius, float, u"Transformer scale zone radius", 6.0f)                                 \
    V(TransformerRotateZoneRadius, float, u"Transformer rotate zone radius", 20.0f)                              \
    V(SnapLinesColor, ::TypedValue::Colour, u"Snap lines color", 0xFF00FF00u)                                    \
    V(SnapGuidesColor, ::TypedValue::Colour, u"Snap guides color", 0x7F0000FFu)                                  \
    V(SnapActiveGuideColor, ::TypedValue::Colour, u"Snap active guide color", 0xFF0000FFu)                       \
    V(GridShowOnlyDots, bool, u"Grid show only dots", false)                                                     \
    V(GridLinesColor, ::TypedValue::Colour, u"Grid lines color", 0x1F000000u)                                    \
    V(AnnotTransformerFrameColor, ::TypedValue::Colour, u"Annotation transformer frame color", 0xFF9B4AD9u)      \
    V(AnnotTransformerHighlightColor, ::TypedValue::Colour, u"Annotation transformer highlight color", 0x3F000000u) \
    V(MultiTransformerFrameColor, ::TypedValue::Colour, u"Multiselect transformer frame color", 0xFF639AE7u)     \
    V(MultiTransformerObjectColor, ::TypedValue::Colour, u"Multiselect transformer object color", 0x6C419BEAu)   \
    V(TextEditSelectionColor, ::TypedValue::Colour, u"Text edit selection color", 0x5F0072C6u)                   \
    V(TextTransformerFrameColor, ::TypedValue::Colour, u"Text transformer frame color", 0xFF0072C6u)             \
    V(TextTransformerHighlightColor, ::TypedValue::Colour, u"Text transformer highlight color", 0x3F000000u)     \
    V(ImageTransformerFrameColor, ::TypedValue::Colour, u"Image transformer frame color", 0xFFFF0000u)           \
    V(ImageTransformerClippingColor, ::TypedValue::Colour, u"Image transformer clipping color", 0x3FFF0000u)     \
    V(ImageTransformerHighlightColor, ::TypedValue::Colour, u"Image transformer highlight color", 0x3F000000u)   \
    V(ClipEditTransformerFrameColor, ::TypedValue::Colour, u"Clip edit transformer frame color", 0xFFA00A0Au)    \
    V(ClipEditTransformerObjectColor, ::TypedValue::Colour, u"Clip edit transformer object color", 0x33A00A0Au)  \
    V(ClipEditTransformerHighlightColor, ::TypedValue::Colour, u"Clip edit transformer highlight color", 0x3F000000u) \
    V(ClipCreationFrameColor, ::TypedValue::Colour, u"Clip creation frame color", 0xFFFF0000u)                   \
    V(ImageCropTransformerFrameColor, ::TypedValue::Colour, u"Image crop transformer frame color", 0xFF0A0A0Au)  \
    V(ImageCropTransformerObjectColor, ::TypedValue::Colour, u"Image crop transformer object color", 0xFFFF0000u) \
    V(ImageCropTransformerAreaColor, ::TypedValue::Colour, u"Image crop transformer area color", 0x9FFFFFFFu)    \
    V(WidgetCreationFrameColor, ::TypedValue::Colour, u"Widget creation frame color", 0xFF4D82B8u)               \
    V(TextCopySelectionColor, ::TypedValue::Colour, u"Text copy selection color", 0x5FFF0000u)

// A Forms sub-group: the integer values Width and Height in its own node.
#define ZURA_OPTIONS_SIZE_GROUP(Name, WidthDefault, HeightDefault)     \
    struct __TypeGroup##Name : ::Options::OptionsGroup {                \
        static constexpr const char16_t* kName = u"" #Name;             \
        ZURA_OPTION_VALUE(Width, int32_t, u"Width", WidthDefault)        \
        ZURA_OPTION_VALUE(Height, int32_t, u"Height", HeightDefault)     \
        template <class Visit>                                          \
        void ForEachMember(Visit&& visit)                               \
        {                                                               \
            visit(Width);                                               \
            visit(Height);                                              \
        }                                                               \
    } Name;

// A group of values with its own node.
#define ZURA_OPTIONS_GROUP(Name, LIST)                       \
    struct __TypeGroup##Name : ::Options::OptionsGroup {     \
        static constexpr const char16_t* kName = u"" #Name;  \
        ZURA_OPTION_GROUP_MEMBERS(LIST)                      \
    } Name;

class __TypeSettingOptions : public Options::OptionsGroup {
public:
    // The singleton static data id: the bytes "Opti" in memory order.
    static constexpr int32_t kStaticDataId = 0x6974704F;

    // The object, built (and loaded) by the first call in the process. Raises
    // std::runtime_error when atom's storage is gone or refuses the id,
    // ServiceObjectException code 2 when the storage holds no object, and
    // the failure of the construction to the call that built it.
    static __TypeSettingOptions& Instance();
    // Forgets this module's cached address of the storage (the host calls it
    // before atom's storage is cleaned up; the module's exit does it too).
    static void ForgetInstance() noexcept;

    ZURA_OPTIONS_GROUP(General, ZURA_OPTIONS_GENERAL)
    ZURA_OPTIONS_GROUP(Graphics, ZURA_OPTIONS_GRAPHICS)
    ZURA_OPTIONS_GROUP(Layout, ZURA_OPTIONS_LAYOUT)
    ZURA_OPTIONS_GROUP(Fonts, ZURA_OPTIONS_FONTS)

    struct __TypeGroupForms : ::Options::OptionsGroup {
        static constexpr const char16_t* kName = u"Forms";
        ZURA_OPTIONS_SIZE_GROUP(TextFieldSize, 151, 20)
        ZURA_OPTIONS_SIZE_GROUP(PushButtonSize, 73, 20)
        ZURA_OPTIONS_SIZE_GROUP(RadioButtonSize, 15, 15)
        ZURA_OPTIONS_SIZE_GROUP(CheckBoxSize, 15, 15)
        ZURA_OPTIONS_SIZE_GROUP(ListBoxSize, 100, 73)
        ZURA_OPTIONS_SIZE_GROUP(ComboBoxSize, 73, 20)
        ZURA_OPTIONS_SIZE_GROUP(SignatureSize, 185, 140)
        ZURA_OPTION_VALUE(HighlightColor, ::TypedValue::Colour, u"HighlightColor", 0x3F000000u)
        template <class Visit>
        void ForEachMember(Visit&& visit)
        {
            visit(TextFieldSize);
            visit(PushButtonSize);
            visit(RadioButtonSize);
            visit(CheckBoxSize);
            visit(ListBoxSize);
            visit(ComboBoxSize);
            visit(SignatureSize);
            visit(HighlightColor);
        }
    } Forms;

    ZURA_OPTIONS_GROUP(Proxy, ZURA_OPTIONS_PROXY)
    ZURA_OPTIONS_GROUP(Printer, ZURA_OPTIONS_PRINTER)
    ZURA_OPTIONS_GROUP(Snapping, ZURA_OPTIONS_SNAPPING)
    ZURA_OPTIONS_GROUP(LookAndFeel, ZURA_OPTIONS_LOOK_AND_FEEL)

    template <class Visit>
    void ForEachMember(Visit&& visit)
    {
        visit(General);
        visit(Graphics);
        visit(Layout);
        visit(Fonts);
        visit(Forms);
        visit(Proxy);
        visit(Printer);
        visit(Snapping);
        visit(LookAndFeel);
    }

private:
    friend struct OptionsCallbacks;
    // Opens the "Options" node, builds the groups with their defaults, builds
    // the schema and loads every value.
    __TypeSettingOptions();
    ~__TypeSettingOptions() = default;
};
