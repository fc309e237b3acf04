# Run at build time (cmake -P) to gather a fuzz target's seed corpus from the
# files the tests already keep, so that every golden file added there seeds
# the fuzzer too, with no copy in the repository to fall behind.
#   -DOUTPUT=<folder>  the seed folder, made afresh
#   -DSEEDS=<glob|...> the files to seed it with, as absolute globs
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
string(REPLACE "|" ";" SEEDS "${SEEDS}")
foreach(pattern IN LISTS SEEDS)
  file(GLOB files LIST_DIRECTORIES false "${pattern}")
  if(NOT files)
    message(FATAL_ERROR "no seed matches ${pattern}")
  endif()
  file(COPY ${files} DESTINATION "${OUTPUT}")
endforeach()
