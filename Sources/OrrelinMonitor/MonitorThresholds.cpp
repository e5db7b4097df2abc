// The built-in alert rules and the strict reading of a thresholds file.
#include "OrrelinMonitor/MonitorThresholds.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

namespace orrelin::monitor {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, allFigures.size()> figureNames{
    "cpu", "memory", "swap", "disk", "battery", "cpu-temperature", "gpu-temperature"};

std::size_t indexOf(Figure figure) {
    return static_cast<std::size_t>(figure);
}

// nlohmann's messages start with an identifier in brackets ("[json.exception.type_error.302] ")
// that means nothing to a user; the rest is the reason.
std::string reason(const json::exception& error) {
    std::string text = error.what();
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string::npos) {
            text.erase(0, end + 2);
        }
    }
    return text;
}

std::string quotedText(std::string_view text) {
    // json's own escaping keeps a file name with quotes or control characters on one line.
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string knownFigures() {
    std::string list;
    for (const auto name : figureNames) {
        list += list.empty() ? "" : ", ";
        list += name;
    }
    return list;
}

}  // namespace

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
    json root;
    try {
        root = json::parse(document);
    } catch (const json::exception& error) {
        return ThresholdsError{source + " is not valid JSON: " + reason(error)};
    }
    if (!root.is_object()) {
        return ThresholdsError{source + " must be a JSON object of figures and rules, not " +
                               std::string(root.type_name())};
    }
    Thresholds thresholds;
    for (const auto& [name, value] : root.items()) {
        const auto figure = figureFromName(name);
        if (!figure) {
            return ThresholdsError{source + ": unknown figure " + quotedText(name) +
                                   " (known: " + knownFigures() + ")"};
        }
        if (!value.is_object()) {
            // The JSON reader would only say that at() cannot be used with this type.
            return ThresholdsError{source + ": figure " + quotedText(name) +
                                   ": the rule must be an object with \"enabled\", \"warning\" "
                                   "and \"critical\", not " +
                                   std::string(value.type_name())};
        }
        try {
            thresholds.setRule(*figure, value.get<ThresholdRule>());
        } catch (const json::exception& error) {
            return ThresholdsError{source + ": figure " + quotedText(name) + ": " + reason(error)};
        }
    }
    return thresholds;
}

std::variant<Thresholds, ThresholdsError> loadThresholds(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::error_code error;
    if (!stream || std::filesystem::is_directory(path, error)) {
        const int number = stream ? EISDIR : errno;
        return ThresholdsError{"cannot read thresholds file " + quotedText(path.string()) + ": " +
                               std::strerror(number != 0 ? number : ENOENT)};
    }
    const std::string document{std::istreambuf_iterator<char>(stream), {}};
    if (stream.bad()) {
        return ThresholdsError{"cannot read thresholds file " + quotedText(path.string()) + ": " +
                               std::strerror(EIO)};
    }
    return parseThresholds(document, path.string());
}

}  // namespace orrelin::monitor
