# Installs BUILD_DIR into PREFIX (emptied first), checks the installed layout
# and counts the 12-zone sample with the installed halvora-count, started
# through its link in bin/ so that it has to find its decoder beside itself.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}): ${error}")
endif()

set(expected
    lib/halvora/halvora-count lib/halvora/halvora-decode lib/halvora/harita_12_bolge.png
    bin/halvora-count share/applications/halvora.desktop
    share/icons/hicolor/scalable/apps/halvora.svg share/man/man1/halvora-count.1.gz
    share/doc/halvora/copyright)
if(WITH_GUI)
    list(APPEND expected lib/halvora/halvora bin/halvora share/man/man1/halvora.1.gz)
endif()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/halvora-count ${PREFIX}/lib/halvora/harita_12_bolge.png
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT output MATCHES "harita_12_bolge.png\t12\n$")
    message(FATAL_ERROR "installed halvora-count answered ${result}: '${output}' '${error}'")
endif()
file(REMOVE_RECURSE ${PREFIX})
