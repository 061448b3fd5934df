# The settings a target gets for the set of Qt modules it compiles against.
#
# Code built against QtTest (the tests and their helpers) carries line tables
# only (-g1) where the build type asks for debug information with
# optimisation: a backtrace still names each function, file and line, and
# the code made is the same, while the test programs compile and link much
# faster. The programs and their libraries keep full debug information; a
# Debug build gives the tests theirs.

# vog_qt_modules(<target> <out>): the Qt modules whose macros the target's
# sources are compiled with: those it links, and those the libraries it
# links pass on (not those they only link, $<LINK_ONLY:...>).
function(vog_qt_modules target out)
    set(modules)
    set(seen)
    get_target_property(pending ${target} LINK_LIBRARIES)
    while(pending)
        list(POP_FRONT pending item)
        if(item IN_LIST seen OR item MATCHES "^\\$<" OR NOT TARGET "${item}")
            continue()
        endif()
        list(APPEND seen ${item})
        if(item MATCHES "^Qt5::(.+)$")
            list(APPEND modules ${CMAKE_MATCH_1})
        endif()
        get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
        if(passed)
            list(APPEND pending ${passed})
        endif()
    endwhile()
    list(SORT modules)
    set(${out} ${modules} PARENT_SCOPE)
endfunction()

# vog_targets_below(<folder> <out>): the targets made in the folder and in
# the folders below it.
function(vog_targets_below folder out)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder ${subfolders})
        vog_targets_below(${subfolder} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# vog_finish_qt_targets(): gives every target of the project that compiles
# against QtTest its line tables. Called once, after every target is made.
function(vog_finish_qt_targets)
    vog_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        vog_qt_modules(${target} modules)
        if("Test" IN_LIST modules)
            target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
        endif()
    endforeach()
endfunction()
