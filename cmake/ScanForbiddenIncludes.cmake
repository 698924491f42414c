# Shared scan of the include-rule checks: collects every line of the sources
# under ROOT/<folder> (for each folder and file extension given) that matches
# PATTERN, as "<relative path>: <line>", and counts the sources read.
#
#   scan_forbidden_includes(<root> "<folders>" "<extensions>" <pattern>
#                           <violations variable> <scanned variable>)

function(scan_forbidden_includes root folders extensions pattern out_violations out_scanned)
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
      file(STRINGS "${source}" lines REGEX "${pattern}")
      foreach(line IN LISTS lines)
        file(RELATIVE_PATH relative "${root}" "${source}")
        string(STRIP "${line}" line)
        list(APPEND violations "${relative}: ${line}")
      endforeach()
    endforeach()
  endforeach()
  set(${out_violations} "${violations}" PARENT_SCOPE)
  set(${out_scanned} "${scanned}" PARENT_SCOPE)
endfunction()
