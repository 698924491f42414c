# Shared scan of the include-rule checks.
#
#   scan_forbidden_includes(<root> "<folders>" "<extensions>" <forbidden path regex>
#                           <violations variable> <scanned variable>)
#
# Scans the sources under each folder of <root> (files with the given
# extensions) for includes of files whose root-relative path matches the
# forbidden regex. Each include is
# resolved the way the compiler may find it (next to the source, or from the
# source root) and normalised, so relative paths, "./", "..", doubled
# slashes and angle brackets do not get around a rule. Sets the violations
# variable to "file: line" entries and the scanned variable to the number of
# files read.
function(scan_forbidden_includes root folders extensions forbidden out_violations out_scanned)
  get_filename_component(root "${root}" ABSOLUTE)
  set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
  set(violations "")
  set(scanned 0)
  foreach(folder IN LISTS folders)
    set(globs "")
    foreach(extension IN LISTS extensions)
      list(APPEND globs "${root}/${folder}/*.${extension}")
    endforeach()
    file(GLOB_RECURSE sources ${globs})
    foreach(source IN LISTS sources)
      math(EXPR scanned "${scanned} + 1")
      get_filename_component(source_dir "${source}" DIRECTORY)
      file(RELATIVE_PATH relative "${root}" "${source}")
      file(STRINGS "${source}" lines REGEX "#[ \t]*include")
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "${include_line}")
          continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        set(hit FALSE)
        foreach(base IN ITEMS "${source_dir}" "${root}")
          get_filename_component(resolved "${included}" ABSOLUTE BASE_DIR "${base}")
          file(RELATIVE_PATH resolved "${root}" "${resolved}")
          if(resolved MATCHES "${forbidden}")
            set(hit TRUE)
          endif()
        endforeach()
        if(hit)
          string(STRIP "${line}" line)
          list(APPEND violations "${relative}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out_violations} "${violations}" PARENT_SCOPE)
  set(${out_scanned} "${scanned}" PARENT_SCOPE)
endfunction()
