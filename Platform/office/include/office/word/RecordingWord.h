// A recording fake of Word's object model for tests of the calls a client
// makes: every call is written to a log as one line, and the fake keeps a
// small model of its documents (names, section and paragraph counts) so
// that the answers follow the calls. What it answers can be set up before.
#pragma once

#include "office/word/WordObjects.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace office::word {

struct RecordingDocument {
    int id = 0;
    std::u16string fullName;
    long sections = 1;
    long paragraphs = 1;
    float pageWidth = 595.3f;
    float pageHeight = 841.9f;
};

class RecordingWord : public ApplicationSource {
public:
    // The log, one line a call, e.g.
    //   "Documents.Open(/p.xml, ConfirmConversions=false, Visible=false)"
    //   "Document#2.SaveAs(/out.doc, FileFormat=0)"
    //   "Document#1.Paragraphs(3).LineSpacingRule=4"
    std::vector<std::string> log;

    // What GetRunning and StartNew answer.
    bool running = false;
    bool startable = true;
    std::u16string version = u"12.0";
    // The page size of documents opened or added from now on, in points.
    float pageWidth = 595.3f;
    float pageHeight = 841.9f;
    // Paths that Open cannot open (it raises an error) or answers null for.
    std::set<std::u16string> unopenable;
    std::set<std::u16string> openedAsNull;
    // What one InsertFile adds to the document.
    long sectionsPerFile = 0;
    long paragraphsPerFile = 3;
    // SaveAs writes a small file at its path, as a real save would.
    bool writesFiles = true;
    // Calls whose log line begins with one of these raise an error.
    std::vector<std::string> failing;
    // Documents the user has open in a running Word.
    void AddUserDocument(const std::u16string& fullName);

    // The open documents, in Word's order.
    std::vector<RecordingDocument> documents;
    // Whether Quit was called.
    bool quit = false;

    std::shared_ptr<Application> GetRunning() override;
    std::shared_ptr<Application> StartNew() override;

    // The log lines that begin with prefix.
    std::vector<std::string> Calls(const std::string& prefix) const;

    // For the fake's objects.
    void Record(const std::string& line);
    RecordingDocument* Find(int id);
    int nextId = 1;

private:
    std::shared_ptr<Application> Make();
};

} // namespace office::word
