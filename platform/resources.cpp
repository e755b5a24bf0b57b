// Look-up in the embedded resource table, or in a table a test installed.
#include "platform/resources.h"

namespace platform {
namespace {

// Empty until a test installs a table, and while it stays empty every look-up goes to the embedded
// table, so installing an empty span and installing nothing behave the same.
std::span<const EmbeddedResource> overrideTable;

std::span<const EmbeddedResource> activeTable() {
    return overrideTable.empty() ? embeddedResources() : overrideTable;
}

// Linear scan in table order; the first entry whose kind and number both match wins, so a later
// duplicate is never found, and no match gives empty bytes.
ResourceBytes findNumbered(ResourceKind kind, int id) {
    for (const EmbeddedResource& entry : activeTable()) {
        // The size is reached through a pointer in the entry and read at each look-up.
        if (entry.kind == kind && entry.id == id) return {entry.data, *entry.size};
    }
    return {};
}

} // namespace

void setResourceTable(std::span<const EmbeddedResource> table) {
    overrideTable = table;
}

bool resourceTableSwapped() {
    return !overrideTable.empty();
}

// Only Raw entries are tested, and both name and type must match exactly, case included.
ResourceBytes findResource(std::string_view name, std::string_view type) {
    for (const EmbeddedResource& entry : activeTable()) {
        if (entry.kind == ResourceKind::Raw && name == entry.name && type == entry.type) {
            return {entry.data, *entry.size};
        }
    }
    return {};
}

ResourceBytes findBitmapResource(int id) {
    return findNumbered(ResourceKind::Bitmap, id);
}

ResourceBytes findIconResource(int id) {
    return findNumbered(ResourceKind::Icon, id);
}

std::optional<std::string> loadStringResource(int id) {
    ResourceBytes bytes = findNumbered(ResourceKind::String, id);
    // Presence is judged by the data pointer, so a String entry whose size is zero still yields an
    // empty string rather than nullopt.
    if (!bytes) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
}

} // namespace platform
