#include "Deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace Common::ZIP {

namespace {

// Window and hash geometry.
constexpr unsigned kWindowSize = 0x8000; // 32 KB of history
constexpr unsigned kWindowMask = kWindowSize - 1;
constexpr unsigned kHashBits = 15;
constexpr unsigned kHashSize = 1u << kHashBits;
constexpr unsigned kHashMask = kHashSize - 1;
// Three bytes make a hash: each new byte shifts the older ones out.
constexpr unsigned kHashShift = (kHashBits + 3 - 1) / 3;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
// Enough look-ahead for one longest match plus the next string's hash.
constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr unsigned kMaxDistance = kWindowSize - kMinLookahead;
// A three-byte match this far back costs more than three literals.
constexpr unsigned kTooFar = 4096;
constexpr unsigned kNil = 0;

// Level 8 of the usual level table.
constexpr unsigned kGoodLength = 32;
constexpr unsigned kMaxLazy = 128;
constexpr unsigned kNiceLength = 258;
constexpr unsigned kMaxChain = 1024;
constexpr int kLevel = 8;

// Block symbol limits: a block ends when this many symbols or matches wait.
constexpr unsigned kLiteralBufferSize = 0x8000;
constexpr unsigned kDistanceBufferSize = 0x8000;

constexpr int kMaxBits = 15;
constexpr int kMaxBitLengthBits = 7;
constexpr int kLengthCodes = 29;
constexpr int kLiterals = 256;
constexpr int kEndBlock = 256;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
constexpr int kHeapSize = 2 * kLCodes + 1;
constexpr int kRep3To6 = 16;
constexpr int kRepZero3To10 = 17;
constexpr int kRepZero11To138 = 18;

constexpr int kExtraLengthBits[kLengthCodes] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kExtraDistanceBits[kDCodes] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kExtraBlBits[kBlCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which bit-length code lengths are sent: the ones most often
// zero come last, so that the list can be cut short.
constexpr int kBlOrder[kBlCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr size_t kOutputBufferSize = 16384;
constexpr size_t kReadPiece = 0x10000;

struct TreeNode {
    uint32_t freq = 0; // frequency, then the code once codes are assigned
    uint16_t code = 0;
    uint16_t dad = 0;
    uint16_t len = 0;
};

struct TreeDesc {
    TreeNode* tree = nullptr;
    const TreeNode* staticTree = nullptr;
    const int* extraBits = nullptr;
    int extraBase = 0;
    int elements = 0;
    int maxLength = 0;
    int maxCode = 0;
};

uint16_t Load16(const uint8_t* bytes)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes, 2);
    return value;
}

// How many bytes two strings whose first two bytes agree have in common,
// up to a longest match; eight bytes are compared at a time where the
// machine is little-endian. Both strings have a longest match's bytes
// behind them in the window.
unsigned MatchLength(const uint8_t* a, const uint8_t* b)
{
    unsigned length = 2;
    if constexpr (std::endian::native == std::endian::little) {
        while (length + 8 <= kMaxMatch) {
            uint64_t x = 0;
            uint64_t y = 0;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y)
                return length + static_cast<unsigned>(std::countr_zero(x ^ y)) / 8;
            length += 8;
        }
    }
    while (length < kMaxMatch && a[length] == b[length])
        ++length;
    return length;
}

unsigned ReverseBits(unsigned code, int length)
{
    unsigned reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

struct Symbol {
    uint16_t distance; // 0 for a literal
    uint8_t value;     // the literal, or the match length minus 3
};

} // namespace

struct Deflater::State {
    // Sliding window of twice the history plus room for a match read past
    // the data's end.
    std::vector<uint8_t> window = std::vector<uint8_t>(2 * kWindowSize + kMaxMatch + kMinMatch, 0);
    std::vector<uint16_t> prev = std::vector<uint16_t>(kWindowSize, 0);
    std::vector<uint16_t> head = std::vector<uint16_t>(kHashSize, 0);

    unsigned windowSize = 2 * kWindowSize;
    unsigned insertHash = 0;
    unsigned strStart = 0;
    long blockStart = 0;
    unsigned lookahead = 0;
    unsigned matchStart = 0;
    unsigned prevLength = 0;
    bool endOfInput = false;

