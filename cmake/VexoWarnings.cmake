# Common compile settings for every target of the project.
add_library(vexo_options INTERFACE)
target_compile_options(vexo_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(VEXO_WERROR)
  target_compile_options(vexo_options INTERFACE -Werror)
endif()
if(VEXO_SANITIZE)
  target_compile_options(vexo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(vexo_options INTERFACE -fsanitize=address,undefined)
endif()
if(VEXO_FUZZ)
  target_compile_options(vexo_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(vexo_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(vexo_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
