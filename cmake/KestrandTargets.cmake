# Conventions shared by every target of the project.

set(KS_PCH_HEADERS
    <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <string> <utility> <vector>
    <QtCore/QByteArray> <QtCore/QHash> <QtCore/QList> <QtCore/QObject> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QVariant>
    <nlohmann/json.hpp>)

# A precompiled header embeds the path of its build tree, so the trees of several work trees can
# share the compiler cache only when the same headers are included plainly instead.
option(KS_PCH "Precompile the shared headers" ON)
set(KS_SHARED_HEADER ${PROJECT_BINARY_DIR}/ks_shared_headers.h)
set(text "#pragma once\n")
foreach(header ${KS_PCH_HEADERS})
    string(APPEND text "#include ${header}\n")
endforeach()
file(CONFIGURE OUTPUT ${KS_SHARED_HEADER} CONTENT "${text}")

# Warnings on, C++20, and the shared headers:
#   ks_target_defaults(target [ONE_SOURCE] [HEADERS header...] [PCH_FROM donor])
# A target of one source includes the shared headers plainly, since precompiling them would cost
# more than it saves. HEADERS are more headers that every source of the target sees: precompiled
# after the shared ones, since a header forced in ahead of the precompiled one (-include) keeps GCC
# from using it at all; without precompiled headers, forced in ahead of the shared ones. PCH_FROM
# takes the precompiled header of a target made with the same headers and flags instead of building
# one more.
function(ks_target_defaults target)
    cmake_parse_arguments(ARG "ONE_SOURCE" "PCH_FROM" "HEADERS" ${ARGN})
    set(precompiled FALSE)
    if(KS_PCH AND NOT ARG_ONE_SOURCE)
        set(precompiled TRUE)
    endif()
    if(NOT precompiled)
        foreach(header IN LISTS ARG_HEADERS)
            target_compile_options(${target} PRIVATE "SHELL:-include ${header}")
        endforeach()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(KS_UNITY)
        # In a batch every source counts as a header of the batch's file, so GCC would take each
        # unnamed-namespace type held by a template instance for a header's fault.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(precompiled)
        if(ARG_PCH_FROM)
            target_precompile_headers(${target} REUSE_FROM ${ARG_PCH_FROM})
        else()
            target_precompile_headers(${target} PRIVATE ${KS_PCH_HEADERS} ${ARG_HEADERS})
        endif()
    else()
        target_compile_options(${target} PRIVATE "SHELL:-include ${KS_SHARED_HEADER}")
    endif()
endfunction()

# Static or shared, as KS_SHARED_LIBS says, for every library of the program's own code.
if(KS_SHARED_LIBS)
    set(KS_LIBRARY_TYPE SHARED)
else()
    set(KS_LIBRARY_TYPE STATIC)
endif()

# A shared library of ours exports everything, as a static one would, and compiles with the same
# flags, so that both kinds of tree share the compiler cache.
function(ks_library_shares target)
    if(KS_SHARED_LIBS)
        set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
    endif()
endfunction()

# One library of ours: ks_add_library(name SOURCES ... LINKS ...)
function(ks_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} ${KS_LIBRARY_TYPE} ${ARG_SOURCES})
    ks_library_shares(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    ks_target_defaults(${name})
endfunction()
