/*
 * Turns the operators that name a resource into a lookup in the shared repository, by name and
 * resource kind. The result of the lookup is dropped, because the call is made for what it does to
 * the repository. Nothing is remembered between operators, so their order does not matter here.
 */
#include "content/ContentResourceLoader.h"

#include "cos/PDFObject.h"
#include "resources/PageRepository.h"

namespace Core {

void ContentResourceLoader::SetExtGState(const std::string& name)
{
    resources_->GetResource(name, ResourceKind::ExtGState);
}

void ContentResourceLoader::SetFont(const std::string& name, float)
{
    resources_->GetResource(name, ResourceKind::Font);
}

// Built-in device names are not filtered out here, unlike in InlineImage, where the dictionary
// holds them; the operand goes to the lookup as it came.
void ContentResourceLoader::SetStrokeColorSpace(const std::string& name)
{
    resources_->GetResource(name, ResourceKind::ColorSpace);
}

void ContentResourceLoader::SetFillColorSpace(const std::string& name)
{
    resources_->GetResource(name, ResourceKind::ColorSpace);
}

// The components tint the pattern and have no say in which one is loaded.
void ContentResourceLoader::SetStrokePatternColor(const std::vector<float>&, const std::string& name)
{
    resources_->GetResource(name, ResourceKind::Pattern);
}

void ContentResourceLoader::SetFillPatternColor(const std::vector<float>&, const std::string& name)
{
    resources_->GetResource(name, ResourceKind::Pattern);
}

void ContentResourceLoader::PaintShading(const std::string& name)
{
    resources_->GetResource(name, ResourceKind::Shading);
}

void ContentResourceLoader::InlineImage(const PDFObjectDictionary& dictionary, const std::string&)
{
    // An inline image names its colour space by the abbreviated or the full
    // key; the device families are built in, any other name is a resource.
    const PDFObject* colorSpace = dictionary.Get("CS");
    if (!colorSpace)
        colorSpace = dictionary.Get("ColorSpace");
    // A colour space written as an array, for example, is no name and asks for no lookup.
    if (auto* name = PDFObjectCast<PDFObjectName>(colorSpace))
        resources_->GetResource(name->GetValue(), ResourceKind::ColorSpace);
}

void ContentResourceLoader::PaintXObject(const std::string& name)
{
    resources_->GetResource(name, ResourceKind::XObject);
}

void ContentResourceLoader::BeginMarkedContentWithPropertyName(const std::string& tag, const std::string& name)
{
    // Property lists under tags other than "OC" are not loaded.
    if (tag == "OC")
        resources_->GetResource(name, ResourceKind::Properties);
}

} // namespace Core
