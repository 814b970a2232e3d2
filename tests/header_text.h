// Design-header text in the fixed columns of the input file, for tests and
// benchmarks.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace talm::test {

// The text of a design header in the fixed columns of the input file,
// in Korean practice (Talbot rainfall, n = 0.013, 0.8-3.0 m/s, 1.0 m cover).
// `sizes` replaces the circular and box size lists when not empty.
struct HeaderOptions {
    int IFINT = 1;
    double RA = 6378.0, RB = 34.0, RC = 0.0;
    int IFCIR = 1, IFBOX = 1;
    double roughness = 0.013;
    int IRPT = 1;
    int ICONN = 1;
    double CDEF = 0.65, TDEF = 7.0;
    double VMAX = 3.0, VMIN = 0.8;
    double COVMIN = 1.0;
    double DMAX = 1.5, DMIN = 0.3;
    // Circular sizes: diameter and wall thickness (m), in the header's order.
    std::vector<std::pair<double, double>> pipes = {
        {0.30, 0.020}, {0.35, 0.024}, {0.40, 0.030}, {0.45, 0.030}, {0.50, 0.035}, {0.60, 0.047},
        {0.70, 0.050}, {0.80, 0.058}, {0.90, 0.062}, {1.00, 0.075}, {1.20, 0.095}, {1.50, 0.105}};
    // Box culverts: cells, width, height and wall thickness (m).
    struct Box {
        int cells;
        double width, height, thick;
    };
    std::vector<Box> boxes = {{1, 2.0, 2.0, 0.35}, {2, 2.0, 2.0, 0.35}, {2, 2.5, 2.5, 0.40}, {3, 3.0, 3.0, 0.45}};
};
std::string headerText(const HeaderOptions& options = {});

}  // namespace talm::test
