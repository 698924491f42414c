# Fails when a window source includes what only the core may use: the
# facade, the login service, the services, the data centre or anything else
# of the store, or the send queue and the connection. Windows reach the core
# through the window-facing controls (network/controller/api/) and the UI
# notifications.
#
#   cmake -DROOT=<source root> -DFOLDERS="ui;files/windows;extras/windows" -P CheckWindowIncludes.cmake

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "ROOT and FOLDERS are required")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ScanForbiddenIncludes.cmake)

scan_forbidden_includes("${ROOT}" "${FOLDERS}" "h;hpp;cpp"
  "^(model/store/.*|services/.*|(files|extras)/Bus[^/]*\\.h|network/controller/(BusFacade|BusLogin)\\.h|network/(MessageQueue|Communication|SocketClient)\\.h)$"
  violations scanned)

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Window sources reach around the controller (${count} includes):\n  ${text}\n"
    "Use the controls of network/controller/api/IWindowControls.h instead.")
endif()
message(STATUS "${scanned} window sources checked; none includes the facade, the services, the store or the send queue")
