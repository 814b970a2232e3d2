#include "export/csv_export.h"

#include <charconv>
#include <functional>
#include <variant>
#include <vector>

#include "export/cp949_text.h"

namespace talm {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

template <class T>
std::string shortest(T value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// A text field: the input's bytes as UTF-8, blanks behind it dropped (names
// are blank-filled to their width), always quoted, quotes doubled.
std::string text(const std::string& cp949) {
    const std::string utf8 = cp949ToUtf8(cp949.substr(0, cp949.find_last_not_of(' ') + 1));
    std::string field = "\"";
    for (char c : utf8) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

using Cell = std::variant<std::string, float, double, std::int32_t>;

struct Column {
    std::string_view name;  // stable name with its unit
    std::function<Cell(const PipeResult&)> value;
};

const std::vector<Column>& columns() {
    static const std::vector<Column> all = {
        {"part", [](const PipeResult& p) { return Cell(text(std::string(1, p.part))); }},
        {"pipe", [](const PipeResult& p) { return Cell(p.index); }},
        {"design_order", [](const PipeResult& p) { return Cell(p.designOrder); }},
        {"road", [](const PipeResult& p) { return Cell(text(p.road)); }},
        {"start_node", [](const PipeResult& p) { return Cell(text(p.startNode)); }},
        {"final_node", [](const PipeResult& p) { return Cell(text(p.finalNode)); }},
        {"own_area_ha", [](const PipeResult& p) { return Cell(p.ownArea); }},
        {"external_area_ha", [](const PipeResult& p) { return Cell(p.externalArea); }},
        {"cumulative_area_ha", [](const PipeResult& p) { return Cell(p.cumulativeArea); }},
        {"length_m", [](const PipeResult& p) { return Cell(p.length); }},
        {"inlet_time_min", [](const PipeResult& p) { return Cell(p.inletTime); }},
        {"flow_time_min", [](const PipeResult& p) { return Cell(p.flowTime); }},
        {"concentration_time_min", [](const PipeResult& p) { return Cell(p.concentrationTime); }},
        {"runoff_coefficient", [](const PipeResult& p) { return Cell(p.runoffCoefficient); }},
        {"q1_m3s", [](const PipeResult& p) { return Cell(p.designFlow); }},
        {"section", [](const PipeResult& p) { return Cell(text(p.section.text)); }},
        {"size_index", [](const PipeResult& p) { return Cell(p.section.index); }},
        {"cells", [](const PipeResult& p) { return Cell(p.section.cells); }},
        {"width_m", [](const PipeResult& p) { return Cell(p.section.width); }},
        {"height_m", [](const PipeResult& p) { return Cell(p.section.height); }},
        {"wall_m", [](const PipeResult& p) { return Cell(p.section.thickness); }},
        {"flow_area_m2", [](const PipeResult& p) { return Cell(p.section.flowArea); }},
        {"roughness_n", [](const PipeResult& p) { return Cell(p.section.roughness); }},
        {"rainfall_intensity_mmh", [](const PipeResult& p) { return Cell(p.rainfallIntensity); }},
        {"velocity_ms", [](const PipeResult& p) { return Cell(p.velocity); }},
        {"full_velocity_ms", [](const PipeResult& p) { return Cell(p.fullVelocity); }},
        {"greatest_flow_m3s", [](const PipeResult& p) { return Cell(p.greatestFlow); }},
        {"full_capacity_m3s", [](const PipeResult& p) { return Cell(p.fullCapacity); }},
        {"q1_to_capacity", [](const PipeResult& p) { return Cell(p.flowRatio); }},
        {"velocity_limit", [](const PipeResult& p) { return Cell(p.velocityLimit); }},
        {"ground_start_m", [](const PipeResult& p) { return Cell(p.groundStart); }},
        {"ground_end_m", [](const PipeResult& p) { return Cell(p.groundEnd); }},
        {"ground_slope_permil", [](const PipeResult& p) { return Cell(p.groundSlopePerMille); }},
        {"slope_permil", [](const PipeResult& p) { return Cell(p.slopePerMille); }},
        {"crown_start_m", [](const PipeResult& p) { return Cell(p.crownStart); }},
        {"crown_end_m", [](const PipeResult& p) { return Cell(p.crownEnd); }},
        {"invert_start_m", [](const PipeResult& p) { return Cell(p.invertStart); }},
        {"invert_end_m", [](const PipeResult& p) { return Cell(p.invertEnd); }},
        {"cover_start_m", [](const PipeResult& p) { return Cell(p.coverStart); }},
        {"cover_end_m", [](const PipeResult& p) { return Cell(p.coverEnd); }},
        {"drop_m", [](const PipeResult& p) { return Cell(p.drop); }},
        {"governed", [](const PipeResult& p) {
             return Cell(p.governing ? text(std::string(governingWord(*p.governing))) : std::string());
         }},
    };
    return all;
}

std::string cellText(const Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell)) return *s;
    if (const auto* f = std::get_if<float>(&cell)) return shortestNumber(*f);
    if (const auto* d = std::get_if<double>(&cell)) return shortestNumber(*d);
    return std::to_string(std::get<std::int32_t>(cell));
}

}  // namespace

std::string shortestNumber(float value) { return shortest(value); }
std::string shortestNumber(double value) { return shortest(value); }

void writeCsvHeading(std::ostream& out) {
    out << kByteOrderMark;
    bool first = true;
    for (const Column& c : columns()) {
        if (!first) out << ',';
        out << c.name;
        first = false;
    }
    out << kRowEnd;
}

void writeCsvRows(std::ostream& out, const PartResult& part) {
    for (const PipeResult& p : part.pipes) {
        bool first = true;
        for (const Column& c : columns()) {
            if (!first) out << ',';
            out << cellText(c.value(p));
            first = false;
        }
        out << kRowEnd;
    }
}

}  // namespace talm
