// Parsing of xmplay's command line.
#include "tools/xmplay/options.h"

#include <charconv>
#include <cmath>

namespace {

bool parseInteger(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value) {
    std::int32_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, parsed);
    if (failure != std::errc{} || stop != end || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool parseSeconds(const std::string& text, double& value) {
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, parsed);
    if (failure != std::errc{} || stop != end || !std::isfinite(parsed) || parsed <= 0.0 ||
        parsed > maxPlaySeconds) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace

bool parseOptions(std::span<const std::string> args, XmplayOptions& options, std::string& error) {
    options = XmplayOptions{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (name.starts_with("--")) {
            const std::size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
                hasValue = true;
            }
        }
        const bool takesValue =
            name == "--wav" || name == "--seconds" || name == "--loops" || name == "--rate";
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
        } else if (!takesValue && hasValue) {
            error = name + " takes no value";
            return false;
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--info") {
            options.info = true;
        } else if (name == "--wav") {
            if (value.empty()) {
                error = "--wav needs a file name";
                return false;
            }
            options.wavPath = value;
        } else if (name == "--seconds") {
            if (!parseSeconds(value, options.seconds)) {
                error = "--seconds takes a number of seconds above 0 and up to " +
                        std::to_string(static_cast<int>(maxPlaySeconds)) + ", not '" + value + "'";
                return false;
            }
        } else if (name == "--loops") {
            if (!parseInteger(value, 1, maxLoops, options.loops)) {
                error = "--loops takes a whole number from 1 to " + std::to_string(maxLoops) + ", not '" +
                        value + "'";
                return false;
            }
        } else if (name == "--rate") {
            if (!parseInteger(value, lowestPlayRate, highestPlayRate, options.rate)) {
                error = "--rate takes a whole number of Hz from " + std::to_string(lowestPlayRate) + " to " +
                        std::to_string(highestPlayRate) + ", not '" + value + "'";
                return false;
            }
        } else if (name.starts_with("-") && name != "-") {
            error = "unknown option " + name;
            return false;
        } else if (options.modulePath.empty()) {
            options.modulePath = name;
        } else {
            error = "one XM file at a time (got '" + options.modulePath + "' and '" + name + "')";
            return false;
        }
    }
    if (options.modulePath.empty() && !options.help) {
        error = "no XM file given";
        return false;
    }
    return true;
}

std::string usageText() {
    return "usage: xmplay [options] FILE.xm\n"
           "Plays an Extended Module (XM) file on the intro's music engine, to its end.\n"
           "\n"
           "  --wav OUT.wav   render to a WAV file as fast as possible instead of playing\n"
           "  --seconds N     stop after N seconds at most\n"
           "  --loops N       play the song N times (1 to " +
           std::to_string(maxLoops) +
           ", default 1)\n"
           "  --rate HZ       output rate, " +
           std::to_string(lowestPlayRate) + " to " + std::to_string(highestPlayRate) + " (default " +
           std::to_string(defaultPlayRate) +
           ")\n"
           "  --info          print the header, orders, patterns, instruments and samples; play nothing\n"
           "  --help          show this text\n"
           "\n"
           "While playing: q or Escape quits.\n";
}
