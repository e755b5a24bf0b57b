// Parsing of xmplay's command line.
#include "tools/xmplay/options.h"

#include <charconv>
#include <cmath>

#include "tools/xmplay/channel_list.h"
#include "tools/xmplay/keys.h"

namespace {

// Accepts only when from_chars consumes the whole text and the result lies in [low, high]: "12x"
// fails because the parse stops before the end, an empty text or a leading "+" fails to parse, and
// a value beyond int32 reports out of range. On any failure `value` is left as it was.
bool parseInteger(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value) {
    std::int32_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, parsed);
    if (failure != std::errc{} || stop != end || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// The same whole-text and range rule for doubles. The isfinite test is needed because from_chars
// reads "nan", and NaN compares false with both bounds, so it would otherwise pass the range
// check.
bool parseNumber(const std::string& text, double low, double high, double& value) {
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, parsed);
    if (failure != std::errc{} || stop != end || !std::isfinite(parsed) || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// Order entries count from 0; a module has at most 256.
constexpr std::int32_t maxOrderEntry = 255;

// parseOptions uses this set to decide whether to take the next argument as the value, and to
// refuse "=value" on a flag such as "--info=1".
bool takesValue(const std::string& name) {
    return name == "--wav" || name == "--seconds" || name == "--loops" || name == "--rate" ||
           name == "--gain" || name == "--mute-channels" || name == "--solo" || name == "--start" ||
           name == "--start-order" || name == "--interpolation" || name == "--stereo" || name == "--tempo" ||
           name == "--pitch" || name == "--buffer";
}

// Applies one option with its value; false with the reason in `error`.
bool applyOption(const std::string& name, const std::string& value, XmplayOptions& options,
                 std::string& error) {
    // Flags ignore `value`, which parseOptions leaves empty for them. Valued options parse
    // straight into their field, so on failure the field keeps its previous value and the message
    // quotes the text as given.
    if (name == "--help" || name == "-h") {
        options.help = true;
    } else if (name == "--info") {
        options.info = true;
    } else if (name == "--json") {
        options.json = true;
    } else if (name == "--no-ui") {
        options.noUi = true;
    } else if (name == "--shuffle") {
        options.shuffle = true;
    } else if (name == "--quiet" || name == "-q") {
        options.quiet = true;
    } else if (name == "--verbose" || name == "-v") {
        options.verbose = true;
    } else if (name == "--start") {
        if (!parseTime(value, options.startSeconds)) {
            // maxPlaySeconds / 3600 gives 3, the hours printed here.
            error = "--start takes a time such as 75, 1:15 or 1:02:03.5 (up to " +
                    std::to_string(static_cast<int>(maxPlaySeconds / 3600)) + " hours), not '" + value + "'";
            return false;
        }
    } else if (name == "--start-order") {
        // A start order of 0 or more marks that --start-order was given; parseOptions relies on
        // this to refuse it together with --start.
        if (!parseInteger(value, 0, maxOrderEntry, options.startOrder)) {
            error = "--start-order takes an order entry from 0 to " + std::to_string(maxOrderEntry) +
                    ", not '" + value + "'";
            return false;
        }
    } else if (name == "--stdout") {
        options.rawOutput = true;
    } else if (name == "--wav") {
        // Only "--wav=" can give an empty value. It is refused because an empty wavPath means no
        // WAV at all.
        if (value.empty()) {
            error = "--wav needs a file name (- for standard output)";
            return false;
        }
        options.wavPath = value;
    } else if (name == "--seconds") {
        // parseNumber admits 0, but 0 in `seconds` means no cap, so 0 is refused here. "0.5"
        // passes.
        if (!parseNumber(value, 0.0, maxPlaySeconds, options.seconds) || options.seconds <= 0.0) {
            error = "--seconds takes a number of seconds above 0 and up to " +
                    std::to_string(static_cast<int>(maxPlaySeconds)) + ", not '" + value + "'";
            return false;
        }
    } else if (name == "--loops") {
        // 0 is accepted here. parseOptions later requires --seconds when 0 goes with --wav or
        // --stdout.
        if (!parseInteger(value, 0, maxLoops, options.loops)) {
            error = "--loops takes a whole number from 0 (for ever) to " + std::to_string(maxLoops) +
                    ", not '" + value + "'";
            return false;
        }
    } else if (name == "--rate") {
        if (!parseInteger(value, lowestPlayRate, highestPlayRate, options.rate)) {
            error = "--rate takes a whole number of Hz from " + std::to_string(lowestPlayRate) + " to " +
                    std::to_string(highestPlayRate) + ", not '" + value + "'";
            return false;
        }
    } else if (name == "--gain") {
        if (!parseNumber(value, lowestGain, highestGain, options.gainDecibels)) {
            // The bounds are cast to int so the message reads "-60 to +24" rather than printing
            // decimals.
            error = "--gain takes decibels from " + std::to_string(static_cast<int>(lowestGain)) + " to +" +
                    std::to_string(static_cast<int>(highestGain)) + ", not '" + value + "'";
            return false;
        }
    } else if (name == "--buffer") {
        // The range is checked first, then the 20 ms step: "60" passes, "50" fails the step, and
        // "1020" fails the range.
        if (!parseInteger(value, lowestBufferMilliseconds, highestBufferMilliseconds,
                          options.bufferMilliseconds) ||
            options.bufferMilliseconds % 20 != 0) {
            error = "--buffer takes milliseconds in steps of 20, from " +
                    std::to_string(lowestBufferMilliseconds) + " to " +
                    std::to_string(highestBufferMilliseconds) + ", not '" + value + "'";
            return false;
        }
    } else if (name == "--interpolation") {
        if (!parseInterpolation(value, options.sound.interpolation)) {
            error = "--interpolation takes nearest, linear or cubic, not '" + value + "'";
            return false;
        }
    } else if (name == "--stereo") {
        // 100 is the default; 0 means mono.
        if (!parseInteger(value, 0, 200, options.sound.stereoPercent)) {
            error = "--stereo takes a separation in percent from 0 to 200, not '" + value + "'";
            return false;
        }
    } else if (name == "--tempo") {
        if (!parseNumber(value, 0.25, 4.0, options.sound.tempoFactor)) {
            error = "--tempo takes a factor from 0.25 to 4, not '" + value + "'";
            return false;
        }
    } else if (name == "--pitch") {
        if (!parseInteger(value, -1200, 1200, options.sound.pitchCents)) {
            error = "--pitch takes cents from -1200 to 1200, not '" + value + "'";
            return false;
        }
    } else if (name == "--mute-channels" || name == "--solo") {
        // Picks the list that parseChannelList fills by the option's name. The reason it gives is
        // prefixed with that name.
        std::vector<std::int32_t>& channels = name == "--solo" ? options.soloChannels : options.mutedChannels;
        std::string reason;
        if (!parseChannelList(value, channels, reason)) {
            error = name + ": " + reason;
            return false;
        }
    } else {
        // Short options are not bundled, so "-qv" ends up here as an unknown option.
        error = "unknown option " + name;
        return false;
    }
    return true;
}

} // namespace

bool parseOptions(std::span<const std::string> args, XmplayOptions& options, std::string& error) {
    // Resets to the defaults first, so a reused struct carries nothing over from an earlier parse.
    options = XmplayOptions{};
    bool onlyFiles = false; // after "--", everything names a file
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // A lone "-" is taken as a path, not an option. After "--", even names starting with "-"
        // are paths, so "-- -a.xm" plays "-a.xm".
        if (onlyFiles || !name.starts_with("-") || name == "-") {
            options.modulePaths.push_back(name);
            continue;
        }
        if (name == "--") {
            onlyFiles = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Only long options split at '='. "-q=1" keeps its whole text as the name and is reported
        // as unknown.
        if (name.starts_with("--")) {
            const std::size_t equals = name.find('=');
            if (equals != std::string::npos) {
                // Splits at the first '=', so "--wav=a=b.wav" gives the value "a=b.wav".
                value = name.substr(equals + 1);
                name.resize(equals);
                hasValue = true;
            }
        }
        if (takesValue(name) && !hasValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken even when it starts with '-', so "--gain -6" sets -6 dB.
            value = args[++i];
        } else if (!takesValue(name) && hasValue) {
            error = name + " takes no value";
            return false;
        }
        if (!applyOption(name, value, options, error)) return false;
    }
    // Help returns before the cross-checks, so "--help" alone succeeds with no file.
    if (options.help) return true;
    if (options.modulePaths.empty()) {
        error = "no XM file given";
        return false;
    }
    if (options.json && !options.info) {
        error = "--json goes with --info";
        return false;
    }
    if (options.rawOutput && !options.wavPath.empty()) {
        error = "--stdout and --wav both name the output; choose one";
        return false;
    }
    if (options.info && options.renders()) {
        error = "--info plays nothing, so it cannot go with --wav or --stdout";
        return false;
    }
    if (options.quiet && options.verbose) {
        error = "-q and -v ask for less and more; choose one";
        return false;
    }
    // Only a start above 0 counts as given, so "--start 0" together with --start-order passes.
    if (options.startOrder >= 0 && options.startSeconds > 0.0) {
        error = "--start and --start-order both say where to start; choose one";
        return false;
    }
    // Rendering needs an end. With loops at 0 and seconds at 0 meaning no cap, the render would
    // run for ever.
    if (options.loops == 0 && options.renders() && options.seconds == 0.0) {
        error = "--loops 0 plays for ever: with --wav or --stdout, give --seconds too";
        return false;
    }
    return true;
}

// Reads colon-separated fields from left to right, folding each one in as total * 60 + field.
// "1:02:03.5" goes 1, then 62, then 3723.5 seconds.
bool parseTime(const std::string& text, double& seconds) {
    // Up to two whole-number fields before the seconds, each field below 60 after the first.
    double total = 0.0;
    std::size_t at = 0;
    int fields = 0;
    for (;;) {
        const std::size_t colon = text.find(':', at);
        const std::string field =
            text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        const bool last = colon == std::string::npos;
        double value = 0.0;
        // The character test refuses signs and exponents such as "-5" or "1e3", which from_chars
        // would accept. Fields after the first must be below 60, so "1:75" fails, and only the
        // last field may have a fraction.
        if (field.empty() || field.find_first_not_of("0123456789.") != std::string::npos ||
            !parseNumber(field, 0.0, maxPlaySeconds, value) || (fields > 0 && value >= 60.0) ||
            (!last && value != std::floor(value))) {
            return false;
        }
        total = total * 60.0 + value;
        ++fields;
        if (last) break;
        // Three fields are already in and another colon follows, so "1:2:3:4" is refused.
        if (fields == 3) return false;
        at = colon + 1;
    }
    // Each field alone is capped at maxPlaySeconds, but the sum can exceed it: "3:00:01" gives
    // 10801 and is refused, while "180:00" gives exactly 10800 and passes.
    if (total > maxPlaySeconds) return false;
    seconds = total;
    return true;
}

std::int64_t frameCap(const XmplayOptions& options) {
    // 0 means no --seconds, so the cap falls back to maxPlaySeconds. For example, 2.5 s at 32000
    // Hz gives 80000 frames, and the largest, 10800 s at 96000 Hz, gives 1,036,800,000.
    const double seconds = options.seconds > 0.0 ? options.seconds : maxPlaySeconds;
    return static_cast<std::int64_t>(std::llround(seconds * options.rate));
}

std::string usageText() {
    std::string text =
        "usage: xmplay [options] FILE.xm|FOLDER|LIST.m3u...\n"
        "Plays Extended Module (XM) files one after another on the intro's music engine, each to its end.\n"
        "A folder plays every .xm and .mod file under it in name order; a .m3u playlist its entries.\n"
        "\n"
        "  --wav OUT.wav          render to a WAV file as fast as possible instead of playing\n"
        "                         (- writes the WAV to standard output; OUT.flac writes FLAC)\n"
        "  --stdout               render raw 16-bit little-endian stereo PCM to standard output\n"
        "  --seconds N            stop each file after N seconds at most\n"
        "  --loops N              play each song N times (1 to " +
        std::to_string(maxLoops) +
        ", default 1; 0 for ever)\n"
        "  --rate HZ              output rate, " +
        std::to_string(lowestPlayRate) + " to " + std::to_string(highestPlayRate) + " (default " +
        std::to_string(defaultPlayRate) +
        ")\n"
        "  --gain DB              output gain in decibels, " +
        std::to_string(static_cast<int>(lowestGain)) + " to +" +
        std::to_string(static_cast<int>(highestGain)) +
        " (default 0)\n"
        "  --interpolation MODE   nearest, linear (default) or cubic\n"
        "  --stereo PERCENT       stereo separation, 0 (mono) to 200 (default 100)\n"
        "  --tempo FACTOR         play faster or slower at the same pitch, 0.25 to 4 (default 1)\n"
        "  --pitch CENTS          play higher or lower at the same tempo, -1200 to 1200 (default 0)\n"
        "  --mute-channels LIST   silence channels, LIST like 1,3-5\n"
        "  --solo LIST            play only these channels\n"
        "  --start TIME           start each file at TIME (seconds, M:SS or H:MM:SS)\n"
        "  --start-order N        start each file where its order entry N first plays\n"
        "  --shuffle              play the files in a random order\n"
        "  --info                 print the header, orders, patterns, instruments and samples; play nothing\n"
        "  --json                 with --info: one JSON object per file\n"
        "  --no-ui                a one-line status instead of the channel and pattern view\n"
        "  --buffer MS            the sound device's buffer, 40 to 1000 ms in steps of 20 (default 40):\n"
        "                         longer survives a busy machine, shorter hears keys sooner\n"
        "  -q, --quiet            say nothing but errors\n"
        "  -v, --verbose          also say what each load found\n"
        "  -h, --help             show this text\n"
        "\n"
        "Keys while playing (h or ? shows them too):\n";
    for (const KeyHelp& key : keyHelp())
        text += "  " + (key.keys + std::string(23, ' ')).substr(0, 23) + key.action + "\n";
    return text + "\nman xmplay tells more.\n";
}
