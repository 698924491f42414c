# Shared compile settings for every target of the project.

set(VELTA_WARNINGS -Wall -Wextra)
if(VELTA_WERROR)
  list(APPEND VELTA_WARNINGS -Werror)
endif()

set(VELTA_SANITIZER_FLAGS "")
if(VELTA_SANITIZE)
  set(VELTA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(VELTA_TSAN)
  set(VELTA_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(VELTA_SANITIZER_FLAGS)
  add_compile_options(${VELTA_SANITIZER_FLAGS})
  add_link_options(${VELTA_SANITIZER_FLAGS})
endif()

# velta_unity(<target> <sources>): with VELTA_UNITY, the target's sources are
# compiled in batches of eight. Names private to a file (anonymous namespaces,
# static functions) must then be unique within its library. A file that
# includes X11's headers is compiled on its own: Xlib's macros (None, Status,
# Bool, CursorShape) would leak into the files after it in its batch; so is a
# file that defines one of Qt's test hooks (Q_TEST_...) before Qt's headers,
# which an earlier file of its batch would have read without it (read when
# CMake runs: re-run it after adding such a line to an existing file).
function(velta_unity target)
  if(NOT VELTA_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # gcc warns when a type with a name private to a file (say a test fixture
  # in an anonymous namespace) is used by a class in a file that was
  # included rather than compiled: in a batch every file is included.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    if(path MATCHES "\\.cpp$" AND EXISTS ${path})
      file(STRINGS ${path} x11 REGEX "#include <(X11|xcb)/|^#define Q_TEST_")
      if(x11)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# velta_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library per source folder; the folder's parent is the include root,
# so code includes "foundation/StringUtil.h", "model/User.h" and so on.
# Shared (VELTA_SHARED_LIBS, the default), so the many test programs load
# each library instead of holding a copy of it each; static otherwise.
function(velta_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder that has only just been laid out: a header-less placeholder.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
    return()
  endif()
  if(VELTA_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
    # A library's calls to its own functions bind inside it (as Qt's do), so
    # the loader resolves far fewer symbols by name at every start. Data
    # stays interposable: the program may hold copies of it.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELTA_WARNINGS})
  target_compile_definitions(${name} PUBLIC
    VELTA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  velta_unity(${name} ${ARG_SOURCES})
endfunction()

# velta_plugin(<name> SOURCES ... LIBS ...): a part of the program that only
# some windows use, built as the plug-in lib<name>.so beside the program,
# which loads it when first needed (foundation/PluginLoader.h). Its sources
# export "velta_plugin_init". With static libraries a plug-in would hold
# copies of what the program holds, so the program links LIBS instead and
# puts the factories in place at start (VELTA_LINKED_PLUGINS).
function(velta_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(VELTA_SHARED_LIBS)
    add_library(${name} MODULE ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${VELTA_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE VELTA_VERSION="${PROJECT_VERSION}")
    set_target_properties(${name} PROPERTIES PREFIX "lib" CXX_VISIBILITY_PRESET hidden
      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/ui/shell)
    velta_unity(${name} ${ARG_SOURCES})
    add_dependencies(velta ${name})
  else()
    target_link_libraries(velta_main PUBLIC ${ARG_LIBS})
    target_compile_definitions(velta_main PRIVATE VELTA_LINKED_PLUGINS)
  endif()
endfunction()
