// Any bytes from a terminal: the decoder never crashes, keeps at most the
// start of one sequence for later, gives only well-formed DOS key codes, and
// once the Esc wait has passed keeps nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/terminal/InputDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const dos::InputDecoder utf8(true, {{"\x1b[17z", dos::Key{'\0', 64}}});
    static const dos::InputDecoder latin1(false);
    const dos::InputDecoder& decoder = (data[0] & 1) ? utf8 : latin1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    for (int idle : {0, 100}) {
        const dos::InputDecoder::Result result = decoder.decode(bytes, std::chrono::milliseconds{idle});
        if (!bytes.ends_with(result.rest)) std::abort();
        if (result.rest.size() > 40) std::abort();
        if (idle >= dos::InputDecoder::EscapeWait.count() && !result.rest.empty()) std::abort();
        for (const dos::Key& key : result.keys) {
            const bool ordinary = key.size() == 1;
            const bool extended = key.size() == 2 && key[0] == '\0' && key[1] != '\0';
            if (!ordinary && !extended) std::abort();
            if (ordinary && key[0] == '\0') std::abort();
        }
    }
    return 0;
}
