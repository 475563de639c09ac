// Saving a loaded PDF file to a path.
//
// Core::PDFFile::Save and SaveUpdate write into a file the caller opened;
// SavePDFFileTo wraps them for callers that name a target path: it writes a
// temporary file in the target's folder and renames it over the target only
// once the whole file is written and flushed, so that the target is either
// the old file or the complete new one, never a half-written file. The file
// then reads the target, with the security settings it was written with.
//
//   Core::PDFFile file;
//   file.Load(u"in.pdf", nullptr);
//   Core::SavePDFFileTo(file, u"out.pdf", Core::SaveMode::Full, nullptr);
#pragma once

#include <string>

class ISaveContext;

namespace Core {

class PDFFile;

enum class SaveMode { Full, Incremental };

// Throws the core exceptions of the save (and CFile_Exception ECE_FileAccessFailed when the
// temporary file cannot be created or renamed). The temporary file is
// removed on every failure.
void SavePDFFileTo(PDFFile& file, const std::u16string& targetPath, SaveMode mode, ISaveContext* context);

} // namespace Core
