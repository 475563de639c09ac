// The "PluginsManager" service: finds, loads, initialises, de-initialises
// and unloads the plug-in modules of the desktop program. Its entries:
// X(slot, Name, kind, (parameters after the object)). Load takes the value
// Pending answered (0 when there is nothing to load) and a null reserved
// word; Unload, Initialize and Deinitialize take nothing (the program runs
// them as steps of one entry type). support-proxy/PluginsManagerSlots.h
// makes the typed calls and the service's table from the list.
#pragma once
#include <cstdint>

#define PLUGINS_MANAGER_SLOTS(X)                                                                                       \
    X(0, Load, ENTRY, (uintptr_t pending, void* reserved))                                                             \
    X(1, Unload, ENTRY, ())                                                                                            \
    X(2, Initialize, ENTRY, ())                                                                                        \
    X(3, Deinitialize, ENTRY, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, Reserved5, RESERVED, ())                                                                                      \
    X(6, Reserved6, RESERVED, ())                                                                                      \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, Reserved9, RESERVED, ())                                                                                      \
    X(10, Pending, ENTRY, (uintptr_t * pending))
