# add_resource_library(<name> <root> <folder>...): a static library whose
# embedded_resources() (src/shell/resource_bundle.h) holds every file under
# <root>/<folder>..., generated at build time and again whenever one of the
# files changes.
set(RESOURCE_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_resources.cmake)

function(add_resource_library name root)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set(inputs)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root}/${folder}/*")
    list(APPEND inputs ${found})
  endforeach()
  list(JOIN ARGN "," names)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DNAMES=${names} -DOUTPUT=${output}
            -P ${RESOURCE_GENERATOR}
    DEPENDS ${inputs} ${RESOURCE_GENERATOR}
    COMMENT "Embedding ${names}"
    VERBATIM)
  add_library(${name} STATIC ${output})
endfunction()