    TreeNode dynLTree[kHeapSize];
    TreeNode dynDTree[2 * kDCodes + 1];
    TreeNode staticLTree[kLCodes + 2];
    TreeNode staticDTree[kDCodes];
    TreeNode blTree[2 * kBlCodes + 1];
    TreeDesc lDesc;
    TreeDesc dDesc;
    TreeDesc blDesc;

    int baseLength[kLengthCodes] = {};
    uint8_t lengthCode[256] = {};
    uint8_t distanceCode[512] = {};
    int baseDistance[kDCodes] = {};

    int heap[kHeapSize] = {};
    int heapLength = 0;
    int heapMax = 0;
    uint8_t depth[kHeapSize] = {};
    uint16_t blCount[kMaxBits + 1] = {};

    std::vector<Symbol> symbols = std::vector<Symbol>(kLiteralBufferSize);
    unsigned lastLiteral = 0;
    unsigned lastDistance = 0;
    uint64_t optLength = 0;
    uint64_t staticLength = 0;

    uint64_t bitBuffer = 0;
    int bitCount = 0;
    uint64_t bitsSent = 0;
    std::vector<uint8_t> output;
    uint64_t compressedSize = 0;

    const Reader* reader = nullptr;
    const Writer* writer = nullptr;
    bool ioFailed = false;
    std::string message;

    State();
    void Fail(const char* text)
    {
        if (message.empty())
            message = text;
    }
    bool Ok() const { return message.empty() && !ioFailed; }

