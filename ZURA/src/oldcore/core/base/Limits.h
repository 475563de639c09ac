// The bounds the core puts on what a file may make it do: how deep it
// recurses, how much it holds, how large a number it accepts. Each is far
// beyond what real files need and keeps a damaged or hostile file from
// exhausting the stack, memory or time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Core::Limits {

// Objects

// Arrays and dictionaries nested deeper than this fail to parse: every level
// costs a stack frame of the recursive parser.
inline constexpr int kMaxObjectNesting = 256;
// The largest object number a PDF file can use (2^23 - 1). The repair scan
// ignores headers with larger numbers: only damage makes them, and the sizes
// computed from them must stay in range.
inline constexpr int32_t kMaxObjectNumber = 8388607;
// A number token is collected in a fixed array of this many characters (and
// the NUL); longer digit runs are no number any real file writes.
inline constexpr int kMaxNumberTokenChars = 31;
// The integers of cross-reference sections and object headers: 15 digits
// hold every offset and object number a file can have.
inline constexpr int kMaxIntegerTokenChars = 15;
// Elements one array keeps. The largest arrays real files hold (a name
// tree's flat /Names, a structure tree's /Nums, a page's /Annots) have some
// hundred thousand; every element kept costs about 50 bytes, so a file of a
// few megabytes could otherwise ask for gigabytes. The elements past the
// bound are read (the array's end must be found) but not kept.
inline constexpr size_t kMaxArrayElements = size_t(1) << 20;
// Positions an input buffer can save for backtracking at once: the parsers
// nest their look-aheads only a few deep.
inline constexpr int kMaxInputBufferMarks = 31;

// Streams

// Default bound on the bytes one decoder may produce for one stream (1 GiB):
// a small compressed stream can expand enormously (a "decompression bomb").
// Decoded data is addressed with 32-bit lengths, so the bound in force never
// exceeds 2^31 - 1 whatever is set.
inline constexpr int64_t kDefaultDecodeOutputLimit = int64_t(1) << 30;
// Decoded object streams kept beyond the newest one: enough for every object
// stream of a large book (a 2,400-page manual holds under 7 MB of them),
// small beside what decoding a huge file needs anyway.
inline constexpr size_t kDefaultObjectStreamCacheBytes = size_t(32) << 20;

// JBIG2: what the segments of one embedded page may ask the decoder to do,
// checked before it starts. The decoder's work grows with region areas and
// with the counts a segment header announces, not with the bytes it holds:
// a few hundred bytes can announce hundreds of millions of glyph placements,
// each decoded from bits that run on past the end of the data.

// The regions of a page cover it at most this many times over: a real page
// holds a generic, text or halftone region, at most an intermediate region
// and its refinement over the same place; every region (and every glyph a
// text region places, every cell of a halftone grid) counts against this
// many page areas.
inline constexpr int64_t kMaxJbig2PageCoverage = 4;

// Diagnostics

// Entries kept in a file's list of diagnostics: enough for a person to see
// what went wrong; a file damaged all over repeats the same few problems.
inline constexpr size_t kMaxDiagnostics = 200;
// Problems listed for one content stream: a stream of garbage would
// otherwise fill the file's list with one entry a token.
inline constexpr size_t kMaxContentProblems = 20;
// How far past an "EI" that no content follows the content parser looks for
// a better end of inline image data: every byte looked at is read again
// after the image, so a page of such images must not make each read to the
// end of the stream.
inline constexpr uint64_t kMaxInlineImageScanAhead = 64 * 1024;

// Document structure

// Real page trees are a few levels deep (balanced trees of tens of kids);
// damaged ones have been seen a thousand levels deep. Deeper subtrees are
// left out, so that the walks over the finished tree (counting, saving,
// collecting pages), which recurse, stay well within the stack.
inline constexpr size_t kMaxPageTreeDepth = 2048;
// Real name trees are a few levels deep; a deeper nesting of distinct
// objects can only be crafted, and recursing into it could exhaust the stack.
inline constexpr int kMaxNameTreeDepth = 256;
// Number trees (page labels) are a few levels deep; deeper nesting can only
// be damage.
inline constexpr size_t kMaxNumberTreeDepth = 64;
// Form XObjects one walk of a page's content opens, every use of a form
// counted: a form that draws the next one twice, 40 deep, is 2^40 uses in
// 9 KB, while real pages use some thousands. Every walker of forms
// (drawing, text, tables) spends one such budget per page.
inline constexpr int64_t kMaxFormUsesPerPage = 50000;
// Forms inside forms: real files nest a few levels.
inline constexpr int kMaxFormNesting = 32;
// Form fields nest a few levels through /Kids; the walk that looks for
// signed fields stops below this.
inline constexpr int kMaxFormFieldDepth = 64;
// Fields an FDF file may list, counting every element of its /Fields and
// /Kids arrays: the largest real forms have some thousands, and each field
// read is kept in memory with its name and value.
inline constexpr size_t kMaxFDFFields = 100000;
// A page label's /St taken from a file can be any number; a Roman numeral
// longer than this is written in decimal instead, so that one label never
// takes megabytes.
inline constexpr int64_t kMaxPageLabelNumeralLength = 4096;

// Navigation

