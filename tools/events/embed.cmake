# Writes schema.sql into a C++ source as one string, so the tool applies the schema in the repo.
file(READ ${IN} SQL)
file(WRITE ${OUT} "namespace events {\nextern const char* const kSchemaSql;\nconst char* const kSchemaSql = R\"sql(${SQL})sql\";\n}\n")
