// The domainset module. Its service registrations ("DocManager" and
// "BLCursor") come with the document manager; until then the module offers
// no objects by name, and documents are made through its factories.
#include <service-common/Registration.h>
