#include "cli/report/Record.h"

namespace tarsen::cli {

Record& Record::list(std::string_view key, ListText shown, Form form) {
    add(Kind::List, key, "", form).parts_.back().number = static_cast<long>(lists_.size());
    lists_.push_back(shown);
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
