# The built page is packed into one blob and linked into the program with .incbin.
add_executable(empaquetar_pagina cmake/empaquetar_pagina.cpp)

set(dist ${CMAKE_BINARY_DIR}/dist)
set(blob ${CMAKE_BINARY_DIR}/pagina.blob)
if(ZULK_PAGINA)
  find_program(NPM npm REQUIRED)
  file(GLOB_RECURSE pagina_fuentes CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/src/* ${CMAKE_SOURCE_DIR}/web/public/*)
  set(pagina_config
    ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/package.json
    ${CMAKE_SOURCE_DIR}/web/package-lock.json ${CMAKE_SOURCE_DIR}/web/vite.config.ts
    ${CMAKE_SOURCE_DIR}/web/tsconfig.json ${CMAKE_SOURCE_DIR}/web/tsconfig.node.json
    ${CMAKE_SOURCE_DIR}/CMakeLists.txt)
  add_custom_command(
    OUTPUT ${dist}/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist}
    COMMAND ${NPM} run --silent build -- --outDir ${dist} --emptyOutDir
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web
    DEPENDS ${pagina_fuentes} ${pagina_config}
    COMMENT "Building the page"
    VERBATIM)
  add_custom_command(
    OUTPUT ${blob}
    COMMAND empaquetar_pagina ${dist} ${blob}
    DEPENDS empaquetar_pagina ${dist}/index.html
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${blob}
    COMMAND empaquetar_pagina --vacia ${blob}
    DEPENDS empaquetar_pagina
    VERBATIM)
endif()

set(pagina_asm ${CMAKE_BINARY_DIR}/pagina.S)
file(WRITE ${pagina_asm}.in
  "    .section .rodata\n"
  "    .balign 16\n"
  "    .global zulk_pagina_inicio\n"
  "    .global zulk_pagina_fin\n"
  "zulk_pagina_inicio:\n"
  "    .incbin \"${blob}\"\n"
  "zulk_pagina_fin:\n"
  "    .byte 0\n"
  "    .section .note.GNU-stack,\"\",@progbits\n")
configure_file(${pagina_asm}.in ${pagina_asm} COPYONLY)
set_source_files_properties(${pagina_asm} PROPERTIES OBJECT_DEPENDS ${blob})
# An object library: weak references alone would not pull an archive member in.
add_library(zulk_pagina OBJECT ${pagina_asm})
add_custom_target(pagina_blob DEPENDS ${blob})
add_dependencies(zulk_pagina pagina_blob)
