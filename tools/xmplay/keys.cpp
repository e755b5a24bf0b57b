// Decoding of key bytes into xmplay's commands.
#include "tools/xmplay/keys.h"

namespace {

// The byte a terminal sends for the Escape key, and the byte that starts each arrow sequence.
constexpr std::uint8_t escapeByte = 27;

// Text only, for the list of keys: decoding is done by arrow and plainKey, so each line here and
// the switches below are kept in step by hand.
constexpr KeyHelp keys[] = {
    {"space", "pause, resume"},
    {"left, right", "seek 10 s back, forward"},
    {"[, ]", "seek 1 s back, forward"},
    {"down, up", "previous, next order"},
    {"n, p", "next, previous file"},
    {"l", "loop the song playing, on and off"},
    {"+, -", "gain up, down by 1 dB"},
    {"i", "interpolation: nearest, linear, cubic in turn"},
    {"x, X", "stereo separation down, up by 25 %"},
    {"t, T", "tempo down, up by 5 %"},
    {"k, K", "pitch down, up by a semitone"},
    {"1-9, 0", "mute or unmute the 1st to 10th channel shown"},
    {"<, >", "scroll the channels (also , and .)"},
    {"h, ?", "show, hide these keys"},
    {"q, Escape", "quit"},
};

// The final letter of an arrow sequence: A is up, B down, C right, D left; up and down move by
// order entry, right and left seek.
bool arrow(std::uint8_t letter, KeyPress& press) {
    switch (letter) {
    case 'A':
        press.command = Command::OrderForward;
        return true;
    case 'B':
        press.command = Command::OrderBack;
        return true;
    case 'C':
        press.command = Command::SeekForward;
        return true;
    case 'D':
        press.command = Command::SeekBack;
        return true;
    default:
        return false;
    }
}

// Letters count in either case, except x, t and k, where the capital is the opposite step; '='
// counts as '+' and '_' as '-'.
bool plainKey(std::uint8_t byte, KeyPress& press) {
    switch (byte) {
    case 'q':
    case 'Q':
        press.command = Command::Quit;
        return true;
    case ' ':
        press.command = Command::Pause;
        return true;
    case 'n':
    case 'N':
        press.command = Command::NextFile;
        return true;
    case 'p':
    case 'P':
        press.command = Command::PreviousFile;
        return true;
    case '+':
    case '=':
        press.command = Command::GainUp;
        return true;
    case '-':
    case '_':
        press.command = Command::GainDown;
        return true;
    case '<':
    case ',':
        press.command = Command::ScrollLeft;
        return true;
    case '>':
    case '.':
        press.command = Command::ScrollRight;
        return true;
    case '[':
        press.command = Command::SeekBackFine;
        return true;
    case ']':
        press.command = Command::SeekForwardFine;
        return true;
    case 'l':
    case 'L':
        press.command = Command::ToggleLoop;
        return true;
    case 'h':
    case 'H':
    case '?':
        press.command = Command::ShowKeys;
        return true;
    case 'i':
    case 'I':
        press.command = Command::Interpolation;
        return true;
    case 'x':
        press.command = Command::StereoNarrower;
        return true;
    case 'X':
        press.command = Command::StereoWider;
        return true;
    case 't':
        press.command = Command::TempoDown;
        return true;
    case 'T':
        press.command = Command::TempoUp;
        return true;
    case 'k':
        press.command = Command::PitchDown;
        return true;
    case 'K':
        press.command = Command::PitchUp;
        return true;
    default:
        break;
    }
    if (byte >= '0' && byte <= '9') {
        press.command = Command::ToggleChannel;
        // Digits name the columns on show from 0: '1' is 0, '9' is 8 and '0' is 9.
        press.channel = byte == '0' ? 9 : byte - '1';
        return true;
    }
    return false;
}

} // namespace

std::span<const KeyHelp> keyHelp() {
    return keys;
}

std::vector<KeyPress> decodeKeys(std::span<const std::uint8_t> bytes) {
    std::vector<KeyPress> presses;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        KeyPress press;
        // An unknown plain byte gives no press at all.
        if (bytes[i] != escapeByte) {
            if (plainKey(bytes[i], press)) presses.push_back(press);
            continue;
        }
        // An Escape that ends the read is taken as the key pressed alone, so it quits; one
        // followed by more bytes in the same read starts a sequence.
        if (i + 1 == bytes.size()) {
            presses.push_back(KeyPress{Command::Quit, 0});
            continue;
        }
        // An escape sequence: skip its parameters up to the final letter.
        std::size_t end = i + 1;
        if (bytes[end] == '[' || bytes[end] == 'O') {
            ++end;
            // Parameter bytes lie outside 0x40 to 0x7E; the loop stops on the final byte, or at
            // the end of the read when the sequence is cut.
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E))
                ++end;
        }
        // Only a bare Escape [ or Escape O with A to D is an arrow: with parameters, as in Escape
        // [ 1 ; 5 A, end lies past i + 2 and the key is ignored. An Escape followed by any other
        // byte swallows that byte too.
        if (end < bytes.size() && end == i + 2 && arrow(bytes[end], press)) presses.push_back(press);
        // The loop's own increment then steps past the final byte.
        i = end;
    }
    return presses;
}
