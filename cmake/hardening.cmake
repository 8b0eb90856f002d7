# Debian's hardening for every build but the fuzzing one (whose sanitizers do the
# checking there): fortified libc calls, stack protector, format checks, relro
# with bind-now; PIE is the compiler's default. Taken from dpkg-buildflags, so
# each architecture gets what Debian gives it, and only what hardening=+all adds
# over hardening=-all: its -O2 -g and path maps stay the build type's business.
# The tests thus run the code exactly as the package ships it.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

function(pawlane_hardening_flags kind out)
  foreach(mode on off)
    if(mode STREQUAL "on")
      set(option hardening=+all)
    else()
      set(option hardening=-all)
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${option}
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${result})")
    endif()
    separate_arguments(flags_${mode} UNIX_COMMAND "${flags}")
  endforeach()
  if(flags_off)
    list(REMOVE_ITEM flags_on ${flags_off})
  endif()
  set(${out} ${flags_on} PARENT_SCOPE)
endfunction()

pawlane_hardening_flags(CPPFLAGS hardening_cppflags)
pawlane_hardening_flags(CXXFLAGS hardening_cxxflags)
pawlane_hardening_flags(LDFLAGS hardening_ldflags)
string(JOIN " " shown ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags})
message(STATUS "Hardening: ${shown}")
# Fortify needs the optimizer; without it glibc warns in every file.
foreach(flag ${hardening_cppflags})
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
endforeach()
add_compile_options(${hardening_cxxflags})
add_link_options(${hardening_ldflags})
