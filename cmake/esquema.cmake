# The schema scripts of sql/ become part of the program's text: one assembler file with an
# .incbin per script and a table of {name, start, end} that src/db/esquema.cpp reads.
include_guard(GLOBAL)

function(zulk_esquema_incrustar)
  file(GLOB guiones CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sql/*.sql)
  list(SORT guiones)
  set(asm "    .section .rodata\n")
  set(tabla "")
  set(i 0)
  foreach(guion ${guiones})
    get_filename_component(nombre ${guion} NAME)
    string(APPEND asm
      "zulk_sql_nombre_${i}:\n    .asciz \"${nombre}\"\n"
      "zulk_sql_inicio_${i}:\n    .incbin \"${guion}\"\n"
      "zulk_sql_fin_${i}:\n    .byte 0\n")
    string(APPEND tabla "    .quad zulk_sql_nombre_${i}, zulk_sql_inicio_${i}, zulk_sql_fin_${i}\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm
    "    .section .data.rel.ro\n"
    "    .balign 8\n"
    "    .global zulk_guiones_sql\n"
    "zulk_guiones_sql:\n${tabla}"
    "    .quad 0, 0, 0\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  set(salida ${CMAKE_BINARY_DIR}/guiones_sql.S)
  file(WRITE ${salida}.in "${asm}")
  configure_file(${salida}.in ${salida} COPYONLY)  # touched only when the list changes
  # .incbin is invisible to the compiler's dependency scan: name the scripts here.
  set_source_files_properties(${salida} PROPERTIES OBJECT_DEPENDS "${guiones}")
  target_sources(zulk_nucleo PRIVATE ${salida})
endfunction()
