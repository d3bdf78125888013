#include "Platform/Foundation/VLFileURL.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

VLURL VLFileURLWithPath(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        // If getcwd fails, the path is taken from the root.
        char* directory = getcwd(nullptr, 0);
        absolute = std::string(directory ? directory : "") + "/" + path;
        free(directory);
    }
    std::string encoded = "file://";
    for (const unsigned char c : absolute) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += char(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return VLURL(encoded);
}
