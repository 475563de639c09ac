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

class CryptSystem;
class ISaveContext;

namespace Core {

class CPDF_Xref_Table;
class IPDFFile;
class OutputBuffer;
class PDFFile;

enum class SaveMode { Full, Incremental };

// Throws the core exceptions of the save (and CFile_Exception ECE_FileAccessFailed when the
// temporary file cannot be created or renamed). The temporary file is
// removed on every failure.
void SavePDFFileTo(PDFFile& file, const std::u16string& targetPath, SaveMode mode, ISaveContext* context);

// Once per save: writes the security handler's encryption dictionary at the
// output's current end as a new indirect object of the file, points the
// table's /Encrypt at it and records its offset in the table; or removes
// /Encrypt when new settings have no password. The dictionary is written
// plain.
void WriteEncryptionDictionary(CryptSystem& security, OutputBuffer& out, IPDFFile& file, CPDF_Xref_Table& xref);

} // namespace Core
