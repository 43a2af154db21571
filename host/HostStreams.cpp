#include "host/HostStreams.h"

#include <cerrno>
#include <cstring>

namespace dos {

int writeToStream(std::FILE* stream, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? 0 : errno;
}

int flushStream(std::FILE* stream) { return std::fflush(stream) == 0 ? 0 : errno; }

std::string hostErrorSentence(int error) { return std::strerror(error); }

}  // namespace dos
