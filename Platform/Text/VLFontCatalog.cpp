/*
 * Answers font questions from one fontconfig configuration that shared() loads once: family names,
 * faces by PostScript or full name, the face for a family or alias at a style, the system fonts,
 * and faces that hold a missing code point. The two name sets are built once under std::call_once,
 * while matches, descriptors and fallback lists are cached in maps guarded by _lock. Every face
 * handed out comes from descriptorFor, which maps a file and face index to one shared descriptor,
 * so the same face reached by different routes is the same object. descriptorFor takes _lock
 * itself, so callers drop the lock before calling it.
 */
#include "Platform/Text/VLFontCatalog.h"

#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <array>

namespace {

// familyForAlias answers with family when the installed set holds it, else with fallback, without
// checking that fallback is installed.
struct FamilyAlias {
    const char* name;
    const char* family;
    const char* fallback; // the DejaVu family of the same kind, for a machine without Liberation
};

constexpr std::array<FamilyAlias, 7> kFamilyAliases = {{
    {"Helvetica", "Liberation Sans", "DejaVu Sans"},
    {"Arial", "Liberation Sans", "DejaVu Sans"},
    {"Helvetica Neue", "Liberation Sans", "DejaVu Sans"},
    {"Times", "Liberation Serif", "DejaVu Serif"},
    {"Times New Roman", "Liberation Serif", "DejaVu Serif"},
    {"Courier", "Liberation Mono", "DejaVu Sans Mono"},
    {"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
}};

struct SystemFont {
    const char* name;
    const char* family;
};

// There is no rounded or serif system design here: the rounded font is the plain one.
constexpr std::array<SystemFont, 4> kSystemFonts = {{
    {VLFontSystemUI, "DejaVu Sans"},
    {VLFontSystemRounded, "DejaVu Sans"},
    {VLFontSystemMonospaced, "DejaVu Sans Mono"},
    {VLFontSystemSerif, "DejaVu Serif"},
}};

// The size test comes first so that names of unequal length skip both lower-case copies.
bool equalIgnoringASCIICase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && VLASCIILowercaseString(a) == VLASCIILowercaseString(b);
}

std::string stringOf(const FcChar8* text) {
    return std::string(reinterpret_cast<const char*>(text));
}

// The pointer lives only as long as text does and while text is unchanged.
const FcChar8* fcString(const std::string& text) {
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

// Every string value of one property of a pattern, in order.
template <typename Visit>
void forEachString(FcPattern* pattern, const char* property, Visit visit) {
    FcChar8* value = nullptr;
    // n walks the property's values and stops at the first index fontconfig reports missing.
    for (int n = 0; FcPatternGetString(pattern, property, n, &value) == FcResultMatch; ++n)
        visit(stringOf(value));
}

// A pattern asking for a family at a style, with the configuration's and the defaults' substitutions made.
FcPattern* makeStylePattern(FcConfig* config, const std::string& family, bool italic, int weight) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, fcString(family));
    // CSS weights are clamped before conversion to fontconfig's scale: 0 asks for 1, and 1500 asks
    // for 1000.
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(double(std::clamp(weight, 1, 1000))));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration's rules run before the defaults fill in what the pattern still lacks.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// A family name as fontconfig compares them: blanks and ASCII case ignored.
std::string comparedFamily(std::string_view family) {
    // "Times New Roman" becomes "timesnewroman".
    std::string compared = VLASCIILowercaseString(family);
    std::erase(compared, ' ');
    return compared;
}

bool hasFamily(FcPattern* font, const std::string& family) {
    const std::string wanted = comparedFamily(family);
    bool found = false;
    forEachString(font, FC_FAMILY,
                  [&](const std::string& name) { found = found || comparedFamily(name) == wanted; });
    return found;
}

std::optional<std::pair<std::string, int>> fileOf(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return std::nullopt;
    // index stays 0 when the pattern has no FC_INDEX, which is the file's first face.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return std::make_pair(stringOf(file), index);
}

} // namespace

VLFontCatalog& VLFontCatalog::shared() {
    // Kept for the process's life: faces handed out refer to what it loaded.
    static VLFontCatalog* catalog = new VLFontCatalog();
    return *catalog;
}

VLFontCatalog::VLFontCatalog() : _config(FcInitLoadConfigAndFonts()) {}

const VLFontFamilyNameSet& VLFontFamilyNames() {
    return VLFontCatalog::shared().familyNames();
}

