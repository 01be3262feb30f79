// Where the read-only shared test data lives (real CDDB records and tables of
// contents). Tests that need it skip when it is absent.
#pragma once

#include <string>

// Directory of the shared data, without a trailing slash; empty when absent.
std::string SharedDataDir();
// Whole content of a file below the shared data directory; false if unreadable.
bool ReadSharedFile(const std::string& relative_path, std::string& content);
