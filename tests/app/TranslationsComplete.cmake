# Fails while a text of the viewer has no finished English translation, or
# the translation file holds a text the viewer no longer has: lupdate reads
# the sources into a copy of the file and marks both.
#   cmake -DLUPDATE=... -DSOURCES=<app folder> -DTS=<file> -DWORK=<folder> -P TranslationsComplete.cmake
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
file(COPY_FILE ${TS} ${copy})
execute_process(
    COMMAND ${LUPDATE} ${SOURCES} -extensions cpp,h -locations none -source-language tr_TR
            -ts ${copy}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${status}):\n${output}")
endif()
file(READ ${copy} updated)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"(unfinished|vanished|obsolete)\"[^<]*" open "${updated}")
if(open)
    list(LENGTH open count)
    string(REPLACE ";" "\n" shown "${open}")
    message(FATAL_ERROR "${count} text(s) of ${TS} are untranslated or no longer used:\n${shown}\n"
                        "Run the target update_translations and translate them.")
endif()
message(STATUS "every text of ${TS} is translated")
