# The code zone is exactly 1388 bytes; anything else would move every address after it.
file(SIZE ${FILE} actual)
if(NOT actual EQUAL SIZE)
  message(FATAL_ERROR "${FILE} is ${actual} bytes; the code zone is ${SIZE}")
endif()
