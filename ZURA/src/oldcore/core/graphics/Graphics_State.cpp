/*
 * Reads a graphics-state dictionary into plain fields, applies those fields to an element's state
 * and writes them back out. DoLoad sets a bit in flags_ for each key it accepts, and ApplyTo and
 * BuildDictionary go by those bits, so a field whose bit is clear has no effect whatever it holds.
 * Saving prefers what already exists: first a reference, then the dictionary as read, and a
 * rebuilt dictionary last. The soft mask follows the same order with its own reference and source,
 * and ApplyTo gives each use its own placement of it.
 */
#include "graphics/Graphics_State.h"

#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/Function.h"
#include "base/Lenient.h"
#include "resources/Repository.h"
#include "fonts/Text_State.h"
#include "graphics/XObject.h"

#include <array>

namespace Core {

namespace {

// The position in the table is the blend mode number held in blendMode, so the order must not
// change.
constexpr std::array<const char*, 16> kBlendModes = {"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten",
    "ColorBurn", "ColorDodge", "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color",
    "Luminosity"};

// The position is the value of renderingIntent; its initial value 1 is RelativeColorimetric.
constexpr std::array<const char*, 4> kIntents = {
    "Perceptual", "RelativeColorimetric", "Saturation", "AbsoluteColorimetric"};

// The caller must have checked IsNumber first: whatever is not an integer object is cast to a real
// one unchecked.
float NumberValue(const PDFObject* object)
{
    return object->Is(EPOT_Int) ? static_cast<const PDFObjectInt*>(object)->GetRealValue()
                                : static_cast<const PDFObjectReal*>(object)->GetRealValue();
}

// Has the same precondition as NumberValue.
int32_t IntegerValue(const PDFObject* object)
{
    return static_cast<int32_t>(object->Is(EPOT_Int) ? static_cast<const PDFObjectInt*>(object)->GetIntValue()
                                                     : static_cast<const PDFObjectReal*>(object)->GetIntValue());
}

// A function given as a dictionary or a stream, kept as it stands in the
// file (the reference when it was one); none for other values.
std::shared_ptr<PDFObject> FunctionObject(PDFObject* value, IPDFFile* file)
{
    PDFObject* resolved = ResolveObject(value, file);
    // The type is tested on the resolved object but the clone below is taken from the unresolved
    // value, so a reference stays a reference when it is written again. A name such as Identity
    // gives null here.
    if (!resolved || !(resolved->Is(EPOT_Dictionary) || resolved->Is(EPOT_Stream)))
        return nullptr;
    return std::shared_ptr<PDFObject>(value->Clone());
}

// The first function of the two keys that gives one.
std::shared_ptr<PDFObject> FunctionOf(const PDFObjectDictionary& dictionary, const char* newer, const char* older,
    IPDFFile* file)
{
    if (PDFObject* value = dictionary.Get(newer)) {
        // A newer key that holds something other than a function does not end the search; the
        // older key is then tried.
        if (auto function = FunctionObject(value, file))
            return function;
    }
    PDFObject* value = dictionary.Get(older);
    return value ? FunctionObject(value, file) : nullptr;
}

// Hands the object over to the file and returns a copy of its new reference, so callers embed an
// indirect reference and not the object itself.
std::unique_ptr<PDFObject> AddToFile(Repository& repository, std::unique_ptr<PDFObject> object)
{
    std::shared_ptr<PDFObjectReference> reference = repository.GetFile().AddObject(std::move(object));
    return std::unique_ptr<PDFObject>(reference->Clone());
}

} // namespace

int32_t BlendModeFromName(const std::string& name)
{
    for (size_t i = 0; i < kBlendModes.size(); ++i) {
        if (name == kBlendModes[i])
            return static_cast<int32_t>(i);
    }
    return 0;
}

const char* BlendModeName(int32_t mode)
{
    // The test starts at 1 because mode 0 and every number outside the table end at entry 0 alike;
    // -1 and 16 both give Normal.
    return mode >= 1 && mode < static_cast<int32_t>(kBlendModes.size()) ? kBlendModes[mode] : kBlendModes[0];
}

// ---- soft masks ----

SoftMask::~SoftMask() = default;

void SoftMask::Load(PDFObject* object, Repository& repository)
{
    IPDFFile* file = &repository.GetFile();
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return;
    // The reference is kept beside the dictionary because Save prefers it: the mask then goes on
    // naming the same object in the file and no copy is added.
    if (auto* reference = PDFObjectCast<PDFObjectReference>(object))
        reference_.reset(reference->Clone());
    source_.reset(dictionary->Clone());
    auto* subtype = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("S"), file));
    // Without S the default of the field stands. With S present, only the name Luminosity gives a
    // luminosity mask; another name or a value of another type makes it an alpha mask.
    if (dictionary->Get("S"))
        luminosity = subtype && subtype->GetValue() == "Luminosity";
    if (PDFObject* g = dictionary->Get("G"))
        group = repository.GetXObject(g, nullptr);
    if (PDFObject* bc = dictionary->Get("BC"))
        backdrop = Color::FromArray(bc, file);
    if (PDFObject* tr = dictionary->Get("TR")) {
        transfer = FunctionObject(tr, file);
        // The raw object is stored before the function is built, so a function that cannot be read
        // leaves transferFunction empty while Save can still write the entry as it stood.
        if (transfer) {
            ReadLeniently({.sink = file,
                              .what = "the soft mask's /TR cannot be read",
                              .outcome = "the mask is used as it is"},
                [&] { transferFunction = Function::Create(tr, file); });
        }
    }
}

