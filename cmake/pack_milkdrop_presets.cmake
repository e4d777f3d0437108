# Packs a folder of Milkdrop presets into the archive the program ships: every ".milk" file under
# its own relative path, and every texture picture flat in "textures/".
#   cmake -DPRESETS=<folder> -DSTAGE=<work folder> -DOUTPUT=<file.tar.xz> -P pack_milkdrop_presets.cmake
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/textures")
file(GLOB_RECURSE found RELATIVE "${PRESETS}" "${PRESETS}/*")
list(SORT found)
foreach(relative IN LISTS found)
    string(TOLOWER "${relative}" lower)
    get_filename_component(name "${relative}" NAME)
    if(lower MATCHES "\\.milk$")
        get_filename_component(folder "${STAGE}/${relative}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${PRESETS}/${relative}" "${STAGE}/${relative}")
    elseif(lower MATCHES "\\.(jpg|jpeg|png|bmp|tga|dds)$")
        file(COPY_FILE "${PRESETS}/${relative}" "${STAGE}/textures/${name}")
    endif()
endforeach()
file(GLOB top RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT top)
get_filename_component(output_folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_folder}")
execute_process(COMMAND ${CMAKE_COMMAND} -E chdir "${STAGE}"
    ${CMAKE_COMMAND} -E tar cJf "${OUTPUT}.tmp" --format=gnutar --mtime=1970-01-01 ${top}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Packing the Milkdrop presets failed: ${failed}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
