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
