#include "Platform/WindowServer/VLWSPasteboard.h"

#include "Platform/Foundation/VLFileURL.h"

std::vector<VLURL> VLWSPasteboard::fileURLs() const {
    std::vector<VLURL> urls;
    for (const auto& path : _paths)
        if (!path.empty() && path.front() == '/')
            urls.push_back(VLFileURLWithPath(path));
    return urls;
}

std::vector<std::string> VLWSPasteboard::types() const {
    return fileURLs().empty() ? std::vector<std::string>{}
                              : std::vector<std::string>{VLWSPasteboardTypeFileURL};
}
