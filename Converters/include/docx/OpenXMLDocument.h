// The DOCX package: a folder tree of part files that the body stream
// writes into, the fixed parts and relationships, the media, and the zip
// file made from them.
#pragma once

#include "docx/FileLocker.h"
#include "docx/MainStream.h"
#include "docx/Utf16Stream.h"

#include <memory>
#include <string>
#include <vector>

namespace Converter::WordConverter {

class OpenXMLDocument {
public:
    struct MediaEntry {
        std::u16string partName;
        std::u16string relationshipId;
    };
    struct MediaName {
        std::u16string path;
        std::u16string partName;
        std::u16string relationshipId;
    };

    explicit OpenXMLDocument(const std::u16string& folder);
    ~OpenXMLDocument();
    OpenXMLDocument(const OpenXMLDocument&) = delete;
    OpenXMLDocument& operator=(const OpenXMLDocument&) = delete;

    // Creates the folder tree, each folder held through a lock file.
    // Throws CriticalDocumentException.
    bool CreateFolders();
    std::u16string GetDocumentPath() const;
    // The next image's names; nothing is recorded until AddMedia.
    MediaName GetMediaName(const std::u16string& extension) const;
    bool AddMedia(const MediaName& media);
    bool WriteParts(const std::shared_ptr<HyperlinkIds>& hyperlinkIds);
    // Zips the package into outputPath. False when the archive cannot be
    // created; CriticalDocumentException when an entry or the close fails.
    // The archive is written under a temporary name beside the output and
    // renamed when complete, so a failure leaves nothing at outputPath.
    bool Save(const std::u16string& outputPath);

    bool WriteContentTypes();
    bool WritePackageRelationships();
    bool WriteAppProperties();
    bool WriteCoreProperties();
    bool WriteSettings();
    bool WriteDocumentRelationships(const std::shared_ptr<HyperlinkIds>& hyperlinkIds);
    bool WriteStyles();

    const std::vector<std::u16string>& Parts() const { return parts_; }
    const std::vector<MediaEntry>& Media() const { return media_; }
    const std::u16string& Folder() const { return folder_; }

private:
    bool OpenPart(const std::u16string& name);
    bool ClosePart();
    std::u16string Join(const std::u16string& name) const;

    Common::FileLocker locker_;
    Common::Utf16FileStream partStream_;
    std::vector<MediaEntry> media_;
    std::vector<std::u16string> parts_;
    std::u16string folder_;
    // The folder did not exist before CreateFolders: it goes with the package.
    bool ownsFolder_ = false;
};

} // namespace Converter::WordConverter
