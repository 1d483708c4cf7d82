# Precompiled headers: the standard library, the JSON library and the test framework are most of
# what every translation unit parses, so each target parses them once. Off for a check that every
# file includes what it uses.
option(GETAWAY_PCH "Precompile the heaviest common headers" ON)

set(GETAWAY_PCH_HEADERS
    <algorithm> <cstdint> <cstdio> <cmath> <filesystem> <functional> <map> <memory> <mutex>
    <optional> <string> <string_view> <unordered_map> <utility> <vector> <nlohmann/json.hpp>)

function(getaway_precompile target)
  if(NOT GETAWAY_PCH)
    return()
  endif()
  set(headers ${GETAWAY_PCH_HEADERS})
  if("TESTS" IN_LIST ARGN)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
