# Fails when a source outside the store includes the store's SQL layer or
# its tables: the connection, statements, rows, the schema and the table
# classes. The rest of the client reaches the account database only through
# the data centre's operations (model/store/DataCenter.h) and the upgrade's
# result (model/store/SchemaUpgradeResult.h).
#
#   cmake -DROOT=<source root> -DFOLDERS="services;network;..." -P CheckStoreIncludes.cmake

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "ROOT and FOLDERS are required")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ScanForbiddenIncludes.cmake)

scan_forbidden_includes("${ROOT}" "${FOLDERS}" "h;hpp;cpp"
  "^model/store/(AccountStore|ContactTables|DbTransaction|GroupTable|LikePattern|ListText|LocalDatabase|LocalSchema|MessageTables|RecordTables|SchemaUpgrade|SqlStatement|StoreRows)\\.h$"
  violations scanned)

if(violations)
  list(JOIN violations "\n  " text)
  list(LENGTH violations count)
  message(FATAL_ERROR "Sources reach around the data centre into the store (${count} includes):\n  ${text}\n"
    "Use the operations of model/store/DataCenter.h instead.")
endif()
message(STATUS "${scanned} sources checked; none includes the store's SQL layer or tables")
