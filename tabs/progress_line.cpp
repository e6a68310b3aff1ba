#include "tabs/progress_line.h"

#include <charconv>
#include <vector>

#include "engine/progress_markers.h"

namespace kestrova {
namespace {

constexpr std::string_view kCopyMarker = progress::kCopyMarker;
constexpr std::string_view kIndexMarker = progress::kIndexMarker;
constexpr std::string_view kSeparator = progress::kStatusSeparator;

// The pieces are views into `text` and must not outlive it. Empty pieces are kept and there is
// always at least one, so callers may read the first without a check.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(at + 1);
    }
}

// A decimal integer, optionally signed and surrounded by white space.
std::optional<int> parse_integer(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    // std::from_chars takes a minus but no plus, so the plus is dropped here. Without the second
    // check "+-5" would be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Reaching the end of the text is required, so "12x" is refused; a number too large for an int
    // is reported through `error`.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The marker must be in `message`, which the caller has checked. Text before it is skipped, as are
// pieces after the second: "PROGRESS:12/340:3" gives the counts "12/340" and 3 percent.
std::optional<ProgressUpdate> parse_after(std::string_view message, std::string_view marker,
                                          std::string_view display) {
    const std::vector<std::string_view> pieces =
        split(message.substr(message.find(marker) + marker.size()), ':');
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    const std::string_view counts = pieces[0];
    const std::vector<std::string_view> numbers = split(counts, '/');
    if (numbers.size() < 2) {
        return std::nullopt;
    }
    const std::optional<int> percent = parse_integer(pieces[1]);
    const std::optional<int> current = parse_integer(numbers[0]);
    const std::optional<int> total = parse_integer(numbers[1]);
    if (!percent || !current || !total) {
        return std::nullopt;
    }
    // The display part repeats the counts as written, the fields after the separators hold the
    // parsed values: "012/340" ends in "|||12|||340".
    std::string status(display);
    status.append(counts);
    status.append(kSeparator).append(std::to_string(*current));
    status.append(kSeparator).append(std::to_string(*total));
    return ProgressUpdate{*percent, std::move(status)};
}

}  // namespace

std::optional<ProgressUpdate> parse_progress_line(std::string_view message) {
    if (message.find(kCopyMarker) != std::string_view::npos) {
        return parse_after(message, kCopyMarker, "Copying files: ");
    }
    if (message.find(kIndexMarker) != std::string_view::npos) {
        return parse_after(message, kIndexMarker, "Indexing files: ");
    }
    return std::nullopt;
}

bool is_progress_line(std::string_view message) {
    return parse_progress_line(message).has_value();
}

}  // namespace kestrova
