// Records of the two direct-access work files.
//
// "$$2.$$$" (52 bytes): the road name and control values of pipe n, record n.
// "$$4.$$$" (70 bytes): the design results of pipe k, record k.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace talm {

inline constexpr const char* kConvertedFileName = "$$$.$$$";
inline constexpr const char* kControlFileName = "$$2.$$$";
inline constexpr const char* kResultFileName = "$$4.$$$";
constexpr std::size_t kRoadLength = 12;

// Control values of a pipe; 0 means that the value is not given.
struct ControlRecord {
    static constexpr std::size_t kLength = 52;
    std::string ROAD = std::string(kRoadLength, ' ');  // road name (code page 949 bytes)
    float HCTL = 0.0f;   // H: required crown level at the final node (m)
    float LCTL = 0.0f;   // L: required invert level at the final node (m)
    double VCTL = 0.0;   // V: prescribed design velocity (m/s)
    double SCTL = 0.0;   // S: prescribed slope (fraction)
    float OCTL = 0.0f;   // O: external inflow area (ha)
    float TCTL = 0.0f;   // T: inlet time (min)
    float DCTL = 0.0f;   // D: prescribed circular diameter (m)
    float BCTL = 0.0f;   // B: prescribed box, as cells x width x height (m2)

    std::array<std::uint8_t, kLength> pack() const;
    static ControlRecord unpack(std::span<const std::uint8_t> bytes);
};

// Design results of a pipe that the pipe table does not keep.
struct ResultRecord {
    static constexpr std::size_t kLength = 70;
    double VACT = 0.0;   // velocity: actual part-full velocity with the actual-velocity report, else full (m/s)
    double Q1 = 0.0;     // design flow (m3/s)
    double VFULL = 0.0;  // full-section velocity at the pipe's slope (m/s)
    double SLOPE = 0.0;  // pipe slope (fraction)
    double RINT = 0.0;   // rainfall intensity (mm/h)
    float OCTL = 0.0f;   // external inflow area (ha)
    float CAVG = 0.0f;   // average runoff coefficient CAREA / SAREA (-)
    std::int32_t IVLIM = 0;  // velocity-limit mark: 0 none, 1 held to the maximum, 2 raised to the minimum
    std::string ROAD = std::string(kRoadLength, ' ');  // road name
    float DROP = 0.0f;   // drop at the start node (m)

    std::array<std::uint8_t, kLength> pack() const;  // bytes 68 and 69 are zero
    static ResultRecord unpack(std::span<const std::uint8_t> bytes);
};

// Where the records of one kind are kept: a direct-access work file, or
// memory for tests.
template <class Record>
class RecordStore {
public:
    virtual ~RecordStore() = default;
    virtual void write(int recordNumber, const Record& record) = 0;
    virtual Record read(int recordNumber) = 0;
};

}  // namespace talm
