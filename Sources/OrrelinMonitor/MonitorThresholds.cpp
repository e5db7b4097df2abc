// The built-in alert rules and the strict reading of a thresholds file.
#include "OrrelinMonitor/MonitorThresholds.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrrelinCore/Samplers/Temperatures.hpp"
#include "OrrelinPlatform/Posix/RegularFile.hpp"

namespace orrelin::monitor {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, allFigures.size()> figureNames{
    "cpu",     "memory",          "swap",            "disk",
    "battery", "cpu-temperature", "gpu-temperature", "memory-pressure"};

std::size_t indexOf(Figure figure) {
    return static_cast<std::size_t>(figure);
}

std::string cutText(std::string_view text, std::size_t most);

// The most characters of the JSON reader's own explanation: it quotes the token it stopped at
// ("last read: '...'"), which may be the whole rest of a megabyte file.
constexpr std::size_t longestReason = 160;

// nlohmann's messages start with an identifier in brackets ("[json.exception.type_error.302] ")
// that means nothing to a user; the rest is the reason.
std::string reason(const json::exception& error) {
    std::string text = error.what();
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string::npos) {
            text.erase(0, end + 2);
        }
    }
    return cutText(text, longestReason);
}

std::string quotedText(std::string_view text) {
    // json's own escaping keeps a file name with quotes or control characters on one line.
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The most characters of a name from the document (a figure, a member) quoted back in a message.
// Names the reader knows are at most 15 long; a longer one is a slip or garbage, and a few dozen
// characters are enough to find it, where a 100 kB name would make a 100 kB line.
constexpr std::size_t longestQuotedName = 40;

// `text` cut after `most` characters (never inside a UTF-8 sequence), "…" marking the cut.
std::string cutText(std::string_view text, std::size_t most) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            continue;  // a continuation byte belongs to the character before it
        }
        if (characters == most) {
            return std::string(text.substr(0, at)) + "…";
        }
        ++characters;
    }
    return std::string(text);
}

// A name from the document, cut and quoted.
std::string quotedName(std::string_view name) {
    return quotedText(cutText(name, longestQuotedName));
}

constexpr std::array<std::string_view, 3> ruleMembers{"enabled", "warning", "critical"};

// The first name that an object of the document holds twice, found while parsing (the JSON
// reader itself keeps the last and says nothing): the figure, and for a member of a rule the
// member too.
struct Repetition {
    std::string figure;
    std::optional<std::string> member;
};

class RepetitionFinder {
public:
    // The parser callback: keeps the keys of every open object.
    bool operator()(int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                open_.emplace_back();
                break;
            case json::parse_event_t::object_end:
                if (!open_.empty()) {
                    open_.pop_back();
                }
                break;
            case json::parse_event_t::key: {
                const std::string& key = parsed.get_ref<const std::string&>();
                if (depth == 1) {
                    figure_ = key;
                }
                if (!open_.empty() && !open_.back().insert(key).second && !found_) {
                    found_ = depth == 1 ? Repetition{key, std::nullopt} : Repetition{figure_, key};
                }
                break;
            }
            default:
                break;
        }
        return true;
    }

    [[nodiscard]] const std::optional<Repetition>& found() const { return found_; }

private:
    std::vector<std::set<std::string, std::less<>>> open_;
    std::string figure_;
    std::optional<Repetition> found_;
};

std::string knownFigures() {
    std::string list;
    for (const auto name : figureNames) {
        list += list.empty() ? "" : ", ";
        list += name;
    }
    return list;
}

// A limit as the user wrote it: 0.7, 95, 1e+03.
std::string number(double value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

// Why `rule` makes no sense for `figure`, or absent.
std::optional<std::string> fault(Figure figure, const ThresholdRule& rule) {
    const FigureRange range = figureRange(figure);
    for (const auto& [name, limit] : {std::pair<std::string_view, double>{"warning", rule.warning},
                                      {"critical", rule.critical}}) {
        if (!(limit >= range.lowest && limit <= range.highest)) {
            return std::string(name) + " " + number(limit) + " is outside " + number(range.lowest) +
                   " to " + number(range.highest) + " (" + std::string(range.unit) + ")";
        }
    }
    // 0.7 and 0.9 are 70 % and 90 % written as ratios; 0 and 1 are as likely meant as percent.
    const auto withinRatio = [](double limit) { return limit >= 0 && limit <= 1; };
    const auto strictlyFractional = [](double limit) { return limit > 0 && limit < 1; };
    if (range.unit == "percent" && withinRatio(rule.warning) && withinRatio(rule.critical) &&
        (strictlyFractional(rule.warning) || strictlyFractional(rule.critical))) {
        return "warning " + number(rule.warning) + " and critical " + number(rule.critical) +
               " read like ratios, but the limits are in percent (0 to 100: write " +
               number(rule.warning * 100) + " and " + number(rule.critical * 100) + ")";
    }
    if (lowIsBad(figure) && rule.warning < rule.critical) {
        return "warning " + number(rule.warning) + " is below critical " + number(rule.critical) +
               " (low values are bad here, so a warning comes first at the higher limit)";
    }
    if (!lowIsBad(figure) && rule.warning > rule.critical) {
        return "warning " + number(rule.warning) + " is above critical " + number(rule.critical) +
               " (a warning comes first, at the lower limit)";
    }
    return std::nullopt;
}

std::string readFailure(const std::filesystem::path& path, std::string_view reason) {
    return "cannot read thresholds file " + quotedText(path.string()) + ": " + std::string(reason);
}

}  // namespace

