/*
 * Turns the loading and saving steps of a document into calls on a client's progress monitor.
 * MonitorCalls tests each callback for null before using it, and both contexts go through it. A
 * phase with a known count shows its text, sets a range from 0 and then posts positions from a
 * counter or from the caller's index; a phase without one uses -1 for the range. Counters must be
 * reset when a counted phase starts, because several phases share them.
 */
#include "DocgraphHFT/ProgressContexts.h"

#include <support-proxy/LocaleManagerHolder.h>

#include "document/Document.h"
#include "pages/PDFPageNode.h"
#include "pages/PDFPageTree.h"

namespace Docgraph {

bool MonitorCalls::Cancelled() const
{
    return monitor_.IsCancelled != nullptr && monitor_.IsCancelled(data_) != 0;
}

void MonitorCalls::Begin() const
{
    if (monitor_.Begin != nullptr) {
        monitor_.Begin(data_);
    }
}

void MonitorCalls::End(int32_t result) const
{
    if (monitor_.End != nullptr) {
        monitor_.End(data_, result);
    }
}

void MonitorCalls::SetRange(int32_t first, int32_t last) const
{
    if (monitor_.SetRange != nullptr) {
        monitor_.SetRange(data_, first, last);
    }
}

int32_t MonitorCalls::RangeEnd() const
{
    // Starting from zeros gives a defined end when there is no GetRange callback.
    int32_t range[2] = {0, 0};
    if (monitor_.GetRange != nullptr) {
        monitor_.GetRange(data_, range);
    }
    return range[1];
}

void MonitorCalls::SetPosition(int32_t position) const
{
    if (monitor_.SetPosition != nullptr) {
        monitor_.SetPosition(data_, position);
    }
}

void MonitorCalls::ShowText(const char16_t* english) const
{
    // The holder is asked even without a SetText callback: a missing
    // singleton storage fails the phase either way.
    const std::u16string text = SP::LocaleManagerHolder::Instance().Translate(english);
    if (monitor_.SetText != nullptr) {
        monitor_.SetText(data_, text.c_str());
    }
}

void SaveContext::StartCounted(const char16_t* text, int32_t count)
{
    calls_.ShowText(text);
    calls_.SetRange(0, count);
    calls_.SetPosition(0);
    step_ = 0;
}

void SaveContext::FinishCounted(const char16_t* text)
{
    calls_.ShowText(text);
    // The end is read back from the monitor, so the count need not be kept between start and
    // finish.
    calls_.SetPosition(calls_.RangeEnd());
    step_ = 0;
}

void SaveContext::StartUnmeasured(const char16_t* text)
{
    calls_.ShowText(text);
    calls_.SetRange(-1, -1);
    calls_.SetPosition(-1);
}

void SaveContext::OnSaveEnd(int32_t result)
{
    // Only a result of 0 counts as success; the text is shown before End closes the progress.
    calls_.ShowText(result == 0 ? u"Document saved." : u"Document save failed");
    calls_.End(result);
}

} // namespace Docgraph

namespace VavidIvoz {

void LoadContext::OnPagesLoading(int32_t rootKids)
{
    // The loader reports the kids of the tree's root; in a tree of several
    // levels the pages are more, and a position would pass the range.
    const Core::PDFPageTree* tree = document_.GetPageTree();
    const Core::PDFPageNode* root = tree != nullptr ? tree->GetRoot() : nullptr;
    // The root's kids serve as the count only when there is no tree or no root yet.
    const int32_t count = root != nullptr ? root->CountPages() : rootKids;
    calls_.ShowText(u"Loading pages ...");
    calls_.SetRange(0, count);
    position_ = 0;
}

void LoadContext::OnPageLabelsLoaded()
{
    calls_.ShowText(u"Pages loaded.");
    calls_.SetRange(-1, -1);
    position_ = -1;
}

} // namespace VavidIvoz
