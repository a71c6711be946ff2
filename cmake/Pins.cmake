# The outside code that the desk may download, and the digests it must have.
set(REVA_UV_VERSION 0.12.5 CACHE STRING "The release of uv that the desk installs")
set(REVA_UV_SHA256_aarch64-apple-darwin
    5bb0e5fe008a773c3dbcb97ff79cd89e1241464fe9d2f986d52ad8f1b037bd62 CACHE STRING "")
set(REVA_UV_SHA256_x86_64-apple-darwin
    b3b2137477cf96c9686ebfb71524614cec780c673fd73e59bce099aef02e70e8 CACHE STRING "")
set(REVA_UV_SHA256_aarch64-unknown-linux-gnu
    9bf43b4d1a07665bf64d4c4e710930b382321a785e0eb10aac07f46471f86a31 CACHE STRING "")
set(REVA_UV_SHA256_x86_64-unknown-linux-gnu
    68a509da24b06b4223a1c0175fb5eb5bc79342b76cbeff0cfe51ac3f5b17b6b2 CACHE STRING "")

set(REVA_SEARXNG_COMMIT 9fea41204fdfa7a5cfa15b0ebd12904c520478ce
    CACHE STRING "The commit of SearXNG that the desk installs")
set(REVA_SEARXNG_TREE_SHA256 5231927c7db46e815fbd0f51073309d5c0a968b7e526c7d3e8fdea7a1100435b
    CACHE STRING "find requirements.txt searx -type f | LC_ALL=C sort | xargs sha256sum | sha256sum")

# No commit of VibeVoice is pinned yet. Until one is, with the SHA-256 of its archive, installing
# VibeVoice stops at its package step, since the desk runs nothing that it has not checked.
set(REVA_VIBEVOICE_COMMIT "" CACHE STRING "The commit of VibeVoice that the desk installs")
set(REVA_VIBEVOICE_ZIP_SHA256 "" CACHE STRING "The SHA-256 of that commit's zip archive")

string(REPLACE arm64 aarch64 processor ${CMAKE_SYSTEM_PROCESSOR})
if(APPLE)
  set(uv_target ${processor}-apple-darwin)
else()
  set(uv_target ${processor}-unknown-linux-gnu)
endif()

set_property(SOURCE src/research/pins.cpp PROPERTY COMPILE_DEFINITIONS
  REVA_UV_VERSION="${REVA_UV_VERSION}"
  REVA_UV_TARGET="${uv_target}"
  REVA_UV_SHA256="${REVA_UV_SHA256_${uv_target}}"
  REVA_SEARXNG_COMMIT="${REVA_SEARXNG_COMMIT}"
  REVA_SEARXNG_TREE_SHA256="${REVA_SEARXNG_TREE_SHA256}"
  REVA_VIBEVOICE_COMMIT="${REVA_VIBEVOICE_COMMIT}"
  REVA_VIBEVOICE_ZIP_SHA256="${REVA_VIBEVOICE_ZIP_SHA256}")

# The desk's own Node comes from npm's registry, checked against the digests that
# resources/video-tools/node/package-lock.json pins. Unless the learner's npm names another, the
# registry is npm's own default, as the npm that builds the interface names it.
if(NOT DEFINED CACHE{REVA_NPM_REGISTRY})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=npm_config_registry --unset=NPM_CONFIG_REGISTRY
      npm config get registry --userconfig ${PROJECT_BINARY_DIR}/no-npmrc
      --globalconfig ${PROJECT_BINARY_DIR}/no-global-npmrc
    OUTPUT_VARIABLE npm_default_registry OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(REVA_NPM_REGISTRY "${npm_default_registry}"
    CACHE STRING "The npm registry of the desk's own Node, unless the learner's npm names another")
endif()
set_property(SOURCE src/video/tools/pins.cpp PROPERTY COMPILE_DEFINITIONS
  REVA_NPM_REGISTRY="${REVA_NPM_REGISTRY}")
