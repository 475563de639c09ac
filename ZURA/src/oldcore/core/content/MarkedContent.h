// Marked content: the points "MP" and "DP" and the sequences "BMC" ... "EMC"
// and "BDC" ... "EMC". A "BDC" made for optional content alone holds the
// membership and writes itself as "/OC /name BDC".
#pragma once

#include "content/PageElementSequence.h"

#include <memory>
#include <string>

namespace Core {

class OCMembership;
class PDFObject;

class MPElement : public PageElement {
public:
    explicit MPElement(std::string tag) : tag_(std::move(tag)) {}
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    Math::Rectangle GetBBox() const override { return {}; }
    PageElementType GetType() const override { return PageElementType::MP; }
    const std::string& GetTag() const { return tag_; }

private:
    std::string tag_;
};

// The properties of "DP" and "BDC": an inline dictionary (a clone) or the
// name of a property list in the resources.
struct MarkedContentProperties {
    std::unique_ptr<PDFObject> inlineProperties;
    std::string propertyName;

    void Save(OutputBuffer& out) const;
};

class DPElement : public PageElement {
public:
    DPElement(std::string tag, const PDFObject* properties);
    DPElement(std::string tag, std::string propertyName);
    ~DPElement() override;
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    Math::Rectangle GetBBox() const override { return {}; }
    PageElementType GetType() const override { return PageElementType::DP; }
    const std::string& GetTag() const { return tag_; }
    const MarkedContentProperties& GetProperties() const { return properties_; }

private:
    std::string tag_;
    MarkedContentProperties properties_;
};

class BMCElement : public PageElementSequence {
public:
    explicit BMCElement(std::string tag) : tag_(std::move(tag)) {}
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::BMC; }
    const std::string& GetTag() const { return tag_; }

private:
    std::string tag_;
};

class BDCElement : public PageElementSequence {
public:
    BDCElement(std::string tag, const PDFObject* properties);
    BDCElement(std::string tag, std::string propertyName);
    // Optional content alone: no tag, no properties.
    explicit BDCElement(std::shared_ptr<OCMembership> membership);
    ~BDCElement() override;
    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::BDC; }
    const std::string& GetTag() const { return tag_; }
    const MarkedContentProperties& GetProperties() const { return properties_; }
    const std::shared_ptr<OCMembership>& GetMembership() const { return membership_; }
    // A new tag; the properties stay.
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    // The properties become a copy of the object, written inline; null
    // leaves the group without properties.
    void SetInlineProperties(const PDFObject* properties);

private:
    std::string tag_;
    MarkedContentProperties properties_;
    std::shared_ptr<OCMembership> membership_;
};

} // namespace Core
