// Core::ContentResourceLoader: an adaptor that loads every resource a
// content stream names (graphics states, colour spaces, patterns, shadings,
// XObjects, fonts and optional-content property lists) through a
// Core::PageRepository, and does nothing else. A form XObject runs its
// content through it when it loads, so that the resources it draws with
// are loaded and listed in its own repository; a name that no resource
// carries is ignored.
#pragma once

#include "content/ContentStreamAdaptor.h"

#include <memory>

namespace Core {

class PageRepository;

class ContentResourceLoader : public ContentStreamAdaptor {
public:
    explicit ContentResourceLoader(std::shared_ptr<PageRepository> resources) : resources_(std::move(resources)) {}

    void SetExtGState(const std::string& name) override;
    void SetFont(const std::string& name, float size) override;
    void SetStrokeColorSpace(const std::string& name) override;
    void SetFillColorSpace(const std::string& name) override;
    void SetStrokePatternColor(const std::vector<float>& components, const std::string& name) override;
    void SetFillPatternColor(const std::vector<float>& components, const std::string& name) override;
    void PaintShading(const std::string& name) override;
    void InlineImage(const PDFObjectDictionary& dictionary, const std::string& data) override;
    void PaintXObject(const std::string& name) override;
    void BeginMarkedContentWithPropertyName(const std::string& tag, const std::string& name) override;

private:
    std::shared_ptr<PageRepository> resources_;
};

} // namespace Core
