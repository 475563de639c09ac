/*
 * Turns one page of the engine's render tree into a flat layout of rectangles and lines. Walk goes
 * down the tree with page-relative offsets, skips what lies off the page, records backgrounds and
 * borders, and hands nodes that hold lines to ExtractText. That makes text runs and images, with
 * FindLink supplying their links. Large nodes go through ChildrenOnPage, whose cached bounds are
 * keyed by node address and so hold only as long as the tree and its layout stay unchanged.
 */
#include "EBookLayoutWalker.h"

#include "charsetkit/Strings.h"

#include <algorithm>
#include <climits>

namespace EBook {

namespace {

constexpr uint32_t kDarkBorder = 0xFF555555;
constexpr uint32_t kLightBorder = 0xFFAAAAAA;
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kLinkBlue = 0xFF0000FF;
// Nodes with fewer children are walked child by child.
constexpr size_t kIndexedChildren = 32;

// Rows and row groups are walked whatever their rectangle says.
bool AlwaysWalked(const ebook::Node& node)
{
    return node.method == ebook::RenderMethod::TableRow || node.method == ebook::RenderMethod::TableRowGroup;
}

} // namespace

EBookLayoutWalker::EBookLayoutWalker(EBookStorage& storage, EBookPageLayout& layout, const ebook::Document& view,
    int x0, int y0, int dy, ChildSpanCache* spans)
    : storage_(storage), layout_(layout), view_(view), x0_(x0), y0_(y0), dy_(dy), bottom_(y0 + dy), spans_(spans)
{
}

// Both bounds rise with the index, so two binary searches replace a scan. With child bottoms 10,
// 30, 20, 50 the running maxima are 10, 30, 30, 50; a page starting at 30 begins with the last
// child. The range may still hold children that miss the page, which Walk tests again.
std::pair<size_t, size_t> EBookLayoutWalker::ChildrenOnPage(const ebook::Node& node, int docY)
{
    const auto& children = node.children;
    if (!spans_ || children.size() < kIndexedChildren)
        return {0, children.size()};
    auto [found, made] = spans_->nodes.try_emplace(&node);
    ChildSpanCache::Spans& spans = found->second;
    if (made) {
        const size_t count = children.size();
        spans.bottomsSoFar.resize(count);
        spans.topsFromHere.resize(count);
        // Text nodes draw nothing of their own and widen neither bound.
        auto bottom = [&](const ebook::Node& child) {
            // A child that must be walked gets the extreme value, which drags every range far
            // enough to include it.
            return AlwaysWalked(child) ? INT_MAX : child.isText ? INT_MIN : child.y + child.height;
        };
        auto top = [&](const ebook::Node& child) {
            return AlwaysWalked(child) ? INT_MIN : child.isText ? INT_MAX : child.y;
        };
        for (size_t i = 0; i < count; ++i)
            spans.bottomsSoFar[i] = std::max(i ? spans.bottomsSoFar[i - 1] : INT_MIN, bottom(*children[i]));
        for (size_t i = count; i-- > 0;)
            spans.topsFromHere[i] = std::min(i + 1 < count ? spans.topsFromHere[i + 1] : INT_MAX, top(*children[i]));
    }
    // A child is passed over when its bottom is at or above the page's top
    // (child y + height <= -docY) or its top below the page (child y > dy - docY).
    const auto& bottoms = spans.bottomsSoFar;
    const auto& tops = spans.topsFromHere;
    const size_t first = static_cast<size_t>(std::upper_bound(bottoms.begin(), bottoms.end(), -docY) - bottoms.begin());
    // The search starts at first, so last is never smaller and an empty range comes out as first
    // == last.
    const size_t last =
        static_cast<size_t>(std::partition_point(tops.begin() + static_cast<long>(first), tops.end(), [&](int t) {
            return t <= dy_ - docY;
        }) - tops.begin());
    return {first, last};
}

// Em and ex values are fixed point with 256 as one: 384 at font size 16 gives 384 * 16 >> 8 = 24.
// Percentages are of the node's own width, rounded towards zero.
int EBookLayoutWalker::Padding(const ebook::Length& length, const ebook::Node& node)
{
    switch (length.unit) {
    case ebook::Length::Unit::Px: return length.value;
    case ebook::Length::Unit::Em:
    case ebook::Length::Unit::Ex: return (length.value * node.fontSize) >> 8;
    case ebook::Length::Unit::Percent: return length.value * node.width / 100;
    default: return 0;
    }
}

void EBookLayoutWalker::AddBorder(int x, int y, int width, int height, uint32_t first, uint32_t second)
{
    auto rect = [&](int rx, int ry, int rh, int rw, uint32_t colour) {
        auto r = std::make_shared<EBookFillRect>();
        *r = {rx, ry, rh, rw, colour};
        layout_.rects.push_back(r);
    };
    // The first colour takes the top and left edges, one pixel short so that the corners they
    // share with the second colour belong to the latter.
    rect(x, y, 1, width - 1, first);
    rect(x, y, height - 1, 1, first);
    rect(x + width - 1, y, height, 1, second);
    rect(x, y + height - 1, 1, width, second);
}

void EBookLayoutWalker::Walk(const ebook::Node& node, int docX, int docY)
{
    if (node.isText)
        return;
    // The offsets are passed by value, so each child adds its own position to its parent's and
    // siblings do not disturb one another. A docY of 0 is the top of the page.
    docX += node.x;
    docY += node.y;
    const int width = node.width;
    const int height = node.height;
    const int left = Padding(node.style.paddingLeft, node);
    const int top = Padding(node.style.paddingTop, node);
    using ebook::RenderMethod;
    const RenderMethod method = node.method;
    if ((docY + height <= 0 || docY > dy_) && method != RenderMethod::TableRow && method != RenderMethod::TableRowGroup)
        return;
    // Recorded before the children so that it lies beneath their rectangles. The test on bottom_
    // is still needed because rows get here even when they start below the page.
    if (node.style.background && y0_ + docY < bottom_) {
        auto rect = std::make_shared<EBookFillRect>();
        *rect = {x0_ + docX, y0_ + docY, height, width, *node.style.background | kOpaque};
        layout_.rects.push_back(rect);
    }
    const bool cell = node.style.display == ebook::Display::TableCell;
    switch (method) {
    case RenderMethod::Final:
    case RenderMethod::ListItem:
    case RenderMethod::TableCaption:
        ExtractText(node, x0_ + docX + left, y0_ + docY + top);
        if (cell)
            AddBorder(x0_ + docX, y0_ + docY, width, height, kDarkBorder, kLightBorder);
        return;
    case RenderMethod::Inline:
    case RenderMethod::Mixed:
    case RenderMethod::TableColumnGroup:
    case RenderMethod::TableColumn:
    case RenderMethod::TableCell:
    case RenderMethod::Invisible: return;
    default: break;
    }
    if (static_cast<int>(method) >= 15)
        return;
    const auto [first, last] = ChildrenOnPage(node, docY);
    for (size_t i = first; i < last; ++i)
        Walk(*node.children[i], docX, docY);
    // Comes after the children so that the frame is drawn over their backgrounds. Cells have dark
    // top and left edges, tables light ones.
    if ((method == RenderMethod::Table || cell) && y0_ + docY < bottom_) {
        if (cell)
            AddBorder(x0_ + docX, y0_ + docY, width, height, kDarkBorder, kLightBorder);
        else
            AddBorder(x0_ + docX, y0_ + docY, width, height, kLightBorder, kDarkBorder);
    }
}

void EBookLayoutWalker::ExtractText(const ebook::Node& node, int x, int y)
{
    for (const ebook::Line& source : node.lines) {
        const int lineY = y + source.y;
        // A line belongs to the page that holds its top, so none is drawn twice. With y0_ 20 and a
        // height of 700, a line at 719 stays and one at 720 is left to the next page. Stopping
        // here relies on the lines being in downward order.
        if (lineY >= bottom_)
            break;
        if (lineY < y0_)
            continue;
        auto line = std::make_shared<EBookPageLine>();
        // Counts UTF-16 units of text only; images do not advance it. Link ranges are given in
        // this count, and the page writer builds its position table the same way.
        int characters = 0;
        for (const ebook::Word& word : source.words) {
            if (word.flags & ebook::Word::ObjectFlag) {
                if (!word.source)
                    continue;
                const std::u16string path = storage_.GetImagePath(view_, *word.source);
                if (path.empty())
                    continue;
                auto image = std::make_shared<EBookImage>();
                image->x = x + source.x + word.x;
                // The image's bottom edge rests on the baseline: line at 100, baseline 12, height
                // 40 and no shift give a top of 72.
                image->y = lineY + source.baseline + word.yShift - word.objectHeight;
                image->width = word.width;
                image->height = word.objectHeight;
                image->path = path;
                if (auto link = FindLink(word.source->parent)) {
                    link->owner = 2;
                    // For an image these two fields carry its position, not a character range.
                    link->start = image->x;
                    link->end = image->y;
                    image->link = link;
                }
                line->AddObject(image);
                continue;
            }
            auto text = std::make_shared<EBookText>();
            text->text = word.text;
            text->x = x + source.x + word.x;
            // Taking off the font's own baseline lines up runs of different fonts: line at 100,
            // baseline 16, font baseline 12 give 104.
            text->y = lineY + source.baseline + word.yShift - (word.font ? word.font->baseline : 0);
            if (word.font) {
                text->family = word.font->family;
                text->format = word.font->format;
                text->style = word.font->style;
                if (word.font->size >= 0)
                    text->size = word.font->size;
            }
            // A colour of -1 leaves the default of the text object. Setting the alpha bits lets a
            // plain 0 match kBlack below.
            if (word.colour != -1)
                text->colour = static_cast<uint32_t>(word.colour) | kOpaque;
            const int length = static_cast<int>(word.text.size());
            if (auto link = FindLink(word.source ? word.source->parent : nullptr)) {
                link->owner = 1;
                link->start = characters;
                link->end = characters + length;
                line->AddLink(link);
                // Only black text turns blue, so a link with a colour of its own keeps it.
                if (text->colour == kBlack)
                    text->colour = kLinkBlue;
            }
            characters += length;
            line->AddObject(text);
        }
        layout_.lines.push_back(line);
    }
}

// Climbs from the given node to the nearest "a", which decides alone: without a usable href no
// outer one is tried. Each call makes a new link, so callers may fill in owner and range freely.
std::shared_ptr<EBookLink> EBookLayoutWalker::FindLink(const ebook::Node* node) const
{
    for (; node && node->parent; node = node->parent) {
        if (node->name == "body")
            return nullptr;
        if (node->name != "a")
            continue;
        const std::string* href = node->Attribute("href");
        if (!href)
            return nullptr;
        if (href->size() > 1 && (*href)[0] == '#') {
            const ebook::Node* target = view_.ElementById(href->substr(1));
            const int page = target ? view_.PageOfNode(target) : -1;
            if (page < 0)
                return nullptr;
            auto link = std::make_shared<EBookLink>();
            link->type = 1;
            link->page = page;
            return link;
        }
        // Without a colon there is no scheme, so relative paths and a bare "#" give no link.
        if (href->find(':') == std::string::npos)
            return nullptr;
        auto link = std::make_shared<EBookLink>();
        link->type = 2;
        charsetkit::Utf8ToUtf16(*href, &link->uri);
        return link;
    }
    return nullptr;
}

} // namespace EBook
