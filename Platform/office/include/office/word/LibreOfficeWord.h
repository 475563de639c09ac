// Word's object model over a private headless LibreOffice. Each application
// started is one office process of its own (OfficeProcess.h): documents are
// opened with the "MS Word 2003 XML" filter and saved with "MS Word 97"
// (format 0) or "MS Word 2007 XML" (format 16); Version answers "12". There
// is never a running instance to attach to. Quit, and the last reference to
// the application going, end the office.
#pragma once

#include "office/OfficeProcess.h"
#include "office/word/WordObjects.h"

#include <memory>

namespace office::word {

std::shared_ptr<ApplicationSource> MakeLibreOfficeWord(const OfficeOptions& options = {});

// The office process behind an application of MakeLibreOfficeWord; null for
// any other application, and once it has quit.
const OfficeProcess* OfficeProcessOf(const std::shared_ptr<Application>& application);

} // namespace office::word
