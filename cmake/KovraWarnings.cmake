# Warning flags shared by every target of the project.
add_library(kovra_warnings INTERFACE)
target_compile_options(kovra_warnings INTERFACE
  -Wall -Wextra -Wformat=2 -Werror=format-security -Wno-unused-parameter)
# GCC 12 also warns about the members a designated initializer leaves to their defaults; clang still
# reports an initializer list that misses a member.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kovra_warnings INTERFACE -Wno-missing-field-initializers)
endif()