// Real outlines are a few levels deep; the bound keeps a hostile file from
// exhausting the stack.
inline constexpr int kMaxOutlineDepth = 256;
// How deep /Next actions nest below a trigger's first action when an action
// tree loads: each level is a recursion of the loader, and no viewer runs
// chains deeper than this; the rest of a deeper chain is left out.
inline constexpr int kMaxActionNextDepth = 512;
// Children of one outline item counted along /First and /Next stop here at
// the latest, so a looping or endless chain ends.
inline constexpr int32_t kMaxOutlineCountedChildren = 1 << 20;

// Optional content

// Order arrays nest a few levels; the bound keeps a hostile (or looping)
// Order from exhausting the stack.
inline constexpr int kMaxOCOrderDepth = 64;
// Visibility expressions nest a few levels; the bound keeps a hostile file
// from exhausting the stack.
inline constexpr int kMaxOCExpressionDepth = 64;
// CIDs are 16-bit in every CID-keyed font; a W or W2 range is cut at this
// CID, so that a hostile range such as [0 2000000000 500] does not expand
// into billions of table entries.
inline constexpr int32_t kMaxCID = 65535;

// An installed font file is read whole into memory and embedded in a stream,
// whose length is a 32-bit integer; the largest CJK collections are about
// 30 MB.
inline constexpr int64_t kMaxInstalledFontFileBytes = int64_t(256) << 20;

// Annotations

// Reply threads and groups of annotations are a few levels deep. A group
// member's chain of primaries and a thread's replies are walked no deeper
// than this, and links that would go deeper are refused, so that a crafted
// page neither loops nor exhausts the stack (also when the chain is freed).
inline constexpr int kMaxAnnotationThreadDepth = 256;
// Annotations one page models. Real pages carry some hundreds (a dense map
// a few thousand links); each modelled annotation keeps its dictionary and
// objects of some hundred bytes to kilobytes, so a crafted /Annots of a
// million entries would otherwise cost gigabytes. Elements past the bound
// are left out of the page's model.
inline constexpr size_t kMaxPageAnnotations = 20000;
// Strokes and points one ink annotation reads from its /InkList (each point
// costs 8 bytes and a stroke some 60): real freehand drawings have hundreds
// of strokes and tens of thousands of points.
inline constexpr size_t kMaxInkStrokes = 10000;
inline constexpr size_t kMaxInkPoints = size_t(1) << 20;

// Forms

// Options one choice field reads from its /Opt: the longest real lists (all
// countries, all airports) have some thousands; each option keeps two texts.
inline constexpr size_t kMaxChoiceOptions = 65536;

// Page content

// Arrays and dictionaries nested deeper than this in a content stream end
// its parse: real content nests a few levels (marked-content properties),
// and every level costs a stack frame of the recursive parser.
inline constexpr int32_t kMaxContentObjectNesting = 100;
// Graphics states saved by "q" and not yet restored, in one content stream.
// Real content nests a few dozen levels; every level holds a copy of the
// graphics and text state (about a kilobyte), so a stream of a million "q"
// would otherwise hold a gigabyte. A "q" past the bound is ignored, and so
// is the "Q" that would restore it.
inline constexpr int32_t kMaxGraphicsStateDepth = 4096;
// Resources loading one inside another on one thread (a form drawing a form
// drawing a form ..., a colour space based on a colour space ...) stop at
// this depth: each level costs stack, and real documents nest a few levels.
inline constexpr int32_t kMaxResourceLoadingDepth = 32;
// Vertices one triangle-mesh shading holds once expanded into a strip (about
// 64 bytes each): the finest meshes real files carry have some tens of
// thousands of triangles, while a large stream of tiny bit fields could
// otherwise ask for hundreds of millions.
inline constexpr size_t kMaxMeshVertices = size_t(1) << 21;
// Patches one patch-mesh shading holds (about 250 bytes each), for the same
// reason.
inline constexpr size_t kMaxMeshPatches = size_t(1) << 18;
// Colour components a mesh vertex carries: no colour space a shading can
// name has more (DeviceN is bounded at 32 colorants in practice).
inline constexpr int32_t kMaxMeshComponents = 32;

// Signatures

// Bytes between a signature's two signed ranges, which hold its /Contents
// string in hexadecimal: a PKCS #7 signature with its certificate chain,
// revocation data and a timestamp runs to some tens of kilobytes; a gap
// beyond this is no signature to read into memory.
inline constexpr int64_t kMaxSignatureGapBytes = int64_t(1) << 22;

// Text

// Text runs the line, paragraph and block searches look at within one line
// height of one another, and among them those over one another's place:
// a line of text holds some hundreds of runs side by side at most, and a
// few drawn over one another (bold made by drawing twice); past these
// (thousands of words shown at one spot, or along one line) the rest wait
// until those are taken, so that every step looks at a bounded number.
inline constexpr size_t kMaxNearTextRuns = 1024;
inline constexpr size_t kMaxStackedTextRuns = 64;

// Font names whose catalogue match is remembered: a program asks for a few
// families over and over; names past these (a file naming thousands of
// fonts) are searched afresh each time rather than held.
inline constexpr size_t kMaxRememberedFontNames = 4096;

} // namespace Core::Limits
