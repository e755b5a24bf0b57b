// The JSON form of xmplay --info.
#include "tools/xmplay/info_json.h"

#include <cstdio>

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Only the quote and the backslash take a backslash; other printable ASCII passes through
        // unchanged.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string infoJson(const InfoRecord& info) {
    // The keys come in a fixed order, with a space after each colon and each comma.
    std::string out = "{\"file\": " + jsonString(info.file) + ", \"title\": " + jsonString(info.title) +
                      ", \"tracker\": " + jsonString(info.tracker) +
                      ", \"channels\": " + std::to_string(info.channels) +
                      ", \"orders\": " + std::to_string(info.orders) +
                      ", \"patterns\": " + std::to_string(info.patterns) + ", \"instruments\": [";
    for (std::size_t i = 0; i < info.instruments.size(); ++i) {
        const InfoInstrument& instrument = info.instruments[i];
        // Instruments are numbered from 1 by their place in the list, not by any field of the
        // record.
        out += (i ? ", " : "") + std::string("{\"number\": ") + std::to_string(i + 1) +
               ", \"name\": " + jsonString(instrument.name) + ", \"samples\": [";
        for (std::size_t s = 0; s < instrument.samples.size(); ++s)
            out += (s ? ", " : "") + jsonString(instrument.samples[s].name);
        out += "]}";
    }
    char seconds[32];
    // Three decimals: 83.25 seconds is written 83.250.
    std::snprintf(seconds, sizeof seconds, "%.3f", info.seconds);
    out += "], \"seconds\": " + std::string(seconds) + ", \"warnings\": [";
    for (std::size_t w = 0; w < info.warnings.size(); ++w)
        out += (w ? ", " : "") + jsonString(info.warnings[w]);
    return out + "]}\n";
}
