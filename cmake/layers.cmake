# Layers: every folder of src/ is built as a library of its own that sees, on its include path,
# only its own folder and the folders of the libraries it links. An include of a folder it does not
# link then fails to compile, so the one-way dependencies between folders hold by construction
# (scripts/check-layering prints them).
#
# Includes are written from src/ ("base/x.h"), so pointing a library at src/ would show it every
# folder. Each folder gets instead a folder of its own in the build tree holding a single link,
# named like the folder, to src/<folder>; that folder is the library's include directory.
include_guard(GLOBAL)

# Sets out_var to the include directory that shows only src/<folder>.
function(prt_layer_include_dir folder out_var)
  get_filename_component(source_folder "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/${folder}" ABSOLUTE)
  set(dir ${CMAKE_BINARY_DIR}/layers/${folder})
  set(link ${dir}/${folder})
  if(NOT IS_DIRECTORY ${link})
    file(MAKE_DIRECTORY ${dir})
    file(REMOVE ${link})
    file(CREATE_LINK ${source_folder} ${link} SYMBOLIC RESULT result)
    if(NOT result STREQUAL "0" AND CMAKE_HOST_WIN32)
      # Windows makes symbolic links only with developer mode or elevation; a junction serves a
      # folder just as well and needs neither. (A copy would not do: the build would compile
      # yesterday's headers.)
      file(TO_NATIVE_PATH ${link} native_link)
      file(TO_NATIVE_PATH ${source_folder} native_target)
      execute_process(COMMAND cmd /c mklink /J ${native_link} ${native_target}
        RESULT_VARIABLE junction_result OUTPUT_QUIET ERROR_QUIET)
      if(junction_result EQUAL 0)
        set(result 0)
      endif()
    endif()
    if(NOT result STREQUAL "0")
      message(FATAL_ERROR "Cannot link ${link} to ${source_folder}: ${result}")
    endif()
  endif()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

# A static library prt_<folder> of the given sources, whose users see src/<folder>. Its links to
# the folders below it are declared beside its sources: PUBLIC for the folders its headers include,
# PRIVATE for those only its sources include.
function(prt_add_layer folder)
  add_library(prt_${folder} STATIC ${ARGN})
  prt_layer_include_dir(${folder} include_dir)
  target_include_directories(prt_${folder} PUBLIC ${include_dir})
endfunction()
