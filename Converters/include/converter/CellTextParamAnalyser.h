// The policy through which the table pipeline asks what the output format
// allows of text inside table cells. Each driver supplies its own analyser;
// the base fixes the defaults and the one check all drivers share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Core {
class TextBlock;
} // namespace Core

namespace Converter {

using TextBlockList = std::vector<std::shared_ptr<Core::TextBlock>>;

class BaseCellTextParamAnalyser {
public:
    virtual ~BaseCellTextParamAnalyser() = default;

    // Moves the blocks of a cell that cannot stay in it to the page text.
    virtual void SeparateRotatedText(TextBlockList& cellText, TextBlockList& pageText) = 0;
    virtual bool AllowsTextInCells() { return true; }
    virtual bool LimitsColumnCount() { return false; }
    // -1: no limit.
    virtual int32_t GetMaxColumnCount() { return -1; }
    virtual bool HasUprightText(const TextBlockList& blocks) = 0;
    // True when no two blocks share a band across the reading direction of
    // the page (each lies wholly above or below the others); also for an
    // empty list.
    virtual bool HasSeparateLines(const TextBlockList& blocks);

    // The page's /Rotate, in degrees; set for every page before use.
    void SetPageRotation(int32_t degrees) { pageRotation_ = degrees; }
    int32_t GetPageRotation() const { return pageRotation_; }

private:
    int32_t pageRotation_ = 0;
};

// The Word driver's analyser: text stays in cells unless it is flipped or
// turned off the page's axes, and a table has at most 63 columns.
class CellTextParamAnalyser : public BaseCellTextParamAnalyser {
public:
    void SeparateRotatedText(TextBlockList& cellText, TextBlockList& pageText) override;
    bool AllowsTextInCells() override { return true; }
    bool LimitsColumnCount() override { return true; }
    int32_t GetMaxColumnCount() override { return 63; }
    bool HasUprightText(const TextBlockList& blocks) override;
};

} // namespace Converter
