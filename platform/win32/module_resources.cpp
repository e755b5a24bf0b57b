// The resource table of a Windows program, read once from its own module with FindResource, LoadResource
// and LoadString: bitmaps by number (as BMP files), the icon group, the string table, named raw data.
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace platform {
namespace {

// Everything an entry points at lives here for the life of the program.
struct ModuleTable {
    std::vector<EmbeddedResource> entries;
    std::deque<std::string> names;
    std::deque<std::vector<std::uint8_t>> copies;
    std::deque<std::size_t> sizes;
};

std::span<const std::uint8_t> resourceBytes(HMODULE module, HRSRC found) {
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return {};
    return {static_cast<const std::uint8_t*>(data), SizeofResource(module, found)};
}

void add(ModuleTable& table, ResourceKind kind, int id, const char* name, const char* type,
         const std::uint8_t* data, std::size_t size) {
    table.sizes.push_back(size);
    table.entries.push_back({kind, id, name, type, data, &table.sizes.back()});
}

std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A bitmap resource is a BMP file without its 14-byte file header: put one back in front, so the bytes
// read the same as the bitmap files on every platform.
void addBitmap(ModuleTable& table, int id, std::span<const std::uint8_t> dib) {
    if (dib.size() < 40) return;
    const std::uint32_t infoSize = readLe32(dib, 0);
    const std::uint32_t bitCount = static_cast<std::uint32_t>(dib[14]) | static_cast<std::uint32_t>(dib[15])
                                                                             << 8;
    const std::uint32_t compression = readLe32(dib, 16);
    std::uint32_t colours = readLe32(dib, 32);
    if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
    const std::uint32_t masks = compression == BI_BITFIELDS && infoSize == 40 ? 12 : 0;
    const std::uint32_t offset = 14 + infoSize + masks + colours * 4;
    const auto fileSize = static_cast<std::uint32_t>(14 + dib.size());
    std::vector<std::uint8_t> file = {'B', 'M'};
    for (const std::uint32_t value : {fileSize, 0u, offset}) {
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    file.insert(file.end(), dib.begin(), dib.end());
    table.copies.push_back(std::move(file));
    add(table, ResourceKind::Bitmap, id, "", "", table.copies.back().data(), table.copies.back().size());
}

// String table block n holds the strings (n - 1) x 16 to n x 16 - 1.
void addStrings(ModuleTable& table, HMODULE module, int block) {
    for (int id = (block - 1) * 16; id < block * 16; ++id) {
        char text[4096];
        const int length = LoadStringA(module, static_cast<UINT>(id), text, sizeof text);
        if (length <= 0) continue;
        table.copies.emplace_back(text, text + length);
        add(table, ResourceKind::String, id, "", "", table.copies.back().data(), table.copies.back().size());
    }
}

BOOL CALLBACK addName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context) {
    ModuleTable& table = *reinterpret_cast<ModuleTable*>(context);
    HRSRC found = FindResourceA(module, name, type);
    const std::span<const std::uint8_t> bytes = resourceBytes(module, found);
    if (bytes.empty()) return TRUE;
    if (IS_INTRESOURCE(type)) {
        if (!IS_INTRESOURCE(name)) return TRUE;
        const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
        if (type == RT_BITMAP) addBitmap(table, id, bytes);
        if (type == RT_GROUP_ICON) add(table, ResourceKind::Icon, id, "", "", bytes.data(), bytes.size());
        if (type == RT_STRING) addStrings(table, module, id);
        return TRUE;
    }
    if (IS_INTRESOURCE(name)) return TRUE;
    table.names.emplace_back(name);
    const char* storedName = table.names.back().c_str();
    table.names.emplace_back(type);
    add(table, ResourceKind::Raw, 0, storedName, table.names.back().c_str(), bytes.data(), bytes.size());
    return TRUE;
}

BOOL CALLBACK addType(HMODULE module, LPSTR type, LONG_PTR context) {
    EnumResourceNamesA(module, type, addName, context);
    return TRUE;
}

ModuleTable readModule() {
    ModuleTable table;
    EnumResourceTypesA(GetModuleHandleA(nullptr), addType, reinterpret_cast<LONG_PTR>(&table));
    return table;
}

} // namespace

std::span<const EmbeddedResource> embeddedResources() {
    static const ModuleTable table = readModule();
    return table.entries;
}

} // namespace platform
