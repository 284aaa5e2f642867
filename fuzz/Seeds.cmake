# Run by the shooter_fuzz_seeds target: puts this build tree's packed content into one seed folder
# per fuzz target that reads it, so enciphered seeds match the key of the packed settings.
#   PACKAGED  the packed tree (packaged/)    HEAD  the head of the rendered seed song    OUT  fuzz-seeds/
file(GLOB tables ${PACKAGED}/config*/Tables/*)
file(GLOB notes ${PACKAGED}/resources/Notes/*)
if(NOT tables OR NOT notes OR NOT EXISTS ${PACKAGED}/settings.json OR NOT EXISTS ${HEAD})
  message(FATAL_ERROR "fuzz seeds: no packed content in ${PACKAGED} (or no ${HEAD})")
endif()
foreach(target cipher_table cipher_beatmap settings mp3 media)
  file(REMOVE_RECURSE ${OUT}/${target})
endforeach()
file(COPY ${tables} DESTINATION ${OUT}/cipher_table)
file(COPY ${notes} DESTINATION ${OUT}/cipher_beatmap)
file(COPY ${PACKAGED}/settings.json DESTINATION ${OUT}/settings)
file(COPY ${HEAD} DESTINATION ${OUT}/mp3)
file(COPY ${HEAD} DESTINATION ${OUT}/media)
