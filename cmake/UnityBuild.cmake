# SPDX-License-Identifier: GPL-3.0-or-later
# corvelle_unity_build(<target> <batch size>): compiles the target's C++ sources that many to a
# translation unit, as CMake's UNITY_BUILD does, but through files that include each source by
# its path relative to the file itself. CMake's own files name each source by its absolute path,
# which then stands in the preprocessed text (line markers, every __FILE__ of an assertion) and
# keeps the compiler cache (cmake/CompilerCache.cmake) from reusing a result compiled in another
# clone; with relative paths, and the compiler called with relative paths (ccache's base_dir),
# two clones compile the same text.
#
# Sources with SKIP_UNITY_BUILD_INCLUSION stay objects of their own. The batches, and the order
# within them, are those of UNITY_BUILD with the same batch size.
include_guard(GLOBAL)

function(corvelle_unity_build target batch_size)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(batched)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    list(APPEND batched ${source})
  endforeach()

  set(unity_sources)
  set(content "")
  set(in_batch 0)
  set(index 0)
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH relative ${unity_dir} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL batch_size)
      set(in_batch 0)
    endif()
    list(LENGTH batched count)
    list(FIND batched ${source} position)
    math(EXPR last "${count} - 1")
    if(in_batch EQUAL 0 OR position EQUAL last)
      set(unity_source ${unity_dir}/unity_${index}.cpp)
      # Written only when it changes, so that a new configure run rebuilds nothing.
      file(CONFIGURE OUTPUT ${unity_source} CONTENT "/* generated: cmake/UnityBuild.cmake */\n${content}")
      list(APPEND unity_sources ${unity_source})
      set(content "")
      math(EXPR index "${index} + 1")
    endif()
  endforeach()

  # The sources stay in the target (for IDEs and for AUTOMOC) but are compiled through the batches.
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${unity_sources})
endfunction()
