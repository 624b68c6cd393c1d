# The 32-bit build's compiler makes 32-bit code only. A program that must be 64-bit in that build
# too (the dump program, a test double) is made by a stand-alone project with the 64-bit toolchain,
# configured and built as one step of the build:
#   prt_add_sixty_four_bit_project(TARGET SOURCE_DIR OUTPUT_VARIABLE OUTPUT_DIR)
# OUTPUT_VARIABLE is the cache variable through which the project is told where its program goes.
function(prt_add_sixty_four_bit_project target source_dir output_variable output_dir)
  include(ExternalProject)
  ExternalProject_Add(${target}
    SOURCE_DIR ${source_dir}
    BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/x64
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-x86_64-w64-mingw32.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DPRT_WERROR=${PRT_WERROR}
      -D${output_variable}=${output_dir}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endfunction()
