# Shared compile settings for every target of the project.

set(VELTA_WARNINGS -Wall -Wextra)
# Clang checks which lock guards which state (foundation/ThreadAnnotations.h).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND VELTA_WARNINGS -Wthread-safety)
endif()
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
  set_property(GLOBAL APPEND PROPERTY VELTA_LIBRARIES ${name})
  # What the library links besides the project's own libraries, named here
  # where its folder's packages are found: velta_link_program links it.
  add_library(${name}_deps INTERFACE)
  foreach(item IN LISTS ARG_PUBLIC_LIBS ARG_PRIVATE_LIBS)
    if(item MATCHES "^(\\$<|-)")
      target_link_libraries(${name}_deps INTERFACE ${item})
    else()
      target_link_libraries(${name}_deps INTERFACE $<$<NOT:$<TARGET_EXISTS:${item}_deps>>:${item}>)
    endif()
  endforeach()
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
  if(VELTA_SHARED_LIBS AND VELTA_STATIC_PROGRAM)
    # The program holds the libraries' code itself (velta_link_program):
    # the plug-in holds what the program lacks and takes the rest from it.
    add_library(${name}_code OBJECT ${ARG_SOURCES})
    target_compile_options(${name}_code PRIVATE ${VELTA_WARNINGS})
    target_link_libraries(${name}_code PRIVATE ${ARG_LIBS})
    target_include_directories(${name}_code PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name}_code PRIVATE VELTA_VERSION="${PROJECT_VERSION}")
    set_target_properties(${name}_code PROPERTIES CXX_VISIBILITY_PRESET hidden)
    velta_unity(${name}_code ${ARG_SOURCES})
    add_library(${name} MODULE $<TARGET_OBJECTS:${name}_code>)
    set_target_properties(${name} PROPERTIES PREFIX "lib" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/ui/shell)
    set_property(GLOBAL APPEND PROPERTY VELTA_PLUGINS ${name})
    set_property(TARGET ${name} PROPERTY VELTA_PLUGIN_LIBS ${ARG_LIBS})
    add_dependencies(velta ${name})
  elseif(VELTA_SHARED_LIBS)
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

# _velta_closure(<libs var> <items>...): the project's libraries that the
# items need, directly or through others, each after those it needs: linked
# in this order, a library's static objects are made before those of the
# libraries above it, as when each was a shared library of its own.
function(_velta_closure libs_var)
  get_property(project_libs GLOBAL PROPERTY VELTA_LIBRARIES)
  set(libs "")
  set(visiting "")
  foreach(item IN LISTS ARGN)
    _velta_visit(${item})
  endforeach()
  set(${libs_var} ${libs} PARENT_SCOPE)
endfunction()

function(_velta_visit item)
  # "::@" marks what another folder linked.
  if(item MATCHES "^::@" OR NOT item IN_LIST project_libs OR item IN_LIST libs OR item IN_LIST visiting)
    return()
  endif()
  list(APPEND visiting ${item})
  get_target_property(type ${item} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(deps ${item} LINK_LIBRARIES)
  endif()
  if(deps)
    foreach(dep IN LISTS deps)
      _velta_visit(${dep})
    endforeach()
  endif()
  list(APPEND libs ${item})
  set(libs ${libs} PARENT_SCOPE)
endfunction()

# _velta_link_code(<target> <libs>...): links the libraries' object files
# into the target, and what they link besides the project's libraries.
function(_velta_link_code target)
  foreach(lib IN LISTS ARGN)
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    endif()
    target_link_libraries(${target} PRIVATE ${lib}_deps)
  endforeach()
endfunction()

# velta_link_program(): with VELTA_STATIC_PROGRAM, the program is linked from
# the object files of its own libraries (the same ones the shared libraries
# are made of, so nothing is compiled twice) instead of loading some thirty
# of them at every start: the loader maps, relocates and searches fewer
# objects. The tests keep loading the shared libraries. The program exports
# its symbols for its plug-ins, which take from it what it holds. Called once
# every folder has made its targets.
function(velta_link_program)
  if(NOT (VELTA_SHARED_LIBS AND VELTA_STATIC_PROGRAM) OR NOT TARGET velta)
    return()
  endif()
  get_target_property(main_libs velta_main LINK_LIBRARIES)
  _velta_closure(program_libs ${main_libs})
  _velta_link_code(velta ${program_libs})
  target_sources(velta PRIVATE $<TARGET_OBJECTS:velta_main>)
  set_target_properties(velta PROPERTIES ENABLE_EXPORTS ON)
  # Its own addresses (some thirteen thousand) packed into a short table the
  # loader reads at every start.
  target_link_options(velta PRIVATE -Wl,-O1 -Wl,-z,pack-relative-relocs)
  get_property(plugins GLOBAL PROPERTY VELTA_PLUGINS)
  foreach(plugin IN LISTS plugins)
    get_target_property(plugin_libs ${plugin} VELTA_PLUGIN_LIBS)
    _velta_closure(libs ${plugin_libs})
    list(REMOVE_ITEM libs ${program_libs})
    _velta_link_code(${plugin} ${libs})
  endforeach()
endfunction()
