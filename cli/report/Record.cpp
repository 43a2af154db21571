#include "cli/report/Record.h"

namespace tarsen::cli {

Record& Record::add(Kind kind, std::string_view key, std::string_view bytes, Form form) {
    parts_.push_back(Part{kind, form, key, static_cast<std::uint32_t>(bytes_.size()),
                          static_cast<std::uint32_t>(bytes.size())});
    bytes_.append(bytes);
    return *this;
}

Record& Record::number(std::string_view key, long number, Form form) {
    add(Kind::Number, key, "", form);
    parts_.back().number = number;
    return *this;
}

Record& Record::hex(std::string_view key, long number, Form form) {
    add(Kind::Hex, key, "", form);
    parts_.back().number = number;
    return *this;
}

Record& Record::list(std::string_view key, ListText shown, Form form) {
    add(Kind::List, key, "", form);
    parts_.back().list = shown;
    return *this;
}

Record& Record::paths(std::string_view key, std::span<const std::string> paths, ListText shown, Form form) {
    list(key, shown, form);
    for (const std::string& each : paths) path("", each, form);
    return end();
}

std::size_t Record::endOf(std::size_t begin) const {
    int depth = 0;
    for (std::size_t at = begin; at < parts_.size(); ++at) {
        switch (parts_[at].kind) {
        case Kind::Object:
        case Kind::List:
        case Kind::Said: ++depth; break;
        case Kind::End:
            if (--depth == 0) return at;
            break;
        default: break;
        }
    }
    return parts_.size();
}

}  // namespace tarsen::cli
