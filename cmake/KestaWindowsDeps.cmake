# The history's libraries in the Windows cross-build, from the folder scripts/windows_deps.sh
# fills: SQLite's amalgamation compiled here into a static library, and the cross-built libpq.
# Defines SQLite::SQLite3 and PostgreSQL::PostgreSQL like the Linux packages' CMake modules, or
# nothing when the folder is not ready. SQLite is C: the project enables C for this build.
function(kesta_windows_history_libraries deps)
  if(NOT EXISTS "${deps}/sqlite/sqlite3.c" OR NOT EXISTS "${deps}/libpq/lib/libpq_static.a")
    return()
  endif()
  add_library(kesta_sqlite3 STATIC "${deps}/sqlite/sqlite3.c")
  target_include_directories(kesta_sqlite3 SYSTEM PUBLIC "${deps}/sqlite")
  # As Debian builds its library: threads serialized by SQLite itself, no extension loading.
  target_compile_definitions(kesta_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_FTS5 SQLITE_ENABLE_DBSTAT_VTAB SQLITE_DEFAULT_FOREIGN_KEYS=0)
  target_compile_options(kesta_sqlite3 PRIVATE -w)
  add_library(SQLite::SQLite3 ALIAS kesta_sqlite3)

  add_library(PostgreSQL::PostgreSQL INTERFACE IMPORTED GLOBAL)
  target_include_directories(PostgreSQL::PostgreSQL SYSTEM INTERFACE "${deps}/libpq/include")
  # libpq takes helpers from PostgreSQL's common and port code; Winsock and SSPI from Windows.
  target_link_libraries(PostgreSQL::PostgreSQL INTERFACE "${deps}/libpq/lib/libpq_static.a"
    "${deps}/libpq/lib/libpgcommon_shlib.a" "${deps}/libpq/lib/libpgport_shlib.a" ws2_32 secur32 shell32)
endfunction()
