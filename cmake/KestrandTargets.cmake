# Conventions shared by every target of the project.

set(KS_PCH_HEADERS
    <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <string> <utility> <vector>
    <QtCore/QByteArray> <QtCore/QHash> <QtCore/QList> <QtCore/QObject> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QVariant>
    <nlohmann/json.hpp>)

# Warnings on, C++20, and the shared precompiled header.
function(ks_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    target_precompile_headers(${target} PRIVATE ${KS_PCH_HEADERS})
endfunction()

# One static library of ours: ks_add_library(name SOURCES ... LINKS ...)
function(ks_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    ks_target_defaults(${name})
endfunction()
