# The program's libraries stand in layers, each in a folder of its own:
#     app -> launcher -> controls -> imaging -> framework
# A header is included by its folder and name ("framework/Wnd.h"). Each folder's headers are reached
# through an include root of its own, <build>/include/<folder>, which holds that folder alone (as
# headers that forward to the sources), and a library links only the libraries below it. So a source
# file sees the headers of its own library and of the libraries below, and an include of anything
# else (a higher layer, the program's resource ids) fails to build.
#
# In the Windows trees every layer is also built as <name>_counted, with FW_LIVE_COUNTS defined, and
# linked to the counted layers below it: the test programs link those and read the class library's
# live-object counts (framework/LiveCounts.h). The shipping program links the plain libraries, which
# count nothing.

# Writes the include root of the current source folder and stores its path in out_var.
function(layer_include_root out_var)
    get_filename_component(_folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    set(_root "${CMAKE_BINARY_DIR}/include/${_folder}")
    file(GLOB _headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    set(_made "")
    foreach(_header IN LISTS _headers)
        get_filename_component(_name "${_header}" NAME)
        set(_forward "${_root}/${_folder}/${_name}")
        # Written only when its text changes, so a new configure rebuilds nothing.
        file(CONFIGURE OUTPUT "${_forward}" CONTENT "#include \"${_header}\"\n" @ONLY)
        list(APPEND _made "${_forward}")
    endforeach()
    # A header that was removed or renamed must not stay reachable.
    file(GLOB _present "${_root}/${_folder}/*.h")
    foreach(_old IN LISTS _present)
        if(NOT _old IN_LIST _made)
            file(REMOVE "${_old}")
        endif()
    endforeach()
    set(${out_var} "${_root}" PARENT_SCOPE)
endfunction()

# add_layer(<name> [BELOW <library>...])
#   Gives the library <name>, made by add_library in the current folder, the folder's include root
#   and links it to the libraries below it (layers, or system and portable libraries). In the Windows
#   trees it also makes <name>_counted from the same sources.
function(add_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 L "" "" "BELOW")
    layer_include_root(_root)
    target_include_directories(${name} PUBLIC "${_root}")
    target_link_libraries(${name} PUBLIC ${L_BELOW})
    if(NOT WIN32)
        return()
    endif()
    get_target_property(_sources ${name} SOURCES)
    get_target_property(_type ${name} TYPE)
    string(REPLACE "_LIBRARY" "" _type "${_type}")
    add_library(${name}_counted ${_type} EXCLUDE_FROM_ALL ${_sources})
    target_include_directories(${name}_counted PUBLIC "${_root}")
    target_compile_definitions(${name}_counted PUBLIC FW_LIVE_COUNTS)
    set(_below "")
    foreach(_lib IN LISTS L_BELOW)
        if(TARGET ${_lib}_counted)
            list(APPEND _below ${_lib}_counted)
        else()
            list(APPEND _below ${_lib})
        endif()
    endforeach()
    target_link_libraries(${name}_counted PUBLIC ${_below})
endfunction()
