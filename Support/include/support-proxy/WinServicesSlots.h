// The slot constants, entry types, typed calls and service interfaces of
// "SLWinServices" (in slwin) and of the objects it hands out (in slwin's
// inner namespaces), made from their lists (win/WinServices.h).
#pragma once
#include <win/WinServices.h>

#include <service-common/SlotLists.h>

namespace slwin {
SO_DECLARE_SLOTS("SLWinServices", SL_WIN_SERVICES_SLOTS)
namespace file_information {
SO_DECLARE_SLOTS("SLFileInformation", SL_FILE_INFORMATION_SLOTS)
} // namespace file_information
namespace association {
SO_DECLARE_SLOTS("SLAssociationManager", SL_ASSOCIATION_MANAGER_SLOTS)
} // namespace association
namespace current_user {
SO_DECLARE_SLOTS("SLCurrentUserInfo", SL_CURRENT_USER_INFO_SLOTS)
} // namespace current_user
namespace launcher {
SO_DECLARE_SLOTS("ActionLauncher", ACTION_LAUNCHER_SLOTS)
} // namespace launcher
namespace clipboard {
SO_DECLARE_SLOTS("SLClipboard", SL_CLIPBOARD_SLOTS)
} // namespace clipboard
} // namespace slwin
