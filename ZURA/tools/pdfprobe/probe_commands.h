// The verbs of pdfprobe, one group a file. Each takes its words as the
// command line parsed them and returns the exit status; it throws UsageError for a bad
// command line and ProbeError or a core exception when the input cannot be
// handled.
#pragma once

#include <cli/Cli.h>

namespace pdfprobe {

// probe_objects.cpp
int RunImages(const zura::Invocation& args);
int RunObjects(const zura::Invocation& args);
int RunStream(const zura::Invocation& args);
int RunTrailer(const zura::Invocation& args);

// probe_document.cpp
int RunPages(const zura::Invocation& args);
int RunInfo(const zura::Invocation& args);

// probe_page_edit.cpp
int RunInsertBlank(const zura::Invocation& args);
int RunRemovePage(const zura::Invocation& args);
int RunCopyPages(const zura::Invocation& args);
int RunAddText(const zura::Invocation& args);

// probe_labels.cpp
int RunLabels(const zura::Invocation& args);

// probe_navigation.cpp
int RunOutline(const zura::Invocation& args);
int RunAttachments(const zura::Invocation& args);
int RunExtract(const zura::Invocation& args);
int RunOcgs(const zura::Invocation& args);
int RunAttach(const zura::Invocation& args);

// probe_encryption.cpp
int RunEncryption(const zura::Invocation& args);

// probe_content.cpp
int RunContent(const zura::Invocation& args);
int RunResources(const zura::Invocation& args);

// probe_colour.cpp
int RunColour(const zura::Invocation& args);
// probe_fonts.cpp
int RunFace(const zura::Invocation& args);
int RunFindFont(const zura::Invocation& args);
int RunFonts(const zura::Invocation& args);
int RunDecode(const zura::Invocation& args);
// probe_type3.cpp
int RunType3(const zura::Invocation& args);
// probe_elements.cpp
int RunRedraw(const zura::Invocation& args);

// probe_text.cpp
int RunText(const zura::Invocation& args);
int RunGlyphs(const zura::Invocation& args);
// probe_edittext.cpp
int RunEditText(const zura::Invocation& args);
// probe_words.cpp
int RunWords(const zura::Invocation& args);
// probe_resave.cpp
int RunResave(const zura::Invocation& args);

// probe_save.cpp
int RunSave(const zura::Invocation& args);

// probe_annots.cpp
int RunAnnots(const zura::Invocation& args);
int RunAddNote(const zura::Invocation& args);
int RunAddAnnotation(const zura::Invocation& args);
int RunSetAnnotation(const zura::Invocation& args);
int RunRemoveAnnotation(const zura::Invocation& args);

// probe_forms.cpp
int RunFields(const zura::Invocation& args);
int RunSetField(const zura::Invocation& args);

// probe_fdf.cpp
int RunExportFDF(const zura::Invocation& args);
int RunImportFDF(const zura::Invocation& args);

// probe_signatures.cpp
int RunSign(const zura::Invocation& args);
int RunVerify(const zura::Invocation& args);

// probe_shadings.cpp
int RunShadings(const zura::Invocation& args);

// probe_phrase.cpp
int RunMovePhrase(const zura::Invocation& args);

} // namespace pdfprobe
