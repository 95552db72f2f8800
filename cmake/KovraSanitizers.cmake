# The test build runs everything under ASan and UBSan; a UBSan report fails the test. The fuzz build
# adds the fuzzers' coverage instrumentation to every library, so that one clang tree can build both
# the unit tests and the fuzz targets (only these link the fuzzer itself).
if(KOVRA_SANITIZE OR KOVRA_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KOVRA_SANITIZE)
  add_compile_options(-fno-sanitize-recover=undefined)
endif()
if(KOVRA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Test and benchmark programs call the libraries but are not fuzzed: their own code (compiled in this
# folder and below) goes without the coverage instrumentation.
macro(kovra_no_fuzzer_coverage)
  get_directory_property(options COMPILE_OPTIONS)
  list(REMOVE_ITEM options -fsanitize=fuzzer-no-link)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
endmacro()
