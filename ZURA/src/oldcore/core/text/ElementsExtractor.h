// Core::ElementsExtractor: gathers the phrases of text objects into runs
// (Core::PhrasesStoreWrapper) filed by orientation. Its users decide which
// phrases take part, which run a phrase may join, what kind of run is made
// and what happens to a closed run; the grouping itself is shared.
#pragma once

#include "base/Rectangle.h"
#include "text/PhrasesStoreWrapper.h"

#include <memory>
#include <optional>

namespace Core {

class CPhrase;
class TextObject;

class ElementsExtractor {
public:
    virtual ~ElementsExtractor();

    // Run acceptance: the run's own test by default.
    virtual bool CanAppend(const PhrasesStoreWrapper& run, const CPhrase& phrase);
    // Called after a closed run is filed in the map.
    virtual void OnRunClosed(const std::shared_ptr<PhrasesStoreWrapper>& run) = 0;
    virtual std::shared_ptr<PhrasesStoreWrapper> CreateStore();
    // A phrase left out of every run.
    virtual bool IsExcluded(const CPhrase& phrase);

    // Walks the text object's phrases in order: a phrase joins the current
    // run when it has the orientation of the phrase before it and the run
    // accepts it; otherwise the run is closed into the map and a new one
    // started. Phrases without symbols are skipped. With a visible box, the
    // glyphs that lie wholly outside it are left out: a phrase is split
    // where its glyphs leave or enter the box, and only the pieces inside
    // are walked.
    void ProcessTextObject(const TextObject& textObject, TextOrientationMap& map);

    // The page area whose text is extracted (page space); none extracts all.
    void SetVisibleBox(const std::optional<Math::Rectangle>& box) { visible_ = box; }

private:
    void CloseRun(std::shared_ptr<PhrasesStoreWrapper>& run, const TextOrientationKey& key, TextOrientationMap& map);

    std::optional<Math::Rectangle> visible_;
};

} // namespace Core
