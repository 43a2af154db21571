#pragma once
// DOS key codes as PollKey returns them: one byte for an ordinary key, a zero
// byte and the BIOS scan code for an extended key.

#include "console/machine/Text.h"

namespace dos {

using Key = Text;

// Ctrl+C, the break key. Back-ends deliver it as this one-byte key.
inline const Key BreakKey{"\x03"};

}  // namespace dos

namespace dos::keys {

inline Key extended(unsigned char scanCode) { return Key{'\0', static_cast<char>(scanCode)}; }

inline const Key Enter{"\r"};
inline const Key Escape{"\x1b"};
inline const Key Backspace{"\b"};
inline const Key Tab{"\t"};

inline const Key Home = extended(71);
inline const Key Up = extended(72);
inline const Key PageUp = extended(73);
inline const Key Left = extended(75);
inline const Key Right = extended(77);
inline const Key End = extended(79);
inline const Key Down = extended(80);
inline const Key PageDown = extended(81);
inline const Key Insert = extended(82);
inline const Key Delete = extended(83);

// F1-F10 59-68, F11 133, F12 134.
inline Key function(int number) {
    return extended(static_cast<unsigned char>(number <= 10 ? 58 + number : 122 + number));
}

}  // namespace dos::keys
