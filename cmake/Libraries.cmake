find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(spdlog REQUIRED)
find_package(SQLite3 3.40 REQUIRED)
find_library(CCTZ cctz REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# What every file of the desk is compiled with.
add_library(reva_common INTERFACE)
target_include_directories(reva_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(reva_common INTERFACE JSON_USE_IMPLICIT_CONVERSIONS=0)
target_link_libraries(reva_common INTERFACE
  Boost::headers fmt::fmt nlohmann_json::nlohmann_json Threads::Threads)

set(reva_precompiled_headers
  <algorithm> <chrono> <condition_variable> <expected> <filesystem> <functional> <future> <map>
  <memory> <mutex> <optional> <ranges> <set> <span> <string> <thread> <variant> <vector>
  <boost/describe.hpp> <boost/mp11.hpp> <fmt/format.h> <nlohmann/json.hpp>)

file(CONFIGURE OUTPUT empty.cpp CONTENT "")
add_library(reva_precompiled OBJECT ${PROJECT_BINARY_DIR}/empty.cpp)
target_link_libraries(reva_precompiled PRIVATE reva_common)
target_precompile_headers(reva_precompiled PRIVATE ${reva_precompiled_headers})

function(reva_use_precompiled_headers target)
  target_precompile_headers(${target} REUSE_FROM reva_precompiled)
endfunction()
