// The page-labels step of loading a document.
#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "document/Document.h"
#include "pages/PDFPageLabels.h"
#include "navigation/PDF_Root.h"

namespace Core {

namespace {

// The catalog's /PageLabels dictionary, whether held as a reference or
// directly; null without the entry. An entry that is not a dictionary
// raises CPage_Labels_Exception ECE_BadPageLabels.
const PDFObjectDictionary* FindPageLabels(const CPDF_Root& root, PDFFile& file)
{
    if (const PDFObject* reference = root.GetPageLabelsReference()) {
        auto* labels = PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObject*>(reference), &file));
        if (!labels)
            CORE_THROW(CPage_Labels_Exception, ECE_BadPageLabels, "Cannot load page labels");
        return labels;
    }
    if (const CPDF_Dictionary* holder = root.GetPageLabelsDictionary())
        return holder->Get_Dictionary(&file);
    return nullptr;
}

void ReportUnreadableLabels(PDFFile& file, const CCore_Exception& error)
{
    file.ReportDiagnostic(EDK_Damaged, -1, -1,
        "/PageLabels cannot be read (" + DiagnosticMessage(error) + "); ignored");
}

} // namespace

void Document::LoadPageLabels(int32_t pageCount)
{
    // Labels only name pages; a damaged /PageLabels leaves the document
    // without labels rather than failing the load.
    try {
        const PDFObjectDictionary* labels = root_ ? FindPageLabels(*root_, file_) : nullptr;
        if (labels) {
            pageLabels_ = std::make_shared<PDFPageLabels>(&file_, *labels, pageCount);
            return;
        }
    } catch (const CObjects_Exception& error) {
        ReportUnreadableLabels(file_, error);
    } catch (const CPage_Labels_Exception& error) {
        ReportUnreadableLabels(file_, error);
    }
    pageLabels_ = std::make_shared<PDFPageLabels>(&file_);
}

} // namespace Core
