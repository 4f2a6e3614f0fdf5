# embed_binary(OUTPUT out.cpp INPUT file.bin FUNCTION name)
# Writes a C++ file defining `std::span<const std::uint8_t> selfview::embedded::NAME()` with the
# file's bytes, regenerated whenever the file changes.
set(SELFVIEW_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedScript.cmake)

function(embed_binary)
  cmake_parse_arguments(EMBED "" "OUTPUT;INPUT;FUNCTION" "DEPENDS" ${ARGN})
  add_custom_command(
    OUTPUT ${EMBED_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${EMBED_INPUT} -DOUTPUT=${EMBED_OUTPUT} -DFUNCTION=${EMBED_FUNCTION}
            -P ${SELFVIEW_EMBED_SCRIPT}
    DEPENDS ${EMBED_INPUT} ${SELFVIEW_EMBED_SCRIPT} ${EMBED_DEPENDS}
    COMMENT "Embedding ${EMBED_INPUT}"
    VERBATIM)
endfunction()
