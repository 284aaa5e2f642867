// Table texts for tests: the shipped content tables, or a text of the test's own under a table
// name, put into the resource manager's table cache the way boot would. Main thread only.
#pragma once
#include <string_view>

#include "tests/support/Harness.h"

namespace testing_support {

// Every assets/content/tables/*.txt; returns how many were read.
int LoadShippedTables();
// `text` becomes the table `name` ("songTable" → "Tables/songTable.txt").
void PutTable(std::string_view name, std::string_view text);

}  // namespace testing_support
