# Writes the schema files into a C++ source as strings, so the tool applies the schema in the repo.
file(READ ${IN} SQL)
file(READ ${IN_CLUSTER} SQL_CLUSTER)
file(WRITE ${OUT} "namespace events {\nextern const char* const kSchemaSql;\nextern const char* const kClusterSchemaSql;\n"
  "const char* const kSchemaSql = R\"sql(${SQL})sql\";\n"
  "const char* const kClusterSchemaSql = R\"sql(${SQL_CLUSTER})sql\";\n}\n")