FigureRange figureRange(Figure figure) {
    if (figure == Figure::cpuTemperature || figure == Figure::gpuTemperature) {
        return {lowestPlausibleCelsius, highestPlausibleCelsius, "degrees Celsius"};
    }
    return {0, 100, "percent"};
}

std::string_view figureName(Figure figure) {
    return figureNames[indexOf(figure)];
}

std::optional<Figure> figureFromName(std::string_view name) {
    for (const Figure figure : allFigures) {
        if (figureName(figure) == name) {
            return figure;
        }
    }
    return std::nullopt;
}

Thresholds::Thresholds() {
    setRule(Figure::cpu, {true, 80, 95});
    setRule(Figure::memory, {true, 85, 95});
    setRule(Figure::swap, {true, 50, 80});
    setRule(Figure::disk, {true, 90, 95});
    setRule(Figure::battery, {true, 20, 10});
    setRule(Figure::cpuTemperature, {true, 85, 95});
    setRule(Figure::gpuTemperature, {true, 85, 95});
    // A tenth of the time stalled on memory is when a machine starts to feel slow.
    setRule(Figure::memoryPressure, {true, 10, 40});
}

const ThresholdRule& Thresholds::rule(Figure figure) const {
    return rules_[indexOf(figure)];
}

void Thresholds::setRule(Figure figure, const ThresholdRule& rule) {
    rules_[indexOf(figure)] = rule;
}

AlertLevel Thresholds::gradeFraction(Figure figure, double fraction) const {
    return grade(figure, fraction * 100.0);
}

AlertLevel Thresholds::grade(Figure figure, double value) const {
    return rule(figure).level(value, lowIsBad(figure));
}

std::variant<Thresholds, ThresholdsError> parseThresholds(std::string_view document,
                                                          std::string_view file) {
    const std::string source = "thresholds file " + quotedText(file);
    // The JSON reader takes a NUL byte for the end of its input, so that whatever follows one
    // would go unread; JSON has no place for a raw NUL, not even inside a string.
    if (const auto nul = document.find('\0'); nul != std::string_view::npos) {
        return ThresholdsError{source + " is not valid JSON: a NUL byte at offset " +
                               std::to_string(nul)};
    }
    RepetitionFinder repetitions;
    json root;
    try {
        root = json::parse(document, std::ref(repetitions));
    } catch (const json::exception& error) {
        return ThresholdsError{source + " is not valid JSON: " + reason(error)};
    }
    if (!root.is_object()) {
        return ThresholdsError{source + " must be a JSON object of figures and rules, not " +
                               std::string(root.type_name())};
    }
    // Given twice, a figure or a limit would silently take the last: which one the writer meant
    // cannot be known.
    if (const auto& repeated = repetitions.found()) {
        if (!repeated->member) {
            return ThresholdsError{source + ": figure " + quotedName(repeated->figure) +
                                   " is given twice"};
        }
        return ThresholdsError{source + ": figure " + quotedName(repeated->figure) + ": member " +
                               quotedName(*repeated->member) + " is given twice"};
    }
    Thresholds thresholds;
    for (const auto& [name, value] : root.items()) {
        const auto figure = figureFromName(name);
        if (!figure) {
            return ThresholdsError{source + ": unknown figure " + quotedName(name) +
                                   " (known: " + knownFigures() + ")"};
        }
        if (!value.is_object()) {
            // The JSON reader would only say that at() cannot be used with this type.
            return ThresholdsError{source + ": figure " + quotedName(name) +
                                   ": the rule must be an object with \"enabled\", \"warning\" "
                                   "and \"critical\", not " +
                                   std::string(value.type_name())};
        }
        // A member the rule does not have is most likely a misspelt limit ("critcal"), which
        // would otherwise leave the rule without the limit its writer set.
        for (const auto& [member, unused] : value.items()) {
            if (std::find(ruleMembers.begin(), ruleMembers.end(), member) == ruleMembers.end()) {
                return ThresholdsError{source + ": figure " + quotedName(name) +
                                       ": unknown member " + quotedName(member) +
                                       " (known: enabled, warning, critical)"};
            }
        }
        ThresholdRule rule;
        try {
            rule = value.get<ThresholdRule>();
        } catch (const json::exception& error) {
            return ThresholdsError{source + ": figure " + quotedName(name) + ": " + reason(error)};
        }
        if (const auto wrong = fault(*figure, rule)) {
            return ThresholdsError{source + ": figure " + quotedName(name) + ": " + *wrong};
        }
        thresholds.setRule(*figure, rule);
    }
    return thresholds;
}

std::variant<Thresholds, ThresholdsError> loadThresholds(const std::filesystem::path& path) {
    using Kind = platform::FileError::Kind;
    auto read = platform::readRegularFile(path, maximumThresholdsFileSize);
    if (const auto* error = std::get_if<platform::FileError>(&read)) {
        switch (error->kind) {
            case Kind::systemError:
                return ThresholdsError{readFailure(path, std::strerror(error->error))};
            case Kind::directory:
                return ThresholdsError{readFailure(path, std::strerror(EISDIR))};
            case Kind::tooLarge:
                return ThresholdsError{
                    "thresholds file " + quotedText(path.string()) +
                    " is larger than 1 MiB; a rules file is a few hundred bytes"};
            case Kind::fifo:
            case Kind::device:
            case Kind::symbolicLink:
                break;
        }
        return ThresholdsError{"thresholds file " + quotedText(path.string()) +
                               " is not a regular file"};
    }
    return parseThresholds(std::get<std::string>(read), path.string());
}

}  // namespace orrelin::monitor