void SoftMask::MarkChanged()
{
    // Both must go, since Save looks at the reference first and the dictionary second and would
    // write the old values from whichever is left.
    reference_.reset();
    source_.reset();
}

std::unique_ptr<PDFObject> SoftMask::Save(Repository& repository)
{
    // Null tells BuildDictionary to write no SMask entry of its own.
    if (!group)
        return nullptr;
    if (reference_)
        return std::unique_ptr<PDFObject>(reference_->Clone());
    if (source_)
        return AddToFile(repository, std::unique_ptr<PDFObject>(source_->Clone()));
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    dictionary->Put("Type", std::make_unique<PDFObjectName>("Mask"));
    std::unique_ptr<PDFObject> groupObject = group->Save(repository);
    if (groupObject)
        dictionary->Put("G", std::move(groupObject));
    dictionary->Put("S", std::make_unique<PDFObjectName>(luminosity ? "Luminosity" : "Alpha"));
    if (backdrop)
        dictionary->Put("BC", backdrop->ToArray());
    // The entry from the file wins over transferFunction, so a function set in memory is written
    // only once transfer has been emptied.
    if (transfer) {
        dictionary->Set("TR", *transfer);
    } else if (transferFunction) {
        if (std::unique_ptr<PDFObject> function = transferFunction->Save(repository))
            dictionary->Put("TR", std::move(function));
    }
    return AddToFile(repository, std::move(dictionary));
}

// The group, backdrop and functions are shared with the original through their pointers;
// luminosity and the matrix are the copy's own. Changing the shared group itself shows in every
// placement, while pointing one placement at another group does not.
std::shared_ptr<SoftMask> SoftMask::PlacedAt(const Math::Matrix& ctm) const
{
    auto placed = std::make_shared<SoftMask>();
    placed->luminosity = luminosity;
    placed->group = group;
    placed->backdrop = backdrop;
    placed->transfer = transfer;
    placed->transferFunction = transferFunction;
    placed->matrix = Math::Matrix(ctm);
    // The origin is cloned too, so that saving a placement names the same object or writes the
    // same dictionary as the original would.
    if (reference_)
        placed->reference_.reset(reference_->Clone());
    if (source_)
        placed->source_.reset(source_->Clone());
    return placed;
}

// ---- ExtGState resources ----

CGraphics_State::CGraphics_State() : Resource(ResourceKind::ExtGState) {}

CGraphics_State::~CGraphics_State() = default;

