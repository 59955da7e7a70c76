#pragma once

#include <map>
#include <string>

/** Bundle-relative path to the lowercase SHA-256 of each file the helper may install. */
using Manifest = std::map<std::string, std::string>;
const Manifest& helperManifest();
