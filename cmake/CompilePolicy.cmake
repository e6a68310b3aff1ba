# One place for the compile policy that every Kestrova target links:
# language level, warnings (errors by default) and the sanitizer build.
add_library(kestrova_policy INTERFACE)
target_compile_features(kestrova_policy INTERFACE cxx_std_20)
target_compile_options(kestrova_policy INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(KESTROVA_WERROR)
  target_compile_options(kestrova_policy INTERFACE -Werror)
endif()
if(KESTROVA_SANITIZE)
  set(_kestrova_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(kestrova_policy INTERFACE ${_kestrova_sanitizers})
  target_link_options(kestrova_policy INTERFACE ${_kestrova_sanitizers})
endif()