    // Bits and bytes.
    void FlushOutput();
    void PutByte(uint8_t byte)
    {
        output.push_back(byte);
        if (output.size() >= kOutputBufferSize)
            FlushOutput();
    }
    void SendBits(unsigned value, int length)
    {
        bitBuffer |= static_cast<uint64_t>(value) << bitCount;
        bitCount += length;
        bitsSent += length;
        while (bitCount >= 8) {
            PutByte(static_cast<uint8_t>(bitBuffer));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    }
    void SendCode(int symbol, const TreeNode* tree) { SendBits(tree[symbol].code, tree[symbol].len); }
    void AlignToByte()
    {
        if (bitCount > 0) {
            bitsSent += 8 - bitCount;
            PutByte(static_cast<uint8_t>(bitBuffer));
        }
        bitBuffer = 0;
        bitCount = 0;
    }

    // Trees.
    void InitTrees();
    void InitBlock();
    int DistanceCode(unsigned distance) const
    {
        return distance < 256 ? distanceCode[distance] : distanceCode[256 + (distance >> 7)];
    }
    bool Smaller(const TreeNode* tree, int n, int m) const
    {
        return tree[n].freq < tree[m].freq || (tree[n].freq == tree[m].freq && depth[n] <= depth[m]);
    }
    void DownHeap(const TreeNode* tree, int k);
    void GenerateBitLengths(TreeDesc& desc);
    void GenerateCodes(TreeNode* tree, int maxCode);
    void BuildTree(TreeDesc& desc);
    void ScanTree(TreeNode* tree, int maxCode);
    void SendTree(const TreeNode* tree, int maxCode);
    int BuildBlTree();
    void SendAllTrees(int lCodes, int dCodes, int blCodes);
    void CompressBlock(const TreeNode* lTree, const TreeNode* dTree);
    void StoreBlock(const uint8_t* data, unsigned length, bool last);
    void FlushBlock(bool last);
    bool Tally(unsigned distance, unsigned value);

    // Matching.
    void UpdateHash(uint8_t byte) { insertHash = ((insertHash << kHashShift) ^ byte) & kHashMask; }
    unsigned InsertString(unsigned position)
    {
        UpdateHash(window[position + kMinMatch - 1]);
        const unsigned headPosition = head[insertHash];
        prev[position & kWindowMask] = static_cast<uint16_t>(headPosition);
        head[insertHash] = static_cast<uint16_t>(position);
        return headPosition;
    }
    size_t Read(uint8_t* buffer, size_t size);
    void FillWindow();
    unsigned LongestMatch(unsigned chainStart);
    void Start();
    void Run();
};

Deflater::State::State()
{
    lDesc = {dynLTree, staticLTree, kExtraLengthBits, kLiterals + 1, kLCodes, kMaxBits, 0};
    dDesc = {dynDTree, staticDTree, kExtraDistanceBits, 0, kDCodes, kMaxBits, 0};
    blDesc = {blTree, nullptr, kExtraBlBits, 0, kBlCodes, kMaxBitLengthBits, 0};
    output.reserve(kOutputBufferSize);
    InitTrees();
}

void Deflater::State::FlushOutput()
{
    if (output.empty())
        return;
    if (!ioFailed && !(*writer)(output.data(), output.size()))
        ioFailed = true;
    compressedSize += output.size();
    output.clear();
}

void Deflater::State::InitTrees()
{
    int length = 0;
    int code = 0;
    for (code = 0; code < kLengthCodes - 1; ++code) {
        baseLength[code] = length;
        for (int n = 0; n < (1 << kExtraLengthBits[code]); ++n)
            lengthCode[length++] = static_cast<uint8_t>(code);
    }
    if (length != 256)
        Fail("ct_init: length != 256");
    // Length 258 has a code of its own, not the last slot of code 27.
    lengthCode[255] = static_cast<uint8_t>(code);
    baseLength[kLengthCodes - 1] = 0;

    int distance = 0;
    for (code = 0; code < 16; ++code) {
        baseDistance[code] = distance;
        for (int n = 0; n < (1 << kExtraDistanceBits[code]); ++n)
            distanceCode[distance++] = static_cast<uint8_t>(code);
    }
    if (distance != 256)
        Fail("ct_init: dist != 256");
    distance >>= 7;
    for (; code < kDCodes; ++code) {
        baseDistance[code] = distance << 7;
        for (int n = 0; n < (1 << (kExtraDistanceBits[code] - 7)); ++n)
            distanceCode[256 + distance++] = static_cast<uint8_t>(code);
    }
    if (256 + distance != 512)
        Fail("ct_init: 256+dist != 512");

    std::fill(std::begin(blCount), std::end(blCount), 0);
    int n = 0;
    for (; n <= 143; ++n, ++blCount[8])
        staticLTree[n].len = 8;
    for (; n <= 255; ++n, ++blCount[9])
        staticLTree[n].len = 9;
    for (; n <= 279; ++n, ++blCount[7])
        staticLTree[n].len = 7;
    for (; n <= 287; ++n, ++blCount[8])
        staticLTree[n].len = 8;
    GenerateCodes(staticLTree, kLCodes + 1);
    for (n = 0; n < kDCodes; ++n) {
        staticDTree[n].len = 5;
        staticDTree[n].code = static_cast<uint16_t>(ReverseBits(static_cast<unsigned>(n), 5));
    }
    InitBlock();
}

void Deflater::State::InitBlock()
{
    for (auto& node : dynLTree)
        node.freq = 0;
    for (auto& node : dynDTree)
        node.freq = 0;
    for (auto& node : blTree)
        node.freq = 0;
    dynLTree[kEndBlock].freq = 1;
    optLength = 0;
    staticLength = 0;
    lastLiteral = 0;
    lastDistance = 0;
}

void Deflater::State::DownHeap(const TreeNode* tree, int k)
{
    const int v = heap[k];
    int j = k << 1;
    while (j <= heapLength) {
        if (j < heapLength && Smaller(tree, heap[j + 1], heap[j]))
            ++j;
        if (Smaller(tree, v, heap[j]))
            break;
        heap[k] = heap[j];
        k = j;
        j <<= 1;
    }
    heap[k] = v;
}

void Deflater::State::GenerateBitLengths(TreeDesc& desc)
{
    TreeNode* tree = desc.tree;
    std::fill(std::begin(blCount), std::end(blCount), 0);
    tree[heap[heapMax]].len = 0; // the root
    int overflow = 0;
    int h = heapMax + 1;
    for (; h < kHeapSize; ++h) {
        const int n = heap[h];
        int bits = tree[tree[n].dad].len + 1;
        if (bits > desc.maxLength) {
            bits = desc.maxLength;
            ++overflow;
        }
        tree[n].len = static_cast<uint16_t>(bits);
        if (n > desc.maxCode)
            continue; // an inner node
        ++blCount[bits];
        const int extra = n >= desc.extraBase ? desc.extraBits[n - desc.extraBase] : 0;
        const uint64_t freq = tree[n].freq;
        optLength += freq * static_cast<uint64_t>(bits + extra);
        if (desc.staticTree != nullptr)
            staticLength += freq * static_cast<uint64_t>(desc.staticTree[n].len + extra);
    }
    if (overflow == 0)
        return;
    // Codes longer than the limit: move leaves up from the deepest level
    // that has room until the counts describe a complete code again.
    do {
        int bits = desc.maxLength - 1;
        while (blCount[bits] == 0)
            --bits;
        --blCount[bits];
        blCount[bits + 1] += 2;
        --blCount[desc.maxLength];
        overflow -= 2;
    } while (overflow > 0);
    // Give the new lengths to the leaves in order of frequency.
    h = kHeapSize;
    for (int bits = desc.maxLength; bits != 0; --bits) {
        int n = blCount[bits];
        while (n != 0) {
            const int m = heap[--h];
            if (m > desc.maxCode)
                continue;
            if (tree[m].len != bits) {
                optLength += (static_cast<uint64_t>(bits) - tree[m].len) * tree[m].freq;
                tree[m].len = static_cast<uint16_t>(bits);
            }
            --n;
        }
    }
}

void Deflater::State::GenerateCodes(TreeNode* tree, int maxCode)
{
    unsigned nextCode[kMaxBits + 1] = {};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        code = (code + blCount[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    if (code + blCount[kMaxBits] - 1 != (1u << kMaxBits) - 1)
        Fail("inconsistent bit counts");
    for (int n = 0; n <= maxCode; ++n) {
        const int length = tree[n].len;
        if (length == 0)
            continue;
        tree[n].code = static_cast<uint16_t>(ReverseBits(nextCode[length]++, length));
    }
}

void Deflater::State::BuildTree(TreeDesc& desc)
{
    TreeNode* tree = desc.tree;
    int maxCode = -1;
    heapLength = 0;
    heapMax = kHeapSize;
    for (int n = 0; n < desc.elements; ++n) {
        if (tree[n].freq != 0) {
            heap[++heapLength] = maxCode = n;
            depth[n] = 0;
        } else {
            tree[n].len = 0;
        }
    }
    // The format needs at least two codes; unused ones get a frequency of 1
    // and their cost is taken back from the estimates.
    while (heapLength < 2) {
        const int node = heap[++heapLength] = maxCode < 2 ? ++maxCode : 0;
        tree[node].freq = 1;
        depth[node] = 0;
        --optLength;
        if (desc.staticTree != nullptr)
            staticLength -= desc.staticTree[node].len;
    }
    desc.maxCode = maxCode;
    for (int n = heapLength / 2; n >= 1; --n)
        DownHeap(tree, n);
    int node = desc.elements;
    do {
        const int n = heap[1];
        heap[1] = heap[heapLength--];
        DownHeap(tree, 1);
        const int m = heap[1];
        heap[--heapMax] = n;
        heap[--heapMax] = m;
        tree[node].freq = tree[n].freq + tree[m].freq;
        depth[node] = static_cast<uint8_t>(std::max(depth[n], depth[m]) + 1);
        tree[n].dad = tree[m].dad = static_cast<uint16_t>(node);
        heap[1] = node++;
        DownHeap(tree, 1);
    } while (heapLength >= 2);
    heap[--heapMax] = heap[1];
    GenerateBitLengths(desc);
    GenerateCodes(tree, maxCode);
}

void Deflater::State::ScanTree(TreeNode* tree, int maxCode)
{
    int previous = -1;
    int next = tree[0].len;
    int count = 0;
    int maxCount = next == 0 ? 138 : 7;
    int minCount = next == 0 ? 3 : 4;
    tree[maxCode + 1].len = 0xFFFF; // a guard that ends the last run
    for (int n = 0; n <= maxCode; ++n) {
        const int current = next;
        next = tree[n + 1].len;
        if (++count < maxCount && current == next)
            continue;
        if (count < minCount)
            blTree[current].freq += count;
        else if (current != 0) {
            if (current != previous)
                ++blTree[current].freq;
            ++blTree[kRep3To6].freq;
        } else if (count <= 10)
            ++blTree[kRepZero3To10].freq;
        else
            ++blTree[kRepZero11To138].freq;
        count = 0;
        previous = current;
        if (next == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (current == next) {
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

void Deflater::State::SendTree(const TreeNode* tree, int maxCode)
{
    int previous = -1;
    int next = tree[0].len;
    int count = 0;
    int maxCount = next == 0 ? 138 : 7;
    int minCount = next == 0 ? 3 : 4;
    for (int n = 0; n <= maxCode; ++n) {
        const int current = next;
        next = tree[n + 1].len; // the guard of ScanTree is still in place
        if (++count < maxCount && current == next)
            continue;
        if (count < minCount) {
            do
                SendCode(current, blTree);
            while (--count != 0);
        } else if (current != 0) {
            if (current != previous) {
                SendCode(current, blTree);
                --count;
            }
            if (count < 3 || count > 6)
                Fail(" 3_6?");
            SendCode(kRep3To6, blTree);
            SendBits(static_cast<unsigned>(count - 3), 2);
        } else if (count <= 10) {
            SendCode(kRepZero3To10, blTree);
            SendBits(static_cast<unsigned>(count - 3), 3);
        } else {
            SendCode(kRepZero11To138, blTree);
            SendBits(static_cast<unsigned>(count - 11), 7);
        }
        count = 0;
        previous = current;
        if (next == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (current == next) {
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

int Deflater::State::BuildBlTree()
{
    ScanTree(dynLTree, lDesc.maxCode);
    ScanTree(dynDTree, dDesc.maxCode);
    BuildTree(blDesc);
    int maxIndex = kBlCodes - 1;
    for (; maxIndex >= 3; --maxIndex) {
        if (blTree[kBlOrder[maxIndex]].len != 0)
            break;
    }
    // The three counts and the code lengths of the bit-length code.
    optLength += 3 * (static_cast<uint64_t>(maxIndex) + 1) + 5 + 5 + 4;
    return maxIndex;
}

void Deflater::State::SendAllTrees(int lCodes, int dCodes, int blCodes)
{
    if (lCodes < 257 || dCodes < 1 || blCodes < 4)
        Fail("not enough codes");
    if (lCodes > kLCodes || dCodes > kDCodes || blCodes > kBlCodes)
        Fail("too many codes");
    SendBits(static_cast<unsigned>(lCodes - 257), 5);
    SendBits(static_cast<unsigned>(dCodes - 1), 5);
    SendBits(static_cast<unsigned>(blCodes - 4), 4);
    for (int rank = 0; rank < blCodes; ++rank)
        SendBits(blTree[kBlOrder[rank]].len, 3);
    SendTree(dynLTree, lCodes - 1);
    SendTree(dynDTree, dCodes - 1);
}

void Deflater::State::CompressBlock(const TreeNode* lTree, const TreeNode* dTree)
{
    for (unsigned i = 0; i < lastLiteral; ++i) {
        const Symbol symbol = symbols[i];
        if (symbol.distance == 0) {
            SendCode(symbol.value, lTree);
            continue;
        }
        int code = lengthCode[symbol.value];
        SendCode(code + kLiterals + 1, lTree);
        int extra = kExtraLengthBits[code];
        if (extra != 0)
            SendBits(static_cast<unsigned>(symbol.value - baseLength[code]), extra);
        const unsigned distance = symbol.distance - 1u;
        code = DistanceCode(distance);
        if (code >= kDCodes) {
            Fail("bad d_code");
            return;
        }
        SendCode(code, dTree);
        extra = kExtraDistanceBits[code];
        if (extra != 0)
            SendBits(distance - static_cast<unsigned>(baseDistance[code]), extra);
    }
    SendCode(kEndBlock, lTree);
}

void Deflater::State::StoreBlock(const uint8_t* data, unsigned length, bool last)
{
    SendBits(last ? 1u : 0u, 3);
    AlignToByte();
    PutByte(static_cast<uint8_t>(length));
    PutByte(static_cast<uint8_t>(length >> 8));
    PutByte(static_cast<uint8_t>(~length));
    PutByte(static_cast<uint8_t>(~length >> 8));
    for (unsigned i = 0; i < length; ++i)
        PutByte(data[i]);
    bitsSent += 32 + 8ull * length;
}

void Deflater::State::FlushBlock(bool last)
{
    // The block's bytes are still in the window unless it slid past them.
    const uint8_t* data = blockStart >= 0 ? window.data() + blockStart : nullptr;
    const auto storedLength = static_cast<unsigned>(static_cast<long>(strStart) - blockStart);

    BuildTree(lDesc);
    BuildTree(dDesc);
    const int maxBlIndex = BuildBlTree();
    uint64_t optBytes = (optLength + 3 + 7) >> 3;
    const uint64_t staticBytes = (staticLength + 3 + 7) >> 3;
    if (staticBytes <= optBytes)
        optBytes = staticBytes;

    const uint64_t bitsBefore = bitsSent;
    if (storedLength + 4 <= optBytes && data != nullptr) {
        StoreBlock(data, storedLength, last);
    } else if (staticBytes == optBytes) {
        SendBits((1u << 1) + (last ? 1u : 0u), 3);
        CompressBlock(staticLTree, staticDTree);
        if (bitsSent - bitsBefore != 3 + staticLength)
            Fail("bad compressed size");
    } else {
        SendBits((2u << 1) + (last ? 1u : 0u), 3);
        SendAllTrees(lDesc.maxCode + 1, dDesc.maxCode + 1, maxBlIndex + 1);
        CompressBlock(dynLTree, dynDTree);
        if (bitsSent - bitsBefore != 3 + optLength)
            Fail("bad compressed size");
    }
    InitBlock();
    if (last)
        AlignToByte();
}

bool Deflater::State::Tally(unsigned distance, unsigned value)
{
    symbols[lastLiteral++] = Symbol{static_cast<uint16_t>(distance), static_cast<uint8_t>(value)};
    if (distance == 0) {
        ++dynLTree[value].freq;
    } else {
        const unsigned zeroBased = distance - 1;
        if (zeroBased >= kMaxDistance || value > kMaxMatch - kMinMatch || DistanceCode(zeroBased) >= kDCodes)
            Fail("ct_tally: bad match");
        ++dynLTree[lengthCode[value] + kLiterals + 1].freq;
        ++dynDTree[DistanceCode(zeroBased)].freq;
        ++lastDistance;
    }
    // Every 4096 symbols: end the block early when it holds few matches and
    // already compresses to less than half of what it covers.
    if (kLevel > 2 && (lastLiteral & 0xFFF) == 0) {
        uint64_t outLength = static_cast<uint64_t>(lastLiteral) * 8;
        const auto inLength = static_cast<uint64_t>(static_cast<long>(strStart) - blockStart);
        for (int code = 0; code < kDCodes; ++code)
            outLength += dynDTree[code].freq * (5ull + kExtraDistanceBits[code]);
        outLength >>= 3;
        if (lastDistance < lastLiteral / 2 && outLength < inLength / 2)
            return true;
    }
    return lastLiteral == kLiteralBufferSize - 1 || lastDistance == kDistanceBufferSize;
}

size_t Deflater::State::Read(uint8_t* buffer, size_t size)
{
    size_t total = 0;
    while (total < size) {
        const size_t got = (*reader)(buffer + total, std::min(size - total, kReadPiece));
        if (got == SIZE_MAX) {
            ioFailed = true;
            return total;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

void Deflater::State::FillWindow()
{
    unsigned more = windowSize - lookahead - strStart;
    if (strStart >= kWindowSize + kMaxDistance) {
        // Slide the upper half down; positions that leave the window drop
        // out of the hash chains.
        std::memcpy(window.data(), window.data() + kWindowSize, kWindowSize);
        matchStart -= kWindowSize;
        strStart -= kWindowSize;
        blockStart -= static_cast<long>(kWindowSize);
        for (auto& entry : head)
            entry = static_cast<uint16_t>(entry >= kWindowSize ? entry - kWindowSize : kNil);
        for (auto& entry : prev)
            entry = static_cast<uint16_t>(entry >= kWindowSize ? entry - kWindowSize : kNil);
        more += kWindowSize;
    }
    if (more < 2)
        Fail("more < 2");
    if (endOfInput)
        return;
    const size_t got = Read(window.data() + strStart + lookahead, more);
    if (got == 0 || ioFailed)
        endOfInput = true;
    lookahead += static_cast<unsigned>(got);
}

unsigned Deflater::State::LongestMatch(unsigned chainStart)
{
    unsigned chainLength = kMaxChain;
    const uint8_t* base = window.data();
    const uint8_t* scan = base + strStart;
    const uint16_t* chain = prev.data();
    unsigned bestLength = prevLength;
    unsigned bestStart = matchStart;
    const unsigned limit = strStart > kMaxDistance ? strStart - kMaxDistance : kNil;
    if (prevLength >= kGoodLength)
        chainLength >>= 2;
    if (strStart + kMaxMatch > window.size())
        Fail("insufficient lookahead");
    // A candidate must agree at its first two bytes and at the two bytes
    // around the end of the best match so far before it is compared whole.
    const uint16_t scanStart = Load16(scan);
    uint16_t scanEnd = Load16(scan + bestLength - 1);
    unsigned current = chainStart;
    do {
        const uint8_t* match = base + current;
        if (Load16(match + bestLength - 1) != scanEnd || Load16(match) != scanStart)
            continue;
        const unsigned length = MatchLength(match, scan);
        if (length > bestLength) {
            bestStart = current;
            bestLength = length;
            if (length >= kNiceLength)
                break;
            scanEnd = Load16(scan + bestLength - 1);
        }
    } while ((current = chain[current & kWindowMask]) > limit && --chainLength != 0);
    if (bestLength > kMaxMatch)
        Fail("wild scan");
    matchStart = bestStart;
    return bestLength;
}

void Deflater::State::Start()
{
    std::fill(head.begin(), head.end(), static_cast<uint16_t>(kNil));
    std::fill(prev.begin(), prev.end(), static_cast<uint16_t>(kNil));
    std::fill(window.begin(), window.end(), 0);
    strStart = 0;
    blockStart = 0;
    matchStart = 0;
    prevLength = kMinMatch - 1;
    insertHash = 0;
    endOfInput = false;
    bitBuffer = 0;
    bitCount = 0;
    bitsSent = 0;
    compressedSize = 0;
    output.clear();
    message.clear();
    ioFailed = false;
    InitBlock();
    lookahead = static_cast<unsigned>(Read(window.data(), 2 * kWindowSize));
    if (lookahead == 0 || ioFailed) {
        endOfInput = true;
        lookahead = 0;
        return;
    }
    while (lookahead < kMinLookahead && !endOfInput)
        FillWindow();
    for (unsigned j = 0; j < kMinMatch - 1; ++j)
        UpdateHash(window[j]);
}

void Deflater::State::Run()
{
    // Lazy evaluation: a match is kept back by one byte to see whether the
    // next position starts a longer one.
    unsigned matchLength = kMinMatch - 1;
    bool matchAvailable = false;
    while (lookahead != 0 && Ok()) {
        const unsigned hashHead = InsertString(strStart);
        prevLength = matchLength;
        const unsigned prevMatch = matchStart;
        matchLength = kMinMatch - 1;
        if (hashHead != kNil && prevLength < kMaxLazy && strStart - hashHead <= kMaxDistance) {
            matchLength = std::min(LongestMatch(hashHead), lookahead);
            if (matchLength == kMinMatch && strStart - matchStart > kTooFar)
                --matchLength;
        }
        if (prevLength >= kMinMatch && matchLength <= prevLength) {
            const bool flush = Tally(strStart - 1 - prevMatch, prevLength - kMinMatch);
            // The match's bytes enter the hash chains; the last two were
            // inserted when the match was found and one step ago.
            lookahead -= prevLength - 1;
            prevLength -= 2;
            do {
                ++strStart;
                InsertString(strStart);
            } while (--prevLength != 0);
            matchAvailable = false;
            matchLength = kMinMatch - 1;
            ++strStart;
            if (flush) {
                FlushBlock(false);
                blockStart = strStart;
            }
        } else if (matchAvailable) {
            if (Tally(0, window[strStart - 1])) {
                FlushBlock(false);
                blockStart = strStart;
            }
            ++strStart;
            --lookahead;
        } else {
            matchAvailable = true;
            ++strStart;
            --lookahead;
        }
        while (lookahead < kMinLookahead && !endOfInput)
            FillWindow();
    }
    if (matchAvailable)
        Tally(0, window[strStart - 1]);
    FlushBlock(true);
    FlushOutput();
}

Deflater::Deflater() : m_state(std::make_unique<State>()) {}

Deflater::~Deflater() = default;

bool Deflater::Compress(const Reader& read, const Writer& write)
{
    State& state = *m_state;
    state.reader = &read;
    state.writer = &write;
    state.Start();
    state.Run();
    state.reader = nullptr;
    state.writer = nullptr;
    return state.Ok();
}

uint64_t Deflater::CompressedSize() const
{
    return m_state->compressedSize;
}

const std::string& Deflater::Message() const
{
    return m_state->message;
}

} // namespace Common::ZIP
