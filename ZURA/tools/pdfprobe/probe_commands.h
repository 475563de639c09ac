// The subcommands of pdfprobe, one group a file. Each takes the arguments
// after its name and returns the exit status; it throws UsageError for a bad
// command line and ProbeError or a core exception when the input cannot be
// handled.
#pragma once

#include <string>
#include <vector>

namespace pdfprobe {

// probe_objects.cpp
int RunImages(const std::vector<std::string>& args);
int RunObjects(const std::vector<std::string>& args);
int RunStream(const std::vector<std::string>& args);
int RunTrailer(const std::vector<std::string>& args);

// probe_document.cpp
int RunPages(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);

// probe_page_edit.cpp
int RunInsertBlank(const std::vector<std::string>& args);
int RunRemovePage(const std::vector<std::string>& args);
int RunCopyPages(const std::vector<std::string>& args);
int RunAddText(const std::vector<std::string>& args);

// probe_labels.cpp
int RunLabels(const std::vector<std::string>& args);

// probe_navigation.cpp
int RunOutline(const std::vector<std::string>& args);
int RunAttachments(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunOcgs(const std::vector<std::string>& args);
int RunAttach(const std::vector<std::string>& args);

// probe_encryption.cpp
int RunEncryption(const std::vector<std::string>& args);

// probe_content.cpp
int RunContent(const std::vector<std::string>& args);
int RunResources(const std::vector<std::string>& args);

// probe_colour.cpp
int RunColour(const std::vector<std::string>& args);
// probe_fonts.cpp
int RunFace(const std::vector<std::string>& args);
int RunFindFont(const std::vector<std::string>& args);
int RunFonts(const std::vector<std::string>& args);
int RunDecode(const std::vector<std::string>& args);
// probe_type3.cpp
int RunType3(const std::vector<std::string>& args);
// probe_elements.cpp
int RunRedraw(const std::vector<std::string>& args);

// probe_text.cpp
int RunText(const std::vector<std::string>& args);
int RunGlyphs(const std::vector<std::string>& args);
// probe_words.cpp
int RunWords(const std::vector<std::string>& args);
// probe_resave.cpp
int RunResave(const std::vector<std::string>& args);

// probe_save.cpp
int RunSave(const std::vector<std::string>& args);

// probe_annots.cpp
int RunAnnots(const std::vector<std::string>& args);
int RunAddNote(const std::vector<std::string>& args);
int RunAddAnnotation(const std::vector<std::string>& args);
int RunSetAnnotation(const std::vector<std::string>& args);
int RunRemoveAnnotation(const std::vector<std::string>& args);

// probe_forms.cpp
int RunFields(const std::vector<std::string>& args);
int RunSetField(const std::vector<std::string>& args);

// probe_fdf.cpp
int RunExportFDF(const std::vector<std::string>& args);
int RunImportFDF(const std::vector<std::string>& args);

// probe_signatures.cpp
int RunSign(const std::vector<std::string>& args);
int RunVerify(const std::vector<std::string>& args);

// probe_shadings.cpp
int RunShadings(const std::vector<std::string>& args);

// probe_phrase.cpp
int RunMovePhrase(const std::vector<std::string>& args);

} // namespace pdfprobe
