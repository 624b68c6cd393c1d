# The language level, warnings and linking every module of the project is built with; shared by the
# main project and the stand-alone build of the 64-bit dump program (src/dumper/x64).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_compile_options(-Wall -Wextra $<$<BOOL:${PRT_WERROR}>:-Werror>)
if(WIN32)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # Every module carries its own C++ runtime, libgcc and winpthread, so nothing extra ships beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# The debug information of a module goes into MODULE.debug beside it, named in the module by a debug
# link. In the image it is part of what the loader maps at every start (Wine reads the whole image):
# most of each module's size, and a start of the tool that only printed its usage took a sixth
# longer with it. The unwind tables that stack walks read stay in the image.
function(prt_split_debug_info target)
  if(WIN32 AND CMAKE_OBJCOPY)
    set(file $<TARGET_FILE_NAME:${target}>)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${file}.debug ${file}
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}> VERBATIM)
  endif()
endfunction()
