// hubloader: the root service provider. It finds the plug-in modules of the
// modules root directory, loads them, learns which service objects each one
// offers and creates those objects on request, by atom.
//
// Modules. Every regular file "*.so" directly in the modules root directory
// is a candidate. The provider loads it with dlopen(RTLD_NOW | RTLD_LOCAL)
// and asks its export ReflectServiceObjectInfo(pairs, count) for the names it
// offers; pairs are { int32_t atom; const char* name; } (the atom may be -1:
// the provider maps each name to its atom itself with SLGetAtomFromString).
// Objects are made by the module's export CreateServiceObject(atom, object).
// A file that does not load, or that has neither export, is logged and
// skipped. When two modules offer one name, the first module in file-name
// order serves it (the other is logged).
//
// Loading: modules are loaded in file-name order, as far as a request needs
// (until a module offers the requested name, or all of them for a name that
// none offers); ServiceProviderPreloadForceModules loads the rest. Before
// each module loads, once the module offering "NotificationService" has been
// loaded, the provider sends "ROOTSP_OnServiceModuleLoading" through that
// process signaler, with the module's file name in the ANSI code page as the
// event's data (a NUL-terminated text; the event carries no object).
// Subscribers run on the loading thread. Modules stay loaded until
// ServiceProviderCleanup.
//
// Threads: every function may be called from any thread. Bookkeeping and
// loading are serialised inside the provider; factories run outside it, so
// calls into a module's CreateServiceObject may overlap, a factory may wait
// on threads that use the provider, and a factory may itself request other
// service objects on the same thread.
//
// Clean-up: the provider notes which loaded library has been given objects
// of which module (by the address the request came from), and unloads the
// libraries that use a module before that module; otherwise newest first.
// So a module may keep references to other modules' objects until it
// unloads. The program itself is never unloaded: it gives back what it holds
// before calling ServiceProviderCleanup.
//
// Every function returns an int32 status and never lets an exception out.
#pragma once
#include <platform/abi.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h> // char16_t for C callers
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct ServiceObject;

enum {
    SP_OK = 0,
    SP_BAD_ARGUMENT = 3,               // a null pointer, an atom of 0 or -1, an empty text
    SP_EXCEPTION = 4,                  // an unexpected failure inside the provider (out of memory)
    SP_NO_REGISTRATION = 0x10005,      // from the module: no registration carries the atom
    SP_NO_FACTORY = 0x10006,           // the module's factory failed (no factory, or it threw)
    SP_NO_SERVICE_OBJECTS = 0x10007,   // the module of a registered service offers no objects
    SP_SERVICE_NOT_SUPPORTED = 0x10008,// no module and no registration serves the atom
    SP_MODULE_NOT_LOADED = 0x10009,    // the module file is missing or does not load (system error: errno)
    SP_FACTORY_MISSING = 0x1000A,      // the module does not export CreateServiceObject
    SP_NOT_A_DIRECTORY = 0x1000B,      // the modules root given does not name a folder (system error logged)
    SP_DEPENDENCY_PATH_FAILED = 0x1000D, // the root cannot serve as the place of modules' libraries (errno set)
};

// A new service object for the atom of a service name. On 0, *object holds
// an object that carries one reference for the caller (who gives it back with
// the object's Release entry); on failure *object is null and *systemError
// holds the errno behind the failure, or 0.
// The provider looks first at the services registered with
// ServiceProviderRegService, then at the services the modules offer.
// Results: 0; 3; the module's own CreateServiceObject result (0x10005,
// 0x10006, ...); 0x10006 also when the factory throws; 0x10007, 0x10008,
// 0x10009 (with errno: ENOENT for a missing file, EISDIR for a folder,
// otherwise errno after dlopen, or ENOEXEC when dlopen left none), 0x1000A. The loader's error text
// is logged.
SL_EXPORT int32_t SL_STDCALL ServiceProviderGetServiceObject(int32_t atom, struct ServiceObject** object,
    uint32_t* systemError);

// Serves `serviceName` with the object that `moduleFile`'s CreateServiceObject
// makes for the atom of `implementationName`, for example
// ("Logger", "ConsoleLogger", "logger.dll", "single", 0).
// - moduleFile: a file name in the modules root directory, or an absolute
//   path. A name ending in ".dll" means the ".so" of the same base name.
//   The module is loaded on the first request, not here.
// - instancing: "single" keeps one object, made on the first request and
//   handed to every requester with one more reference (the provider holds its
//   own reference until ServiceProviderCleanup); any other text (or null)
//   makes a new object per request.
// - flags: reserved, pass 0.
// Registering a name again replaces the earlier registration (dropping its
// single object). A registration takes precedence over a module that offers
// the same name. Results: 0, or 3 for a null or empty name.
SL_EXPORT int32_t SL_STDCALL ServiceProviderRegService(const char* serviceName, const char* implementationName,
    const char* moduleFile, const char* instancing, int32_t flags);

// Sets the modules root directory (UTF-16; '\\' is read as '/'; a relative
// path is taken from the current directory).
// - option1 non-zero: the root also serves the libraries that modules need,
//   as a folder on the library search path would. When a module loaded from
//   then on needs a library that the loader does not find, and the root holds
//   a file of that name, the provider loads that file first (its own needs
//   the same way) and keeps it loaded as long as the module. Zero: modules
//   find their libraries through the loader's own search (run paths) only.
// - option2, option3: reserved; callers pass 1 and nothing reads them.
// A new root is scanned on the next request; modules already loaded stay
// loaded (objects made from them stay valid) until ServiceProviderCleanup.
// Results: 0; 3 for a null or empty path or text that is not valid UTF-16;
// 0x1000B when the path does not name a folder; 0x1000D when option1 is set
// and the folder cannot be read (errno tells why; the root is left as it was).
// Without a call, the root is the "modules" folder beside the running
// program, or, when that does not exist, "../modules" from the program's
// folder (the build tree keeps programs in bin/ and modules in modules/).
SL_EXPORT int32_t SL_STDCALL ServiceProviderSetModulesRootDirectory(const char16_t* directory, int32_t option1,
    int32_t option2, int32_t option3);

// The modules root directory as an absolute UTF-16 path, with the contract of
// the charsetkit functions: a null `directory` gives the length in *length;
// otherwise *length is the capacity on entry and the units written on return
// (no terminator is written or counted). Results: 0; 3 for a null length;
// 8 when the capacity is too small (*length then holds the length needed).
SL_EXPORT int32_t SL_STDCALL ServiceProviderGetModulesRootDirectory(char16_t* directory, uint32_t* length);

// Loads every module of the modules root that is not loaded yet, announcing
// each (see Loading above). Modules that do not load are logged and skipped.
// Result 0.
SL_EXPORT int32_t SL_STDCALL ServiceProviderPreloadForceModules(void);

// Releases the provider's own references (single objects), forgets every
// registration and unloads every module, users before the modules they use
// (see Clean-up above). Objects made from the modules must all be released
// before, except those the modules themselves hold. The modules root setting
// stays; the next request loads the modules again. Result 0.
SL_EXPORT int32_t SL_STDCALL ServiceProviderCleanup(void);

#ifdef __cplusplus
}
#endif