void CGraphics_State::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    // Clearing the bits is what retires values of an earlier load: the number fields are not reset
    // to their defaults, but Has no longer reports them.
    flags_ = 0;
    changed_ = false;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object);
    if (!dictionary)
        return;
    // A private copy, which DoSave can write unchanged and BuildDictionary can start from.
    source_.reset(dictionary->Clone());
    IPDFFile* file = &repository.GetFile();
    auto value = [&](const char* key) { return ResolveObject(dictionary->Get(key), file); };
    auto present = [&](const char* key) { return dictionary->Get(key) != nullptr; };
    auto set = [&](Key key) { flags_ |= 1u << key; };
    // With flagAnyType the key counts as present even when its value is not a number, and the
    // field keeps what it held: on a new object, LW given as a name leaves lineWidth at 1 and
    // ApplyTo still sets that width. Without it, a value of the wrong type is ignored as if the
    // key were missing.
    auto readNumber = [&](const char* key, Key flag, float& target, bool flagAnyType) {
        if (!present(key))
            return;
        const PDFObject* v = value(key);
        if (v && v->IsNumber())
            target = NumberValue(v);
        else if (!flagAnyType)
            return;
        set(flag);
    };
    auto readInteger = [&](const char* key, Key flag, int32_t& target, bool flagAnyType) {
        if (!present(key))
            return;
        const PDFObject* v = value(key);
        if (v && v->IsNumber())
            target = IntegerValue(v);
        else if (!flagAnyType)
            return;
        set(flag);
    };
    auto readBool = [&](const char* key, Key flag, bool& target) {
        if (const auto* v = PDFObjectCast<PDFObjectBool>(value(key))) {
            target = v->GetValue();
            set(flag);
        }
    };

    readNumber("LW", LW, lineWidth, true);
    readNumber("ML", ML, miterLimit, true);
    readInteger("LC", LC, lineCap, true);
    readInteger("LJ", LJ, lineJoin, true);
    // The entry is an array of the dash lengths and the phase: [[3 2] 1] gives dashArray {3, 2}
    // and dashPhase 1. With fewer than two items, or a first item that is no array, the dash stays
    // unflagged.
    if (auto* d = PDFObjectCast<PDFObjectArray>(value("D")); d && d->GetCount() >= 2) {
        if (auto* inner = PDFObjectCast<PDFObjectArray>(ResolveObject(d->Get(0), file))) {
            // Cleared first because the lengths are appended; items that are not numbers are
            // skipped, which shortens the list.
            dashArray.clear();
            for (size_t i = 0; i < inner->GetCount(); ++i) {
                const PDFObject* element = ResolveObject(inner->Get(i), file);
                if (element && element->IsNumber())
                    dashArray.push_back(NumberValue(element));
            }
            const PDFObject* phase = ResolveObject(d->Get(1), file);
            if (phase && phase->IsNumber())
                dashPhase = NumberValue(phase);
            set(D);
        }
    }
    if (const auto* ri = PDFObjectCast<PDFObjectName>(value("RI"))) {
        // An unknown name leaves renderingIntent as it was but still sets the flag below, so on a
        // new object it acts as RelativeColorimetric.
        for (size_t i = 0; i < kIntents.size(); ++i) {
            if (ri->GetValue() == kIntents[i])
                renderingIntent = static_cast<int32_t>(i);
        }
        set(RI);
    }
    readBool("OP", OP, strokeOverprint);
    readBool("op", op, fillOverprint);
    readInteger("OPM", OPM, overprintMode, false);
    if (auto* f = PDFObjectCast<PDFObjectArray>(value("Font")); f && f->GetCount() >= 2) {
        // The size comes from the second item; if that is no number, the font keeps the size it
        // was constructed with.
        font = std::make_shared<CCore_Font>(repository.GetFont(f->Get(0), context), std::string());
        if (const PDFObject* size = GetNumberObject(f->Get(1), file))
            font->size = NumberValue(size);
        set(Font);
    }
    // For this and the next two entries the flag means that a function was found, not merely that
    // a key was there.
    blackGeneration = FunctionOf(*dictionary, "BG2", "BG", file);
    if (blackGeneration)
        set(BG);
    undercolorRemoval = FunctionOf(*dictionary, "UCR2", "UCR", file);
    if (undercolorRemoval)
        set(UCR);
    transfer = FunctionOf(*dictionary, "TR2", "TR", file);
    if (transfer)
        set(TR);
    readNumber("FL", FL, flatness, false);
    readNumber("SM", SM, smoothness, false);
    readBool("SA", SA, strokeAdjustment);
    PDFObject* bm = value("BM");
    // An array of modes counts as its first item. An empty array stays an array, fails the name
    // test below and sets nothing.
    if (auto* modes = PDFObjectCast<PDFObjectArray>(bm); modes && modes->GetCount() >= 1)
        bm = ResolveObject(modes->Get(0), file);
    if (const auto* name = PDFObjectCast<PDFObjectName>(bm)) {
        blendMode = BlendModeFromName(name->GetValue());
        set(BM);
    }
    if (PDFObject* mask = dictionary->Get("SMask")) {
        // Any name is treated like None: no mask is made, yet the flag is set, so that with
        // softMask null ApplyTo takes away the mask in force. Load gets the unresolved value
        // because it keeps the reference.
        if (!PDFObjectCast<PDFObjectName>(ResolveObject(mask, file))) {
            softMask = std::make_shared<SoftMask>();
            softMask->Load(mask, repository);
        }
        set(SMask);
    }
    readNumber("CA", CA, strokeAlpha, false);
    readNumber("ca", ca, fillAlpha, false);
    readBool("AIS", AIS, alphaIsShape);
    readBool("TK", TK, textKnockout);
}

std::unique_ptr<PDFObject> CGraphics_State::DoSave(Repository& repository)
{
    if (GetReference())
        return CopyReference();
    // A direct dictionary that no setter has touched goes out as read. BuildDictionary is reached
    // after a setter has set changed_, or when there was no dictionary to begin with.
    if (source_ && !changed_)
        return AddToFile(repository, std::unique_ptr<PDFObject>(source_->Clone()));
    return AddToFile(repository, BuildDictionary(repository));
}

