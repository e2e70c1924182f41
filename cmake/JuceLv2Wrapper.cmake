# JUCE's LV2 wrapper with the changes in juce-lv2-wrapper.patch, compiled from a patched copy in the build
# folder instead of Debian's module, by the plug-in's LV2 target and by the helper JUCE builds to write the
# bundle's data:
# - An LV2 host may send its time only when it changes, not on every block, and some send none to an input
#   that takes MIDI when they have no MIDI for it (Ardour on an audio track). The wrapper declares an input
#   that takes time alone, after all its own ports, and its play head carries the last position on at its
#   speed; it reads the musical position from the bar and the beat in the bar where a host sends no beat.
# - The wrapper runs the processor's timers on a message thread of its own while hosts create, restore and
#   destroy instances on theirs: that thread now waits while they do.
# Only the three files of the LV2 wrapper are copied; the rest of JUCE stays where Debian puts it.

function(brambleway_use_patched_juce_lv2_wrapper)
    get_target_property(modules juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(original "${modules}/juce_audio_plugin_client")
    set(patch_file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-lv2-wrapper.patch")
    set(patched_modules "${CMAKE_BINARY_DIR}/juce-lv2")
    set(staging "${CMAKE_BINARY_DIR}/juce-lv2-staging")
    set(files juce_audio_plugin_client_LV2.cpp LV2/juce_LV2_Client.cpp LV2/juce_LV2TurtleDumpProgram.cpp)

    find_program(PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${staging}")
    foreach(file IN LISTS files)
        # Debian's sources end their lines in CR LF, the patch in LF.
        file(READ "${original}/${file}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${staging}/${file}" "${text}")
    endforeach()
    execute_process(COMMAND ${PATCH_PROGRAM} --quiet --forward -p1 -d "${staging}" -i "${patch_file}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${patch_file} does not apply to JUCE's LV2 wrapper in ${original}")
    endif()
    # Files that did not change keep their time stamps: configuring again rebuilds nothing.
    file(MAKE_DIRECTORY "${patched_modules}/juce_audio_plugin_client/LV2")
    foreach(file IN LISTS files)
        file(COPY_FILE "${staging}/${file}" "${patched_modules}/juce_audio_plugin_client/${file}"
            ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${staging}")
    list(TRANSFORM files PREPEND "${original}/" OUTPUT_VARIABLE originals)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_file} ${originals})

    set_target_properties(juce_audio_plugin_client_LV2 PROPERTIES
        INTERFACE_SOURCES "${patched_modules}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    # Where JUCE's LV2 helper finds its source.
    set_target_properties(juce_audio_plugin_client PROPERTIES INTERFACE_JUCE_MODULE_PATH "${patched_modules}")
endfunction()
