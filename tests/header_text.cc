#include "header_text.h"

#include <cstdarg>
#include <cstdio>

namespace talm::test {

namespace {

std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer) + "\r\n";
}

}  // namespace

std::string headerText(const HeaderOptions& o) {
    std::string h;
    h += line("* DESIGN PARAMETERS") + line("*") + line("*") + line("* rainfall formula");
    h += line("%-23s%5d", "  formula code", o.IFINT);
    for (int i = 0; i < 5; ++i) h += line("*");
    for (int set = 1; set <= 3; ++set)
        h += line("%-24s%20.5f%20.5f%20.5f", ("  set " + std::to_string(set)).c_str(), o.RA, o.RB, o.RC);
    h += line("*") + line("*");
    h += line("%-29s%13.5f    %5d", "  set by diameter", 9.0, 1);
    h += line("%-29s%13.5f    %5d", "  set by diameter", 0.0, 0);
    h += line("%-29s%3d %3.1f %5.1f    %5d", "  set by box", 3, 5.0, 3.5, 1);
    h += line("%-29s%3d %3.1f %5.1f    %5d", "  set by box", 0, 0.0, 0.0, 0);
    h += line("* velocity formulas");
    h += line("%-46s%5d", "  circular", o.IFCIR);
    h += line("%-46s%5d", "  box", o.IFBOX);
    h += line("*") + line("*");
    h += line("%-29s%13.5f    %15.9f", "  roughness by diameter", 9.0, o.roughness);
    h += line("%-29s%13.5f    %15.9f", "  roughness by diameter", 0.0, 0.0);
    h += line("%-29s%3d %3.1f %5.1f    %15.9f", "  roughness by box", 3, 5.0, 3.5, o.roughness);
    h += line("%-29s%3d %3.1f %5.1f    %15.9f", "  roughness by box", 0, 0.0, 0.0, 0.0);
    h += line("%-23s%5d", "  report", o.IRPT) + line("*") + line("*") + line("*");
    h += line("%-23s%5d", "  connection", o.ICONN) + line("*") + line("*") + line("*");
    h += line("%-23s%15.8f", "  C default", o.CDEF);
    h += line("%-23s%15.6f", "  T default", o.TDEF);
    h += line("%-23s%15.6f%15.6f", "  VMAX VMIN", o.VMAX, o.VMIN);
    h += line("%-23s%15.6f", "  min cover", o.COVMIN);
    h += line("%-23s%15.6f%15.6f", "  DMAX DMIN", o.DMAX, o.DMIN);
    for (int i = 0; i < 7; ++i) h += line("*");
    for (const auto& [d, t] : o.pipes) h += line("%-7s%9.5f%9.5f", "  pipe", d, t);
    h += line("%-7s%9.5f%9.5f", "  pipe", 0.0, 0.0);
    for (int i = 0; i < 4; ++i) h += line("*");
    for (const auto& b : o.boxes) h += line("%-5s%3d%7.3f%7.3f%7.4f", "  box", b.cells, b.width, b.height, b.thick);
    h += line("%-5s%3d%7.3f%7.3f%7.4f", "  box", 0, 0.0, 0.0, 0.0);
    return h;
}

}  // namespace talm::test
