# The viewer must fill the code zone exactly; anything else would move every address after it.
# The zone's size is CODE_ZONE_BYTES of the generated layout.inc, from src/image/layout.h.
file(STRINGS ${LAYOUT_INC} sizeLine REGEX "^CODE_ZONE_BYTES equ 0x[0-9A-F]+$")
if(NOT sizeLine)
  message(FATAL_ERROR "${LAYOUT_INC} names no CODE_ZONE_BYTES")
endif()
string(REGEX REPLACE "^CODE_ZONE_BYTES equ " "" size "${sizeLine}")
math(EXPR size "${size}")
file(SIZE ${FILE} actual)
if(NOT actual EQUAL size)
  message(FATAL_ERROR "${FILE} is ${actual} bytes; the code zone is ${size}")
endif()
