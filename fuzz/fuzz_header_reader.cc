// Fuzz target: the design-parameter header.
//
// Input: the text of an input file. Invariants after a header that is read
// without a stop: the design can work with it: at least one and at most 60
// sizes, circular before box, every size with positive dimensions, a wall
// not below zero, a positive flow area and hydraulic radius, a roughness
// above zero and an intensity set 1..3; circular diameters and box flow areas
// do not decrease; VMAX above zero, VMIN from zero to VMAX, a default inlet
// time not below zero; the entries after the last size are empty.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "diagnostics/errors.h"
#include "fuzz_support.h"
#include "header/header_reader.h"
#include "records/record_error.h"
#include "records/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talm;
    TextReader input = TextReader::fromText("FUZZ.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
    DesignParams p;
    SizeTable s;
    try {
        readHeader(input, p, s);
    } catch (const RecordError&) {
        return 0;
    } catch (const RunStop&) {
        return 0;
    } catch (const PartError&) {
        return 0;
    }
    fuzz::require(s.NSIZE >= 1 && s.NSIZE <= kMaxSizes && s.NCIR >= 0 && s.NCIR <= s.NSIZE, "size count");
    fuzz::require(p.VMAX > 0.0f && p.VMIN >= 0.0f && p.VMIN <= p.VMAX, "velocity limits");
    fuzz::require(p.TDEF >= 0.0f && p.DMIN <= p.DMAX, "inlet time or diameter range");
    for (int i = 1; i <= s.NSIZE; ++i) {
        fuzz::require((s.NBAR[i] == 0) == (i <= s.NCIR), "circular sizes not first");
        fuzz::require(s.WIDTH[i] > 0.0f && s.HEIGHT[i] > 0.0f && s.THICK[i] >= 0.0f, "dimensions");
        fuzz::require(s.SECA[i] > 0.0f && s.HRAD[i] > 0.0f, "flow area or radius");
        fuzz::require(s.ROUGH[i] > 0.0f && std::isfinite(s.ROUGH[i]), "roughness");
        fuzz::require(s.ISET[i] >= 1 && s.ISET[i] <= kIntensitySets, "intensity set");
        if (i > 1 && i <= s.NCIR) fuzz::require(s.WIDTH[i] >= s.WIDTH[i - 1], "circular sizes decrease");
        if (i > s.NCIR + 1) fuzz::require(s.SECA[i] >= s.SECA[i - 1], "box flow areas decrease");
    }
    for (int i = s.NSIZE + 1; i <= kMaxSizes; ++i) fuzz::require(!s.exists(i), "entry after the last size");
    return 0;
}
