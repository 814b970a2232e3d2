#include "export/swmm_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "export/swmm_ids.h"

namespace talm::swmm {

namespace {

constexpr double kMicrometresPerMetre = 1.0e6;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kCircularPeakDepth = 0.938;  // depth of the greatest uniform flow in a circle (fraction of D)
constexpr int kDepthHalvings = 60;            // bisection of the uniform-flow depth

// Flow area (m2) and wetted perimeter (m) at depth y of one cell or pipe.
struct Wetted {
    double area;
    double perimeter;
};

Wetted wettedAt(const DesignedPipe& p, double y) {
    if (p.cells > 0) return {p.width * y, p.width + 2.0 * y};
    const double r = p.height / 2.0;
    const double theta = 2.0 * std::acos(std::clamp(1.0 - y / r, -1.0, 1.0));  // wetted central angle
    return {r * r * (theta - std::sin(theta)) / 2.0, r * theta};
}

double manningFlow(const DesignedPipe& p, double y, double slope) {
    const Wetted w = wettedAt(p, y);
    if (w.perimeter <= 0.0) return 0.0;
    return w.area * std::pow(w.area / w.perimeter, kTwoThirds) * std::sqrt(slope) / p.roughness;
}

std::string pipeName(const DesignedPipe& p) {
    return "pipe " + p.start + " - " + p.final;
}

// Index of the node named `name`, added when it is new.
std::size_t nodeIndex(Network& net, std::map<std::string, std::size_t>& index, const std::string& name) {
    const auto [at, added] = index.try_emplace(name, net.nodes.size());
    if (added) {
        Node n;
        n.name = name;
        n.id = nodeId(name);
        net.nodes.push_back(std::move(n));
    }
    return at->second;
}

// Longest sum of flow times from a head pipe to an outlet; each pipe is
// taken once every pipe arriving at its start node has been taken.
double longestTravel(const DesignedPart& part, const Network& net) {
    std::vector<std::size_t> waiting;       // pipes still to arrive at each node
    std::vector<double> arrival;            // latest arrival at each node (min)
    std::vector<std::size_t> ready;         // pipes whose start node has all its arrivals
    for (const Node& n : net.nodes) {
        waiting.push_back(n.arriving.size());
        arrival.push_back(0.0);
        if (n.arriving.empty() && !n.outfall) ready.push_back(n.leaving);
    }
    std::size_t taken = 0;
    double longest = 0.0;
    while (!ready.empty()) {
        const std::size_t k = ready.back();
        ready.pop_back();
        ++taken;
        const Conduit& c = net.conduits[k];
        const double reach = arrival[c.from] + part.pipes[k].flowTime;
        arrival[c.to] = std::max(arrival[c.to], reach);
        longest = std::max(longest, reach);
        if (--waiting[c.to] == 0 && !net.nodes[c.to].outfall) ready.push_back(net.nodes[c.to].leaving);
    }
    if (taken != part.pipes.size()) {
        for (std::size_t k = 0; k < part.pipes.size(); ++k)
            if (waiting[net.conduits[k].from] != 0)
                throw std::invalid_argument(pipeName(part.pipes[k]) + " lies on or below a closed loop of pipes");
    }
    return longest;
}

// Invert, ground, maximum depth and design inflow of one node.
void placeNode(Node& n, const std::vector<DesignedPipe>& pipes) {
    struct End {
        Micrometres invert;  // own invert of the pipe at this node
        Micrometres ground;  // ground level given for this end
        Micrometres height;  // inner height of the pipe
    };
    std::vector<End> ends;
    double arrivingFlow = 0.0;  // m3/s
    for (std::size_t k : n.arriving) {
        const DesignedPipe& p = pipes[k];
        ends.push_back({toMicrometres(p.endInvert), toMicrometres(p.groundEnd), toMicrometres(p.height)});
        arrivingFlow += p.designFlow;
    }
    if (!n.outfall) {
        const DesignedPipe& p = pipes[n.leaving];
        ends.push_back({toMicrometres(p.startInvert), toMicrometres(p.groundStart), toMicrometres(p.height)});
        n.inflow = std::max(0.0, p.designFlow - arrivingFlow);
        n.unbalanced = std::max(0.0, arrivingFlow - p.designFlow);
        n.initialDepth = toMicrometres(uniformFlowDepth(p, std::max(p.designFlow, arrivingFlow)));
    }
    n.invert = ends.front().invert;
    n.ground = ends.front().ground;
    for (const End& e : ends) {
        n.invert = std::min(n.invert, e.invert);
        n.ground = std::min(n.ground, e.ground);
    }
    Micrometres highestCrown = 0;  // above the node's invert
    for (const End& e : ends) highestCrown = std::max(highestCrown, e.invert - n.invert + e.height);
    n.maxDepth = n.ground - n.invert;
    if (n.maxDepth < highestCrown) {
        n.groundBelowCrown = true;
        n.maxDepth = highestCrown;
    }
}

}  // namespace

double uniformFlowDepth(const DesignedPipe& p, double flow) {
    const double slope = (p.startInvert - p.endInvert) / p.length;
    if (flow <= 0.0 || slope <= 0.0 || p.roughness <= 0.0) return 0.0;
    const double perCell = flow / std::max(p.cells, 1);
    const double top = p.cells > 0 ? p.height : kCircularPeakDepth * p.height;
    if (perCell >= manningFlow(p, top, slope)) return p.height;
    double low = 0.0, high = top;
    for (int i = 0; i < kDepthHalvings; ++i) {
        const double mid = (low + high) / 2.0;
        (manningFlow(p, mid, slope) < perCell ? low : high) = mid;
    }
    return (low + high) / 2.0;
}

Micrometres toMicrometres(double metres) {
    return static_cast<Micrometres>(std::llround(metres * kMicrometresPerMetre));
}

Network buildNetwork(const DesignedPart& part) {
    Network net;
    std::map<std::string, std::size_t> index;
    std::map<std::string, int> idCount;
    for (std::size_t k = 0; k < part.pipes.size(); ++k) {
        const DesignedPipe& p = part.pipes[k];
        Conduit c;
        c.from = nodeIndex(net, index, p.start);
        c.to = nodeIndex(net, index, p.final);
        c.id = conduitId(p.start, p.final);
        ++idCount[c.id];
        Node& from = net.nodes[c.from];
        if (!from.outfall)
            throw std::invalid_argument(pipeName(p) + " leaves the same node as " + pipeName(part.pipes[from.leaving]));
        from.outfall = false;
        from.leaving = k;
        net.nodes[c.to].arriving.push_back(k);
        net.conduits.push_back(std::move(c));
    }
    for (std::size_t k = 0; k < net.conduits.size(); ++k) {
        Conduit& c = net.conduits[k];
        if (idCount[c.id] > 1) c.id += "#" + std::to_string(k + 1);
    }
    for (Node& n : net.nodes) placeNode(n, part.pipes);
    for (std::size_t k = 0; k < net.conduits.size(); ++k) {
        Conduit& c = net.conduits[k];
        c.inOffset = toMicrometres(part.pipes[k].startInvert) - net.nodes[c.from].invert;
        c.outOffset = toMicrometres(part.pipes[k].endInvert) - net.nodes[c.to].invert;
        Node& from = net.nodes[c.from];
        if (from.initialDepth > 0) from.initialDepth += c.inOffset;
    }
    net.travelTime = longestTravel(part, net);
    for (const DesignedPipe& p : part.pipes)
        net.longestConcentration = std::max(net.longestConcentration, p.concentrationTime);
    return net;
}

}  // namespace talm::swmm
