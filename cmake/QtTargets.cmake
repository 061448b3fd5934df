# The settings a target gets for the set of Qt modules it compiles against.
#
# Code built against QtTest (the tests and their helpers) carries line tables
# only (-g1) where the build type asks for debug information with
# optimisation: a backtrace still names each function, file and line, and
# the code made is the same, while the test programs compile and link much
# faster. The programs and their libraries keep full debug information; a
# Debug build gives the tests theirs.
#
# Precompiled Qt headers (GCC): each target reuses one precompiled header,
# made once for its set of Qt modules by a target of its own
# (vogpch_<modules>), so the Qt headers are read once per set rather than
# once per source file. GCC takes a precompiled header only where the macros
# it was made with (QT_<MODULE>_LIB among them) are those of the source, and
# reads the headers itself where not (-Winvalid-pch says so): a set told
# wrong costs time, never a wrong build. Clang refuses such a header
# outright, so its builds (the fuzz targets) read the headers.

# The headers each module puts in a precompiled header: what most of our
# sources of that module include.
set(VOG_PCH_HEADERS_Core <QtCore/QtCore>)
set(VOG_PCH_HEADERS_Gui <QtGui/QColor> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
    <QtGui/QPixmap>)
set(VOG_PCH_HEADERS_Widgets <QtWidgets/QApplication> <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QPushButton>
    <QtWidgets/QWidget>)
set(VOG_PCH_HEADERS_PrintSupport <QtPrintSupport/QPrinter>)
set(VOG_PCH_HEADERS_Sql <QtSql/QSqlDatabase> <QtSql/QSqlError> <QtSql/QSqlQuery>)
set(VOG_PCH_HEADERS_Network <QtNetwork/QTcpSocket>)
set(VOG_PCH_HEADERS_Xml <QtXml/QDomDocument>)
# QtTest's header reads the widget and GUI parts its macros ask for: it is
# precompiled as each set of modules asks.
set(VOG_PCH_HEADERS_Test <QtTest/QtTest>)
# A set gets its precompiled header from this many sources up: making one
# costs about as much as compiling three sources.
set(VOG_PCH_LEAST_SOURCES 6)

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
# against Qt the settings of its set of modules. Called once, after every
# target is made.
function(vog_finish_qt_targets)
    vog_targets_below(${PROJECT_SOURCE_DIR} targets)
    set(sets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        vog_qt_modules(${target} modules)
        if(NOT modules)
            continue()
        endif()
        string(JOIN "_" set ${modules})
        if(NOT set IN_LIST sets)
            list(APPEND sets ${set})
            set(sources_${set} 0)
            set(targets_${set})
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        math(EXPR sources_${set} "${sources_${set}} + ${count}")
        list(APPEND targets_${set} ${target})
    endforeach()

    set(precompile OFF)
    if(VOG_PRECOMPILE_QT AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_VERSION VERSION_LESS 3.18)
        set(precompile ON)
    endif()
    foreach(set ${sets})
        string(REPLACE "_" ";" modules ${set})
        set(options)
        if("Test" IN_LIST modules)
            set(options $<$<CONFIG:RelWithDebInfo>:-g1>)
        endif()
        foreach(target ${targets_${set}})
            target_compile_options(${target} PRIVATE ${options})
        endforeach()
        if(NOT precompile OR sources_${set} LESS VOG_PCH_LEAST_SOURCES)
            continue()
        endif()
        set(donor vogpch_${set})
        add_library(${donor} OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled.cpp)
        set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        set(headers)
        foreach(module ${modules})
            target_link_libraries(${donor} PRIVATE Qt5::${module})
            list(APPEND headers ${VOG_PCH_HEADERS_${module}})
        endforeach()
        target_precompile_headers(${donor} PRIVATE ${headers})
        target_compile_options(${donor} PRIVATE ${options})
        foreach(target ${targets_${set}})
            target_precompile_headers(${target} REUSE_FROM ${donor})
            # What moc wrote for the target is mostly nothing: loading the
            # header would cost more than it saves.
            get_target_property(binary_dir ${target} BINARY_DIR)
            set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endforeach()
    endforeach()
endfunction()
