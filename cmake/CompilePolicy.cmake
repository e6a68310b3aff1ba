# One place for the compile policy that every Kestrova target links:
# language level, warnings (errors by default) and the sanitizer build.
add_library(kestrova_policy INTERFACE)
target_compile_features(kestrova_policy INTERFACE cxx_std_20)
target_compile_options(kestrova_policy INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough -Wold-style-cast)
if(KESTROVA_WERROR)
  target_compile_options(kestrova_policy INTERFACE -Werror)
endif()
if(KESTROVA_SANITIZE)
  set(_kestrova_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(kestrova_policy INTERFACE ${_kestrova_sanitizers})
  target_link_options(kestrova_policy INTERFACE ${_kestrova_sanitizers})
endif()

# The policy of our Qt code, linked privately by every library and program
# that holds it: no keyword macros (signals, slots, emit), which would turn
# an ordinary name in any header into Qt syntax, and no implicit conversion
# of a char text to QString, so every text says which encoding it is in.
add_library(kestrova_qt_policy INTERFACE)
target_compile_definitions(kestrova_qt_policy INTERFACE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII)