const VLFontFamilyNameSet& VLFontCatalog::familyNames() {
    // Concurrent first callers wait for one build, and later calls read the set without locking.
    std::call_once(_familyNamesOnce, [this] { _familyNames = makeFamilyNames(); });
    return _familyNames;
}

VLFontFamilyNameSet VLFontCatalog::makeFamilyNames() {
    VLFontFamilyNameSet families;
    // Without a configuration, the set still holds the alias names.
    if (_config) {
        std::lock_guard lock(_lock);
        FcPattern* all = FcPatternCreate();
        FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
        if (FcFontSet* fonts = FcFontList(_config, all, properties)) {
            // Most families have several faces: a name is copied only the first time it comes.
            families.reserve(size_t(fonts->nfont) + kFamilyAliases.size());
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8* value = nullptr;
                for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &value) == FcResultMatch;
                     ++n) {
                    // The set's transparent hash and equality let the view be looked up without
                    // building a string.
                    const std::string_view name(reinterpret_cast<const char*>(value));
                    if (!families.contains(name))
                        families.emplace(name);
                }
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(properties);
        FcPatternDestroy(all);
    }
    // insert leaves an alias name alone when a font already has it as a family.
    for (const FamilyAlias& alias : kFamilyAliases)
        families.insert(alias.name);
    return families;
}

