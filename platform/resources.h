// Embedded resources: bitmaps and the icon by number, raw data by name and type, the string table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

enum class ResourceKind { Bitmap, Icon, String, Raw };

// One entry of the table the resource script generates.
struct EmbeddedResource {
    ResourceKind kind;
    int id;           // number of a Bitmap, Icon or String resource; 0 for Raw
    const char* name; // name and type of a Raw resource; "" otherwise
    const char* type;
    const std::uint8_t* data;
    const std::size_t* size;
};

// The bytes of one resource; empty when there is no such resource.
struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

// The table built into the program (defined by the `resources` library).
std::span<const EmbeddedResource> embeddedResources();

// Tests swap in a table of their own; an empty span restores the embedded one.
void setResourceTable(std::span<const EmbeddedResource> table);

ResourceBytes findResource(std::string_view name, std::string_view type);
ResourceBytes findBitmapResource(int id);
ResourceBytes findIconResource(int id);
std::optional<std::string> loadStringResource(int id);

} // namespace platform
