// Obtains the test modules' objects the way every client does.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace sotest {

// The atom of a name (a failure to get one is added as a test failure).
int32_t Atom(const char* name);

// Whether the library at `path` is loaded in this process.
bool Loaded(const std::string& path);

// Points the provider at the build's modules directory (once).
void UseBuildModules();

// A new object of the named service, with one reference; empty when the
// service cannot be had (the reason is added as a test failure).
SODetails::BasicServiceObjectPtr Service(const char* name);

// The calling thread's last error as GetLastError reports it on that object.
struct LastError {
    int32_t status = -1;
    int32_t code = 0;
    std::u16string message;
    std::string function;
    std::string file;
    int32_t line = 0;
};
LastError ReadLastError(ServiceObject* object);

// Sends a process-wide event through this program's holder of the process
// signaler ("NotificationService").
void SendProcessEvent(const char* name);

// A gate that threads wait at until the test opens it.
class Gate {
public:
    void Open();
    void Wait();

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace sotest