const VLFontCatalog::NameIndex& VLFontCatalog::names() {
    // Without a configuration, both tables stay empty, so every name lookup misses.
    std::call_once(_namesOnce, [this] {
        if (!_config)
            return;
        std::lock_guard lock(_lock);
        FcPattern* all = FcPatternCreate();
        FcObjectSet* properties =
            FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FILE, FC_INDEX, nullptr);
        if (FcFontSet* fonts = FcFontList(_config, all, properties)) {
            for (int i = 0; i < fonts->nfont; ++i) {
                std::optional<std::pair<std::string, int>> file = fileOf(fonts->fonts[i]);
                if (!file)
                    continue;
                auto add = [&](const std::string& name) {
                    // try_emplace keeps the first font listed under a name, and in the lower-case
                    // table "Foo" and "FOO" share that first entry.
                    _names.exact.try_emplace(name, *file);
                    _names.lowercase.try_emplace(VLASCIILowercaseString(name), *file);
                };
                // Fonts without a file were skipped above, since no face can be opened without
                // one.
                forEachString(fonts->fonts[i], FC_POSTSCRIPT_NAME, add);
                forEachString(fonts->fonts[i], FC_FULLNAME, add);
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(properties);
        FcPatternDestroy(all);
    });
    return _names;
}

bool VLFontCatalog::hasFontNamed(std::string_view name) {
    return names().exact.count(std::string(name)) > 0;
}

VLPlatformFontDescriptorRef VLFontCatalog::faceNamed(std::string_view name, bool ignoringASCIICase) {
    const NameIndex& index = names();
    const auto& table = ignoringASCIICase ? index.lowercase : index.exact;
    // A case-ignoring lookup of "ARIAL" searches the lower-case table for "arial".
    auto found = table.find(ignoringASCIICase ? VLASCIILowercaseString(name) : std::string(name));
    if (found == table.end())
        return nullptr;
    // names() has released _lock by now, which descriptorFor needs because it takes the lock
    // itself.
    return descriptorFor(found->second.first, found->second.second);
}

std::optional<std::string> VLFontCatalog::familyForAlias(std::string_view name,
                                                         const VLFontFamilyNameSet& installed) {
    for (const FamilyAlias& alias : kFamilyAliases) {
        if (equalIgnoringASCIICase(name, alias.name))
            return installed.count(alias.family) ? alias.family : alias.fallback;
    }
    return std::nullopt;
}

std::optional<std::string> VLFontCatalog::familyForSystemFont(std::string_view name) {
    for (const SystemFont& font : kSystemFonts) {
        // Unlike alias names, system font names must match exactly, case included.
        if (name == font.name)
            return font.family;
    }
    return std::nullopt;
}

VLPlatformFontDescriptorRef VLFontCatalog::faceForFamily(std::string_view family, bool italic, int weight) {
    std::optional<std::string> aliased = familyForAlias(family, familyNames());
    // A name that is no alias goes to match as given.
    return match(aliased ? *aliased : std::string(family), italic, weight);
}

VLPlatformFontDescriptorRef VLFontCatalog::systemFace(std::string_view name, bool italic, int weight) {
    std::optional<std::string> family = familyForSystemFont(name);
    return family ? match(*family, italic, weight) : nullptr;
}

VLPlatformFontDescriptorRef VLFontCatalog::match(const std::string& family, bool italic, int weight) {
    if (!_config || family.empty())
        return nullptr;
    // The configuration never changes, so neither does its answer; asking fontconfig costs a font's making
    // more than opening its face does.
    const std::string key = family + (italic ? "\ni" : "\n") + std::to_string(weight);
    {
        std::lock_guard lock(_lock);
        if (const auto found = _matches.find(key); found != _matches.end())
            return found->second;
    }
    // The lock is dropped between the cache check and the query, so two threads may both miss and
    // both ask fontconfig.
    std::optional<std::pair<std::string, int>> file;
    {
        std::lock_guard lock(_lock);
        FcPattern* pattern = makeStylePattern(_config, family, italic, weight);
        FcResult result = FcResultNoMatch;
        // fontconfig always answers with some font: it serves only when it is of the family asked for.
        if (FcPattern* font = FcFontMatch(_config, pattern, &result)) {
            if (hasFamily(font, family))
                file = fileOf(font);
            FcPatternDestroy(font);
        }
        FcPatternDestroy(pattern);
    }
    // This runs outside the lock because descriptorFor takes it; a null face is cached too, so an
    // uninstalled family is answered from _matches next time.
    VLPlatformFontDescriptorRef face = file ? descriptorFor(file->first, file->second) : nullptr;
    std::lock_guard lock(_lock);
    // Scripts name families at will: the answers kept stay few however many names they make up.
    if (_matches.size() >= kMatchLimit)
        _matches.clear();
    // emplace leaves in place an answer another thread stored meanwhile, and this call still
    // returns its own.
    _matches.emplace(key, face);
    return face;
}

VLPlatformFontDescriptorRef VLFontCatalog::descriptorFor(const std::string& path, int index) {
    std::lock_guard lock(_lock);
    // Index 0 of "/fonts/a.ttc" gives the key "0:/fonts/a.ttc"; operator[] adds an empty slot on
    // first sight, and a slot left null by a failed create is tried again next time.
    VLPlatformFontDescriptorRef& descriptor = _descriptors[std::to_string(index) + ":" + path];
    if (!descriptor)
        descriptor = VLPlatformFontDescriptor::createWithFile(path, index);
    return descriptor;
}

const std::vector<VLFontCatalog::FallbackEntry>&
VLFontCatalog::fallbackList(const VLPlatformFontDescriptor& face) {
    // The caller must hold _lock, as fallbackFace does; for example, weight 400 italic gives
    // "<family>\n400i".
    const std::string key =
        face.familyName() + "\n" + std::to_string(face.weight()) + (face.isItalic() ? "i" : "");
    // The list is stored before it is filled, so a failed sort caches an empty list; references
    // into the map survive later insertions, so the returned list stays valid.
    auto [entry, inserted] = _fallbackLists.try_emplace(key);
    if (!inserted)
        return entry->second;
    FcPattern* pattern = makeStylePattern(_config, face.familyName(), face.isItalic(), face.weight());
    FcResult result = FcResultNoMatch;
    // Trimmed: a font that adds no character to those before it can never be the first to hold one.
    if (FcFontSet* sorted = FcFontSort(_config, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcCharSet* characters = nullptr;
            std::optional<std::pair<std::string, int>> file = fileOf(sorted->fonts[i]);
            // Fonts without a file or character set are left out, and FcCharSetCopy gives the
            // entry a reference that outlives sorted.
            if (file && FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch)
                entry->second.push_back({FcCharSetCopy(characters), file->first, file->second});
        }
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    return entry->second;
}

VLPlatformFontDescriptorRef VLFontCatalog::fallbackFace(const VLPlatformFontDescriptor& face,
                                                        char32_t codePoint) {
    if (!_config)
        return nullptr;
    std::optional<std::pair<std::string, int>> file;
    {
        std::lock_guard lock(_lock);
        // fallbackList needs _lock held; the first face in sorted order that holds the code point
        // wins.
        for (const FallbackEntry& entry : fallbackList(face)) {
            if (FcCharSetHasChar(entry.characters, FcChar32(codePoint))) {
                file = std::make_pair(entry.path, entry.index);
                break;
            }
        }
    }
    // The lock is released before descriptorFor, which takes it again.
    return file ? descriptorFor(file->first, file->second) : nullptr;
}
