# Warning flags shared by every target of the project.
add_library(kovra_warnings INTERFACE)
target_compile_options(kovra_warnings INTERFACE
  -Wall -Wextra -Wformat=2 -Werror=format-security -Wno-unused-parameter)
