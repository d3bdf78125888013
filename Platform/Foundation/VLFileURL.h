#pragma once

#include "Platform/Foundation/VLURL.h"

#include <string>

// A "file" URL of the path, made absolute against the working directory, percent-encoded but for letters,
// digits and "/-._~".
VLURL VLFileURLWithPath(const std::string& path);
