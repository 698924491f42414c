# Fails when a window source includes what only the core may use: the
# facade, the login service, the data centre or anything else of the store,
# or the send queue. Windows reach the core through the window-facing
# controls (network/controller/api/) and the UI notifications.
#
#   cmake -DROOT=<source root> -DFOLDERS="ui;files/windows;extras/windows" -P CheckWindowIncludes.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ScanForbiddenIncludes.cmake)

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "ROOT and FOLDERS are required")
endif()

set(forbidden_pattern
  "#[ \t]*include[ \t]*[\"<](model/store/[^\">]*|network/controller/BusFacade\\.h|network/controller/BusLogin\\.h|network/MessageQueue\\.h)[\">]")

scan_forbidden_includes("${ROOT}" "${FOLDERS}" "h;hpp;cpp" "${forbidden_pattern}" violations scanned)

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Window sources reach around the controller:\n  ${text}\n"
    "Use the controls of network/controller/api/IWindowControls.h instead.")
endif()
message(STATUS "${scanned} window sources checked; none includes the facade, the store or the send queue")
