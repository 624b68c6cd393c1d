# The Ravik target, shared by the 64-bit build and the stand-alone project in x64/.
add_executable(Ravik ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/full_dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ravik_arguments.cpp ${CMAKE_CURRENT_LIST_DIR}/../sysinfo/minidump_check.cpp)
# It shares base's owners and the dump check with the tool, but links neither library (the 32-bit
# build makes it in a project of its own), so it sees only those two folders.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/layers.cmake)
prt_layer_include_dir(base ravik_base_include_dir)
prt_layer_include_dir(sysinfo ravik_sysinfo_include_dir)
target_include_directories(Ravik PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${ravik_base_include_dir} ${ravik_sysinfo_include_dir})
target_link_options(Ravik PRIVATE -municode)
target_link_libraries(Ravik PRIVATE dbghelp)
set_target_properties(Ravik PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PRT_RAVIK_OUTPUT_DIR})
prt_split_debug_info(Ravik)
