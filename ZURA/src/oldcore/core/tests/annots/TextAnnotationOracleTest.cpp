// Notes and carets written into a file and read back by qpdf and pikepdf:
// every popup names its annotation as parent and is listed on the page, a
// reply keeps its link to the note it answers, and entries the model does
// not hold (a caret's /RD, a note's /P) and real dashes survive.
#include "annots_test_util.h"
#include "graphics/graphics_test_document.h"
#include "oracle_test_util.h"

#include "annots/PredefinedAppStreamsMan.h"
#include "annots/TextAnnotation.h"
#include "navigation/PDFDate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Core;
using oracletest::Capture;
using oracletest::Quote;

namespace {

// One line per page annotation: subtype, /NM, and the links and entries
// that must survive, each link named by the /NM of its target.
const char* const kListAnnotations = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
listed = {a.objgen for a in annots}
def nm(o):
    return str(o.get('/NM', '-'))
def num(x):
    return '%g' % float(x)
def value(x):
    if isinstance(x, pikepdf.Array):
        return '[' + ' '.join(value(e) for e in x) + ']'
    if isinstance(x, pikepdf.Name):
        return str(x)
    try:
        return num(x)
    except Exception:
        return str(x)
for a in annots:
    parts = [str(a.Subtype), nm(a)]
    if '/Popup' in a:
        p = a.Popup
        parts.append('popup(parent=%s listed=%s)' % (nm(p.Parent), p.objgen in listed))
    if '/Parent' in a:
        parts.append('parent=' + nm(a.Parent))
    if '/IRT' in a:
        parts.append('irt=' + nm(a.IRT))
    for key in ('/Subj', '/Border', '/RD', '/Contents'):
        if key in a:
            parts.append(key[1:] + '=' + value(a[key]))
    if '/P' in a:
        parts.append('P=' + str(a.P.objgen == pdf.pages[0].objgen))
    print(' '.join(parts))
)";

} // namespace

TEST(TextAnnotationOracle, SavedThreadsKeepTheirLinks)
{
    GraphicsDocument doc("notes_oracle",
        {
            {20, "<</Type/Annot/Subtype/Popup/Rect[300 400 500 600]/Parent 40 0 R/NM(p40)>>"},
            {30, "<</Type/Annot/Subtype/Caret/Rect[1 2 3 4]/RD[1 1 1 1]/Sy/P/NM(c30)>>"},
            {40, "<</Type/Annot/Subtype/Text/Rect[100 100 120 120]/Subj(Comment)/NM(n40)/Popup 20 0 R/P 3 0 R>>"},
            {41, "<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/NM(n41)/IRT 40 0 R/Contents(reply)>>"},
        });
    PredefinedAppStreamsMan icons;
    icons.SetRepository(&doc.repository());
    auto load = [&](const std::shared_ptr<MarkupAnnotation>& annotation, uint32_t number) {
        const PDFObjectReference reference(number, 0);
        EXPECT_TRUE(annotation->LoadDictionary(PDFObjectCast<PDFObjectDictionary>(doc.Object(static_cast<int>(number))),
            &reference));
        return annotation;
    };
    auto note = load(std::make_shared<TextAnnotation>(&doc.repository(), &icons), 40);
    auto reply = load(std::make_shared<TextAnnotation>(&doc.repository(), &icons), 41);
    auto caret = load(std::make_shared<CaretAnnotation>(&doc.repository()), 30);
    ASSERT_TRUE(note->AttachReply(reply));
    note->SetContents(u"changed");
    reply->SetContents(u"reply, changed");
    caret->SetTitle(u"editor");
    auto fresh = std::make_shared<TextAnnotation>(Math::Rectangle(50, 300, 70, 320), u"new", u"fresh",
        PDFDate("D:20240101000000Z"), u"me", &doc.repository(), &icons);
    auto border = std::make_shared<BorderProps>();
    border->width = 2;
    border->dash = {3, 1.5f};
    fresh->SetBorder(border);

    // The page saves each annotation itself, replies included.
    PDFObjectArray collector;
    for (const std::shared_ptr<MarkupAnnotation>& annotation :
        {note, reply, caret, std::static_pointer_cast<MarkupAnnotation>(fresh)}) {
        annotation->Save(&collector, nullptr);
    }
    std::vector<std::unique_ptr<PDFObject>> listed;
    for (size_t i = 0; i < collector.GetCount(); ++i)
        listed.emplace_back(collector.Get(i)->Clone());
    ASSERT_EQ(listed.size(), 8u);
    const std::string path = doc.SaveWith("notes_oracle_saved", listed);

    auto [check, status] = Capture("qpdf --check " + Quote(path) + " 2>&1");
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    auto [lines, listedStatus] = Capture(oracletest::kPython + " -c " + Quote(kListAnnotations) + " " + Quote(path));
    ASSERT_EQ(listedStatus, 0) << lines;
    // The popup of n40 already named its parent and is not rewritten.
    EXPECT_EQ(lines,
        "/Popup p40 parent=n40\n"
        "/Text n40 popup(parent=n40 listed=True) Subj=Sticky Note Border=[0 0 1] Contents=changed P=True\n"
        "/Popup - parent=n41 Border=[0 0 1]\n"
        "/Text n41 popup(parent=n41 listed=True) irt=n40 Subj=Sticky Note Border=[0 0 1] Contents=reply, changed\n"
        "/Popup - parent=c30 Border=[0 0 1]\n"
        "/Caret c30 popup(parent=c30 listed=True) Border=[0 0 1] RD=[1 1 1 1]\n"
        "/Popup - parent=fresh Border=[0 0 1]\n"
        "/Text fresh popup(parent=fresh listed=True) Subj=Sticky Note Border=[0 0 2 [3 1.5]] Contents=new\n");
}