// Starts from a copy of what was read and puts the flagged values over it. Font and the
// generation, undercolour-removal and transfer functions are not written here; they survive only
// through that copy.
std::unique_ptr<PDFObjectDictionary> CGraphics_State::BuildDictionary(Repository& repository)
{
    // Keys this class does not write stay as they were read.
    std::unique_ptr<PDFObjectDictionary> out(source_ ? source_->Clone() : new PDFObjectDictionary());
    // Keys without a flag are left out, since writing a default would override a value that the
    // dictionary was meant to leave alone.
    auto real = [&](const char* key, Key flag, float v) {
        if (Has(flag))
            out->Put(key, std::make_unique<PDFObjectReal>(v));
    };
    auto integer = [&](const char* key, Key flag, int32_t v) {
        if (Has(flag))
            out->Put(key, std::make_unique<PDFObjectInt>(v));
    };
    auto boolean = [&](const char* key, Key flag, bool v) {
        if (Has(flag))
            out->Put(key, std::make_unique<PDFObjectBool>(v));
    };
    real("LW", LW, lineWidth);
    real("ML", ML, miterLimit);
    integer("LC", LC, lineCap);
    integer("LJ", LJ, lineJoin);
    // Writes the nested form that DoLoad reads: {3, 2} with phase 1 becomes [[3 2] 1].
    if (Has(D)) {
        auto dash = std::make_unique<PDFObjectArray>();
        dash->Adopt(PDFObjectArray::OfReals(dashArray));
        dash->Adopt(new PDFObjectReal(dashPhase));
        out->Put("D", std::move(dash));
    }
    // renderingIntent is a public field and can hold any number, so it is checked before it
    // indexes the table.
    if (Has(RI) && renderingIntent >= 0 && renderingIntent < static_cast<int32_t>(kIntents.size()))
        out->Put("RI", std::make_unique<PDFObjectName>(kIntents[renderingIntent]));
    boolean("OP", OP, strokeOverprint);
    boolean("op", op, fillOverprint);
    integer("OPM", OPM, overprintMode);
    real("FL", FL, flatness);
    real("SM", SM, smoothness);
    boolean("SA", SA, strokeAdjustment);
    if (Has(BM))
        out->Put("BM", std::make_unique<PDFObjectName>(BlendModeName(blendMode)));
    // A flag without a mask writes the name None, which turns masking off. A mask without a group
    // saves as null, and the entry copied from the source, if there was one, then stays.
    if (Has(SMask)) {
        std::unique_ptr<PDFObject> mask =
            softMask ? softMask->Save(repository) : std::make_unique<PDFObjectName>("None");
        if (mask)
            out->Put("SMask", std::move(mask));
    }
    real("CA", CA, strokeAlpha);
    real("ca", ca, fillAlpha);
    boolean("AIS", AIS, alphaIsShape);
    boolean("TK", TK, textKnockout);
    return out;
}

// Lets go of the font and the function objects only; flags_, source_, softMask and the plain
// values stay.
void CGraphics_State::DoUnload()
{
    font.reset();
    blackGeneration.reset();
    undercolorRemoval.reset();
    transfer.reset();
}

// Values whose key was absent leave the element's state untouched, so several dictionaries applied
// in turn add up. Font and the three function entries are not copied here.
void CGraphics_State::ApplyTo(CElement_Graphics_State& state) const
{
    auto copy = [this](Key key, auto& target, const auto& value) {
        if (Has(key))
            target = value;
    };
    copy(LW, state.lineWidth, lineWidth);
    copy(ML, state.miterLimit, miterLimit);
    copy(LC, state.lineCap, lineCap);
    copy(LJ, state.lineJoin, lineJoin);
    // One flag covers both halves of the dash, so the lengths and the phase always change
    // together.
    copy(D, state.dashArray, dashArray);
    copy(D, state.dashPhase, dashPhase);
    copy(RI, state.renderingIntent, renderingIntent);
    copy(OP, state.strokeOverprint, strokeOverprint);
    copy(op, state.fillOverprint, fillOverprint);
    copy(OPM, state.overprintMode, overprintMode);
    copy(FL, state.flatness, flatness);
    copy(SM, state.smoothness, smoothness);
    copy(SA, state.strokeAdjustment, strokeAdjustment);
    copy(BM, state.blendMode, blendMode);
    copy(CA, state.strokeAlpha, strokeAlpha);
    copy(ca, state.fillAlpha, fillAlpha);
    copy(AIS, state.alphaIsShape, alphaIsShape);
    // The state's matrix is read at this moment, so it must already be the one in force where the
    // dictionary is applied. A flag without a mask clears the state's mask.
    if (Has(SMask)) {
        // The resource's own mask is shared by every page that names it and
        // stays as read; each use gets its own placement.
        state.softMask = softMask ? softMask->PlacedAt(state.matrix) : nullptr;
    }
}

} // namespace Core
