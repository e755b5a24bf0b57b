// xmplay --info --json: what a module holds as one JSON object, for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct InfoSample {
    std::string name;
};

struct InfoInstrument {
    std::string name;
    std::vector<InfoSample> samples;
};

struct InfoRecord {
    std::string file;
    std::string title;
    std::string tracker;
    std::int32_t channels = 0;
    std::int32_t orders = 0;
    std::int32_t patterns = 0;
    std::vector<InfoInstrument> instruments;
    double seconds = 0.0;
    std::vector<std::string> warnings;
};

// A JSON string literal of the bytes: quotes, backslashes and control characters escaped, and
// every byte outside ASCII written as \u00XX (names in modules follow no one encoding, so each
// byte stands for its Latin-1 character). The result is plain ASCII and so valid UTF-8.
std::string jsonString(std::string_view bytes);

// The record as one JSON object followed by a newline.
std::string infoJson(const InfoRecord& info);
