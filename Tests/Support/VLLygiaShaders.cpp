/*
 * Assembles test shaders from the lygia directory. files() lists the .glsl files sorted by path.
 * shader() writes a version and precision header, inlines quoted includes recursively through
 * appendWithIncludes, and appends an empty main, so every file compiles as a standalone fragment
 * shader.
 */
#include "Tests/Support/VLLygiaShaders.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Each file once: their guards make that the same as including it again.
void appendWithIncludes(const fs::path& file, std::set<fs::path>& included, std::string& text) {
    // Canonical paths make a file reached through different relative paths count as one.
    const fs::path path = fs::weakly_canonical(file);
    if (!included.insert(path).second)
        return;
    std::ifstream stream(path);
    for (std::string line; std::getline(stream, line);) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        // Only lines that start with #include and hold a quoted path are replaced, and that path
        // is resolved against the including file's directory. All other lines are copied verbatim,
        // each with a newline.
        if (line.starts_with("#include") && open != std::string::npos && close > open) {
            appendWithIncludes(path.parent_path() / line.substr(open + 1, close - open - 1), included, text);
            continue;
        }
        text += line + "\n";
    }
}

} // namespace

std::filesystem::path VLLygiaShaders::root() {
    return VELTO_LYGIA_DIR;
}

std::vector<std::filesystem::path> VLLygiaShaders::files() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root())) {
        if (entry.path().extension() == ".glsl")
            files.push_back(entry.path());
    }
    // Sorting gives a fixed order, since directory iteration order is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

std::string VLLygiaShaders::shader(const std::filesystem::path& file, uint64_t webGLVersion) {
    std::string text = webGLVersion == 2 ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                         : "precision highp float;\n";
    std::set<fs::path> included;
    appendWithIncludes(file, included, text);
    return text + "void main() {}\n";
}
