# The libraries of the web build under the names the desktop build gets from pkg-config and
# find_package: SDL2, SDL2_mixer and Bullet as scripts/install-web-deps built them for the web,
# and the header-only ones (GLM, nlohmann-json, stb) linked in from the host. The browser brings
# GL itself, so epoxy is an empty target.
set(ROLLCUP_WEB_PREFIX "$ENV{ROLLCUP_WEB_PREFIX}" CACHE PATH "Prefix of the libraries built for the web")
if(NOT EXISTS "${ROLLCUP_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR
    "No web libraries under '${ROLLCUP_WEB_PREFIX}': run scripts/install-web-deps and source the "
    "env.sh it writes (make web does both)")
endif()

function(rollcup_web_library name includes)
  set(libs "")
  foreach(l ${ARGN})
    list(APPEND libs "${ROLLCUP_WEB_PREFIX}/lib/lib${l}.a")
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                                           INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

set(_inc "${ROLLCUP_WEB_PREFIX}/include")
rollcup_web_library(PkgConfig::SDL2 "${_inc};${_inc}/SDL2" SDL2)
rollcup_web_library(PkgConfig::SDL2_MIXER "${_inc}/SDL2" SDL2_mixer SDL2)
rollcup_web_library(PkgConfig::BULLET "${_inc}/bullet" BulletSoftBody BulletDynamics BulletCollision LinearMath)
rollcup_web_library(PkgConfig::EPOXY "")
# emscripten puts its own old SDL headers on the system include path: SDL2's must come first.
set_target_properties(PkgConfig::SDL2 PkgConfig::SDL2_MIXER PROPERTIES SYSTEM FALSE)
rollcup_web_library(nlohmann_json::nlohmann_json "${_inc}")
rollcup_web_library(glm::glm "${_inc}")

# Data errors are exceptions: the web build must be able to catch them.
add_compile_options(-fexceptions)
# Its coroutines live in std::experimental (platform/scene/Coroutine.h), which clang 14 flags.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
