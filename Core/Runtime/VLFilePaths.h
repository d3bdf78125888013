#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Paths as the file system sees them. Any thread.

// Whether the path can name a file: valid UTF-8 without U+0000. The empty path can.
bool VLFilePathIsRepresentable(std::string_view path);

// The path as the file system stores it, symbolic links resolved: what the open file's link in /proc
// names. Nothing when the path cannot be opened.
std::optional<std::string> VLStoredPath(const std::string& path);

// The room an entry takes against a data quota: its bytes in whole blocks of 4 KiB, at least one block
// even when empty (a directory, a link), and the bytes of its name. Counting blocks and names keeps
// empty files and directories from filling a disk under a small quota.
inline constexpr int64_t kVLFileQuotaBlockSize = 4096;
int64_t VLFileQuotaSize(uint64_t bytes, std::string_view name);

// The room that everything in the tree takes (VLFileQuotaSize of each entry, hidden ones included,
// links not followed), the directory itself left out; what cannot be read counts 0.
int64_t VLDirectorySize(const std::string& path);
