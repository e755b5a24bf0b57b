// Fitting xmplay's lines to the terminal's width.
#include "tools/xmplay/line_layout.h"

#include <algorithm>

namespace {

constexpr std::string_view ellipsis = "...";
// A name shortened further than this says nothing; its field is left out instead.
constexpr int shortestName = 8;

int width(std::string_view text) {
    return static_cast<int>(text.size());
}

int gap(const LineField& field, std::string_view separator) {
    return field.tight ? 1 : width(separator);
}

int shortestWidth(const LineField& field) {
    return field.isName ? std::min(width(field.text), shortestName) : width(field.text);
}

} // namespace

std::string shortenedName(std::string_view name, int columns) {
    if (width(name) <= columns) return std::string(name);
    if (columns <= width(ellipsis))
        return std::string(name.substr(0, static_cast<std::size_t>(std::max(columns, 0))));
    return std::string(name.substr(0, static_cast<std::size_t>(columns) - ellipsis.size())) +
           std::string(ellipsis);
}

std::string layoutLine(const std::vector<LineField>& fields, int columns, std::string_view separator) {
    // The fields taken so far, each as wide as it is drawn.
    std::vector<int> widths(fields.size(), -1);
    const auto total = [&] {
        int sum = 0;
        bool first = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (widths[i] < 0) continue;
            sum += widths[i] + (first ? 0 : gap(fields[i], separator));
            first = false;
        }
        return sum;
    };
    std::vector<std::size_t> byPriority(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        byPriority[i] = i;
    std::stable_sort(byPriority.begin(), byPriority.end(),
                     [&](std::size_t a, std::size_t b) { return fields[a].priority > fields[b].priority; });
    // The most important first, names as short as they go; a field that does not fit is left out, and
    // a less important one that does still comes in.
    for (const std::size_t i : byPriority) {
        widths[i] = shortestWidth(fields[i]);
        if (total() > columns) widths[i] = -1;
    }
    // The room left gives the names back their letters, the most important first.
    for (const std::size_t i : byPriority) {
        if (widths[i] < 0 || !fields[i].isName) continue;
        widths[i] += std::min(columns - total(), width(fields[i].text) - widths[i]);
    }
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (widths[i] < 0) continue;
        if (!line.empty()) line += fields[i].tight ? " " : separator;
        line += shortenedName(fields[i].text, widths[i]);
    }
    return line;
}

std::vector<std::string> wrapWords(std::string_view text, int columns, int maxLines) {
    std::vector<std::string> lines;
    if (columns <= 0 || maxLines <= 0) return lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string_view word =
            text.substr(at, space == std::string_view::npos ? text.npos : space - at);
        at = space == std::string_view::npos ? text.size() : space + 1;
        if (word.empty()) continue;
        if (!line.empty() && width(line) + 1 + width(word) > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + shortenedName(word, columns);
    }
    if (!line.empty()) lines.push_back(line);
    if (static_cast<int>(lines.size()) > maxLines) {
        lines.resize(static_cast<std::size_t>(maxLines));
        std::string& last = lines.back();
        // Whole words leave room for the mark that more was said.
        while (!last.empty() && width(last) + 1 + width(ellipsis) > columns) {
            const std::size_t space = last.rfind(' ');
            last.resize(space == std::string::npos ? 0 : space);
        }
        last = shortenedName(last + (last.empty() ? "" : " ") + std::string(ellipsis), columns);
    }
    return lines;
}
