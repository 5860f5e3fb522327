# qvx_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
#
# One GoogleTest program; each TEST becomes its own CTest test. Tests run with
# HOME and the XDG folders inside the build tree (never the developer's own),
# under LC_ALL=C.UTF-8, and know where the bridge executable is through
# QVX_BRIDGE. Tests labelled "integration" need the throwaway MariaDB server
# that scripts/test.sh starts (its settings arrive through the environment).
function(qvx_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${QVX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home})
  set(env
    "HOME=${home}"
    "XDG_CONFIG_HOME=${home}/.config"
    "XDG_DATA_HOME=${home}/.local/share"
    "XDG_CACHE_HOME=${home}/.cache"
    "LC_ALL=C.UTF-8"
    "QVX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "QVX_BRIDGE=${CMAKE_BINARY_DIR}/quorvex-bridge")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
  # gtest_discover_tests passes list-valued properties on as separate words,
  # so the environment is set by a script that runs after the discovered
  # tests are known.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_script}
    "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()
