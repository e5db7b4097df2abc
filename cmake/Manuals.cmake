# The manual pages, orrelin(1) and OrrelinSensors(1), from their scdoc sources in docs/man/.
# Built gzipped, as Debian installs manual pages; `man` reads them so anywhere.
#
# orrelin_add_manuals(<scdoc> <output folder>) defines the target orrelin_manuals and the
# variable ORRELIN_MANUAL_FILES (the .gz files).
function(orrelin_add_manuals scdoc output_dir)
    set(pages orrelin OrrelinSensors)
    set(outputs)
    foreach(page IN LISTS pages)
        set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.scd)
        set(roff ${output_dir}/${page}.1)
        # scdoc reads standard input; gzip -n leaves out the name and time, so the page is the
        # same from build to build.
        add_custom_command(OUTPUT ${roff}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
            COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${scdoc} ${source} ${roff}
            COMMAND gzip -9 -n -f -k ${roff}
            DEPENDS ${source}
            COMMENT "Writing the manual page ${page}(1)"
            VERBATIM)
        list(APPEND outputs ${roff}.gz)
    endforeach()
    add_custom_target(orrelin_manuals ALL DEPENDS ${outputs})
    set(ORRELIN_MANUAL_FILES ${outputs} PARENT_SCOPE)
endfunction()
