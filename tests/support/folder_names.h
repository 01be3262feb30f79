// What a folder holds, by name, for tests that check what a program left behind.
#pragma once

#include <string>
#include <vector>

// The names of the files and folders in folder (UTF-8), sorted; none when it cannot be read.
std::vector<std::string> NamesInFolder(const std::string& folder);
