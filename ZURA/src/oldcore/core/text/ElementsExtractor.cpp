#include "text/ElementsExtractor.h"

#include "content/Phrase.h"
#include "content/TextObject.h"

namespace Core {

ElementsExtractor::~ElementsExtractor() = default;

bool ElementsExtractor::CanAppend(const PhrasesStoreWrapper& run, const CPhrase& phrase)
{
    return run.CanAppend(phrase);
}

std::shared_ptr<PhrasesStoreWrapper> ElementsExtractor::CreateStore()
{
    return std::make_shared<PhrasesStoreWrapper>();
}

bool ElementsExtractor::IsExcluded(const CPhrase&)
{
    return false;
}

void ElementsExtractor::CloseRun(std::shared_ptr<PhrasesStoreWrapper>& run, const TextOrientationKey& key,
    TextOrientationMap& map)
{
    if (run->IsEmpty())
        return;
    run->Close();
    map[key].push_back(run);
    OnRunClosed(run);
    run = CreateStore();
}

void ElementsExtractor::ProcessTextObject(const TextObject& textObject, TextOrientationMap& map)
{
    std::shared_ptr<PhrasesStoreWrapper> run = CreateStore();
    TextOrientationKey previous;
    for (const auto& child : textObject.GetChildren()) {
        if (child->GetType() != PageElementType::Phrase)
            continue;
        auto phrase = std::static_pointer_cast<CPhrase>(child);
        if (IsExcluded(*phrase) || phrase->GetSymbols().empty())
            continue;
        const Math::Matrix& m = phrase->GetGraphicsState().matrix;
        const TextOrientationKey key = TextOrientationKey::FromMatrix(m.a, m.b, m.c, m.d);
        if (run->IsEmpty() || !(key == previous) || !CanAppend(*run, *phrase))
            CloseRun(run, previous, map);
        run->Add(std::move(phrase));
        previous = key;
        if (run->EndsWithMarker())
            CloseRun(run, key, map);
    }
    CloseRun(run, previous, map);
}

} // namespace Core
