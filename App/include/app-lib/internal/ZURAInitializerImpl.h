// Brings the PDF core of the document-model module up for the life of an
// application kind and ends it when destroyed: the document-model table of
// "DocgraphService", the core's init record (the default file system, the
// resources, temp and application-data folders) and the JavaScript
// subsystem of "BLService".
#pragma once
#include <ZURA/HFTTypes.h>

#include <functional>
#include <string>

class ZURAInitializer {
public:
    // Receives the texts of the two steps; may be empty.
    using Progress = std::function<void(const std::u16string&)>;

    // Runs both steps; what either raises leaves the constructor and the
    // core is not ended.
    explicit ZURAInitializer(Progress progress = {});
    // Ends the core once, when both steps succeeded.
    ~ZURAInitializer();
    ZURAInitializer(const ZURAInitializer&) = delete;
    ZURAInitializer& operator=(const ZURAInitializer&) = delete;

    // The document-model table of the program, filled by the first step;
    // null before.
    static HFTTable DocgraphTable();

private:
    void InitZURA();
    void InitJavaScript();

    bool initialized_ = false;
    Progress progress_;
};
